// What the system-exclusive editor asks of the program around it: its message boxes, file
// names, the beep, a send at once on the track's port, and the change of the event at OK, so
// that a test answers them without the window.
#pragma once
#include "sysex/sysex_data.h"

#include <QString>
#include <cstdint>
#include <span>

class QWidget;

namespace virella {

class MessagePresenter;

class SysexHost {
  public:
    virtual ~SysexHost() = default;
    virtual MessagePresenter& presenter() = 0;
    // Empty when the person cancelled.
    virtual QString open_name(QWidget* owner, const QString& title, const QString& filter) = 0;
    virtual QString save_name(QWidget* owner, const QString& title, const QString& filter) = 0;
    virtual void beep() = 0;
    // The whole message, F0 to F7, on the track's output now; false when it could not go.
    virtual bool send(std::span<const uint8_t> message) = 0;
    // OK after a change: the event takes the data and the time (ticks). False keeps the
    // dialog open with its data (the host has said why).
    virtual bool commit(const sysex::SysexData& data, uint32_t time) = 0;
};

} // namespace virella
