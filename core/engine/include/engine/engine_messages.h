// The messages the engine raises while it opens the manager, by their string-table numbers.
#pragma once
#include <cstdint>
#include <string_view>

namespace virella {

enum class EngineMsg : uint16_t {
    none = 0,
    open_library = 107,
    alloc_in = 108,
    alloc_out = 109,
    lock_in = 110,
    lock_out = 111,
    setup_port = 112,
    alloc_tempo = 114,
    lock_tempo = 115,
};

std::string_view engine_message_text(EngineMsg msg);

} // namespace virella
