// The notes one program started by sending bytes straight to a port (SENDMIDIMESSAGE,
// SENDMIDIBYTE), followed per output port with running status, so that the program's death
// can end each of them as it ends the notes of its rings.
#pragma once
#include "midiplx/types.h"

#include <cstddef>
#include <cstdint>

namespace midiplx::service {

class SentNotes {
  public:
    void bytes(int port, const uint8_t* data, size_t count) {
        if (port < 0 || port >= MIDIPLX_MAX_PORTS) return;
        for (size_t i = 0; i < count; ++i) take(parsers_[port], port, data[i]);
    }
    // Calls send(port, note_off) once for every note still sounding, and forgets them.
    template <typename Send> void release(Send send) {
        for (int port = 0; port < MIDIPLX_MAX_PORTS; ++port)
            for (int ch = 0; ch < 16; ++ch)
                for (int key = 0; key < 128; ++key)
                    for (uint8_t& n = on_[port][ch][key]; n > 0; --n) {
                        const uint8_t off[3] = {uint8_t(0x90 | ch), uint8_t(key), 0};
                        send(port, off);
                    }
        for (Parser& p : parsers_) p = Parser{};
    }

  private:
    struct Parser {
        uint8_t status = 0;
        uint8_t key = 0;
        bool have_key = false;
    };
    void take(Parser& p, int port, uint8_t b) {
        if (b >= 0xF8) return; // real-time bytes change nothing
        if (b & 0x80) {
            p.status = b < 0xF0 ? b : 0; // system messages end running status
            p.have_key = false;
            return;
        }
        const uint8_t kind = p.status & 0xF0;
        if (kind != 0x80 && kind != 0x90) return;
        if (!p.have_key) {
            p.key = b;
            p.have_key = true;
            return;
        }
        p.have_key = false;
        uint8_t& n = on_[port][p.status & 0x0F][p.key];
        if (kind == 0x90 && b > 0) {
            if (n < 255) ++n;
        } else if (n > 0) {
            --n;
        }
    }
    Parser parsers_[MIDIPLX_MAX_PORTS];
    uint8_t on_[MIDIPLX_MAX_PORTS][16][128] = {};
};

} // namespace midiplx::service
