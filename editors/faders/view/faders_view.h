// The faders window, class "Faders": sixteen vertical faders, one per MIDI channel, for one
// controller on one output port. Moving a fader sends the control change at once and, while a
// take is recorded, adds it to the take; the faders follow the song as its position moves.
#pragma once
#include "fader_follow.h"
#include "faders_host.h"
#include "faders_layout.h"
#include "view_window.h"

#include <array>

class QComboBox;
class QScrollBar;

namespace virella {

class FadersView : public ViewWindow {
    Q_OBJECT
  public:
    static constexpr int kHelpContext = 510;
    explicit FadersView(FadersHost& host, QWidget* parent = nullptr);

    void notify(uint16_t command, int32_t lparam) override;

    int controller() const { return controller_; }
    int port() const { return port_; }
    int value(int channel) const { return follow_.value(channel); }
    const FaderFollow& follow_state() const { return follow_; }
    const FadersLayout& geometry() const { return layout_; }
    QScrollBar* fader(int channel) const { return faders_[size_t(channel)]; }
    QComboBox* controller_box() const { return controller_box_; }
    QComboBox* port_box() const { return port_box_; }
    QScrollBar* scroll_bar() const { return hscroll_; }
    // The text under a fader: its value, left-aligned in four places.
    static QString value_text(int value);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void fill_combos();
    void place();
    void moved(int channel, int position);
    void show_changes(uint16_t changed);
    void rescan();

    FadersHost& host_;
    FaderFollow follow_;
    FadersLayout layout_;
    QComboBox* controller_box_;
    QComboBox* port_box_;
    std::array<QScrollBar*, kFaderCount> faders_{};
    QScrollBar* hscroll_;
    int controller_ = 7;
    int port_ = 0;
    int offset_ = 0;
};

} // namespace virella
