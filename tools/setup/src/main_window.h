// The setup program's main window (dialog 5, class "BorDlg_PXS", menu "PXSMENU"): the metronome
// and sync controls, the menu of every setting and dialog, and the routing of the manager's
// setup-window notices to the status and error windows.
#pragma once
#include "error_window.h"
#include "status_texts.h"
#include "status_window.h"

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <cstdint>
#include <memory>

namespace midiplx::qt {
class NoticePump;
}

class QAction;
class QCheckBox;
class QRadioButton;

namespace virella::setup {

// The window number the program registers with SETSETUPMIDI.
inline constexpr uint16_t setup_window_id = 5;

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Registers as the manager's setup window and takes its notices from the event loop;
    // false when no manager answers.
    bool connect_manager();
    // Reads the controls from the manager.
    void refresh();
    // A notice the manager sent to the setup window.
    void notice(uint16_t msg, uint16_t wparam, int64_t lparam);
    // Runs a menu command by its identifier.
    void command(int id);

    const ErrorCounts& error_counts() const { return counts_; }
    StatusWindow* status_window() const { return status_; }
    ErrorWindow* error_window() const { return errors_; }
    QAction* action(int id) const;
    int input_ports() const { return in_ports_; }
    int output_ports() const { return out_ports_; }

  protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void build_controls();
    void build_menu();
    void show_status();
    void show_errors();
    void about();
    void help(const QString& page);
    void store();
    void toggle(int16_t selector);
    void disconnect_manager();

    QCheckBox* active_ = nullptr;
    std::array<QRadioButton*, 2> device_{};
    std::array<QRadioButton*, 3> sync_{};
    std::array<QWidget*, 6> arrow_ring_{};
    ErrorCounts counts_;
    QPointer<StatusWindow> status_;
    QPointer<ErrorWindow> errors_;
    int in_ports_ = 0, out_ports_ = 0;
    bool registered_ = false;
    std::unique_ptr<midiplx::qt::NoticePump> pump_;
};

} // namespace virella::setup
