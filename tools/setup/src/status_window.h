// "StatDial", the modeless status window: the manager's state, its clients, the song position
// in ticks and in milliseconds (or the time code while waiting to lock) and the sync line.
#pragma once
#include <QDialog>
#include <cstdint>

class QLabel;

namespace virella::setup {

class StatusWindow : public QDialog {
    Q_OBJECT
  public:
    explicit StatusWindow(QWidget* parent = nullptr);
    // A manager notice the main window passes on.
    void notice(uint16_t msg, uint16_t wparam, int64_t lparam);
    // Both positions, the clients and the beats per bar read again from the manager.
    void refresh();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void show_positions(uint32_t ticks, uint32_t ms);
    void set_state(const QString& text);
    void show_time_code(bool on);
    QLabel* clients_ = nullptr;
    QLabel* state_ = nullptr;
    QLabel* ms_ = nullptr;
    QLabel* ms_label_ = nullptr;
    QLabel* ticks_ = nullptr;
    QLabel* sync_ = nullptr;
    int beats_per_bar_ = 4;
    int frame_rate_ = 0;
    bool time_code_ = false; // the ms line shows the time code being waited for
};

} // namespace virella::setup
