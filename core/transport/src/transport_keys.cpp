/*
 * Translates menu commands and key presses into transport keys, giving an empty result for
 * anything else so that the caller can pass it on. Nothing is carried out here.
 */
#include "transport/transport_keys.h"

#include <QKeyEvent>

namespace virella {

// Pause has no command; it can be reached from the keyboard alone.
std::optional<TransportKey> key_for_command(int command) {
    switch (command) {
    case 150:
        return TransportKey::play;
    case 151:
        return TransportKey::record;
    case 152:
        return TransportKey::stop;
    case 153:
        return TransportKey::rewind;
    case 154:
        return TransportKey::fast_forward;
    default:
        return std::nullopt;
    }
}

std::optional<TransportKey> key_for_event(const QKeyEvent& event) {
    // The function keys and the space bar are matched before the modifiers are looked at, so they
    // work with Ctrl, Alt or Shift held too.
    switch (event.key()) {
    case Qt::Key_F2:
        return TransportKey::play;
    case Qt::Key_F3:
        return TransportKey::record;
    case Qt::Key_F4:
        return TransportKey::stop;
    case Qt::Key_F5:
        return TransportKey::rewind;
    case Qt::Key_F6:
        return TransportKey::fast_forward;
    case Qt::Key_Space:
        return TransportKey::pause;
    default:
        break;
    }
    // Letters with Ctrl or Alt belong to the menus and accelerators.
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    // Letters are matched by the text they produce, so they follow the keyboard layout, and Shift
    // or Caps Lock makes no difference. Keys that produce no text, or more than one character, are
    // left alone.
    const QString text = event.text();
    if (text.size() != 1) return std::nullopt;
    switch (text[0].toLower().unicode()) {
    case 'p':
        return TransportKey::play;
    case 'r':
        return TransportKey::record;
    case 's':
        return TransportKey::stop;
    case 'w':
        return TransportKey::rewind;
    case 'f':
        return TransportKey::fast_forward;
    default:
        return std::nullopt;
    }
}

} // namespace virella
