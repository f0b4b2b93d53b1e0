// "SYNCDIAL", the synchronisation settings: the sync input, echoing time code, the time-code
// offset and the start-up delay. Frames must stay below the frame rate in force.
#pragma once
#include "number_field.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;

namespace virella::setup {

class SyncDialog : public QDialog {
    Q_OBJECT
  public:
    explicit SyncDialog(QWidget* parent = nullptr);
    void load();
    bool apply();

  private:
    QComboBox* port_ = nullptr;
    QCheckBox* echo_ = nullptr;
    std::array<NumberField, 4> offset_{}; // hours, minutes, seconds, frames
    NumberField delay_;
};

// Frames a second the frame field counts to at a frame rate the manager reports (29 is
// 30 drop-frame; before any time code came in, the widest).
int frames_per_second(int frame_rate);

} // namespace virella::setup
