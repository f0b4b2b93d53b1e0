// The transport keys and where they come from: the F2..F6 accelerators (commands 150..154),
// the letters p, r, s, w, f in either case, and Space.
#pragma once
#include <optional>

class QKeyEvent;

namespace virella {

enum class TransportKey { play, record, stop, rewind, fast_forward, pause };

// Commands 150..154 of the frame's accelerators.
inline constexpr int kCommandPlay = 150;
inline constexpr int kCommandFastForward = 154;

std::optional<TransportKey> key_for_command(int command);
// F2..F6, Space and the letters; nothing for any other key.
std::optional<TransportKey> key_for_event(const QKeyEvent& event);

} // namespace virella
