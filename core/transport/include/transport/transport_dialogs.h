// The transport's dialogs and the settings one of them edits: SMPTE Display ("SMPTE", menu
// 608) and the Goto dialogs "TIME" (800) and "POSITION" (801). Each is a table-driven dialog that
// carries its resource name as object name and each control its identifier.
#pragma once
#include "timefmt/timefmt.h"

#include <functional>

class QDialog;
class QWidget;

namespace virella {

class MessagePresenter;

struct SmpteDisplay {
    int fps = 30;          // 30, 25 or 24, for internal and MIDI sync
    bool absolute = false; // Absolute or Relative time code, for time-code sync
    bool operator==(const SmpteDisplay&) const = default;
};

enum SmpteDialogId : int16_t {
    id_fps30 = 101,
    id_fps25 = 102,
    id_fps24 = 103,
    id_relative = 105,
    id_absolute = 106,
};

// Each opens its dialog application-modal and returns at once; `done` receives the values
// after OK and is not called after Cancel. The dialog deletes itself when it closes.
QDialog* open_smpte_dialog(const SmpteDisplay& display, MessagePresenter& presenter,
                           QWidget* parent, std::function<void(const SmpteDisplay&)> done);

enum TimeDialogId : int16_t { id_hours = 101, id_minutes = 102, id_seconds = 103, id_frames = 104 };
// Frames are limited to the rate's last frame.
QDialog* open_time_dialog(const Smpte& time, int fps, MessagePresenter& presenter, QWidget* parent,
                          std::function<void(const Smpte&)> done);

enum PositionDialogId : int16_t { id_bar = 101, id_beat = 102, id_tick = 103 };
QDialog* open_position_dialog(const Bbt& position, const BbtLimits& limits,
                              MessagePresenter& presenter, QWidget* parent,
                              std::function<void(const Bbt&)> done);

} // namespace virella
