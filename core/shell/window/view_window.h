// A view of the song inside the frame: its window class is its object name, and it learns of
// song changes only through the view notifications it is given. Views whose Parts are not built
// yet are this empty view: they keep the notifications they got and draw their title.
#pragma once
#include <QIcon>
#include <QWidget>
#include <cstdint>
#include <vector>

namespace virella {

class ViewWindow : public QWidget {
    Q_OBJECT
  public:
    ViewWindow(const QString& class_name, uint16_t kind, QWidget* parent = nullptr);
    uint16_t kind() const { return kind_; }

    // A view notification (2000..2007) with its parameter.
    struct Received {
        uint16_t command;
        int32_t lparam;
    };
    virtual void notify(uint16_t command, int32_t lparam);
    // MIDI step input (1200..1203) while this view is the active window.
    virtual void midi_command(uint16_t command, uint32_t lparam);
    const std::vector<Received>& received() const { return received_; }

  signals:
    void notified(quint16 command, qint32 lparam);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    uint16_t kind_;
    std::vector<Received> received_;
};

// The icon of the views' title bars and of the program.
QIcon view_icon();

} // namespace virella
