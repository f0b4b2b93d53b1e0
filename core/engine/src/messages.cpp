/*
 * Turns the result codes of opening the manager into the texts for its messages, by a plain lookup
 * without state.
 */
#include "engine/engine_messages.h"

namespace virella {

// The views point at string literals, so they stay valid for the whole run.
std::string_view engine_message_text(EngineMsg msg) {
    switch (msg) {
    case EngineMsg::none:
        return "";
    case EngineMsg::open_library:
        return "Problem Opening MIDIPLX.DLL";
    case EngineMsg::alloc_in:
        return "Problem Allocating MIDI In Buffer";
    case EngineMsg::alloc_out:
        return "Problem Allocating MIDI Out Buffer";
    case EngineMsg::lock_in:
        return "Problem Locking MIDI In Buffer";
    case EngineMsg::lock_out:
        return "Problem Locking MIDI Out Buffer";
    case EngineMsg::setup_port:
        return "Can't setup your MIDI port.";
    case EngineMsg::alloc_tempo:
        return "Problem Allocating MIDI Tempo Buffer";
    case EngineMsg::lock_tempo:
        return "Problem Locking MIDI Tempo Buffer";
    }
    // Reached only by a value outside the listed codes.
    return "";
}

} // namespace virella
