// The input drain: messages of the sequencer client's input ring become commands 1200..1203 for
// the active window while no recording runs.
#include "engine/engine.h"

namespace virella {

namespace {

// Data bytes of a system message in the input ring.
int system_data_length(uint8_t status) {
    switch (status) {
    case 0xF1:
    case 0xF3:
        return 1;
    case 0xF2:
        return 2;
    default:
        return 0;
    }
}

} // namespace

void Engine::drain_input() {
    if (!open_) return;
    RINGBUF* r = seq_in_;
    const uint16_t size = midiplx::ring::load_size(r);
    const uint16_t write = midiplx::ring::load_write(r);
    uint16_t read = midiplx::ring::load_read(r);
    if (size == 0) return;
    if (read >= size) read = 0;
    const uint8_t* data = ringbuf_data(r);
    auto available = [&] { return midiplx::ring::used(size, write, read); };
    auto take = [&] {
        const uint8_t b = data[read];
        read = midiplx::ring::advance(read, size);
        return b;
    };
    while (read != write) {
        const uint8_t status = data[read];
        if (status < 0x80) { // data bytes of a system-exclusive message
            take();
            continue;
        }
        int length =
            is_channel_message(status) ? channel_data_length(status) : system_data_length(status);
        if (available() < 5 + length) break; // not all there yet
        take();
        for (int i = 0; i < 4; ++i) take(); // the time stamp
        uint8_t d[2] = {0, 0};
        for (int i = 0; i < length; ++i) d[i] = take();
        // A recording takes the messages into its own buffer; otherwise they drive step entry
        // and learning in the active window.
        if (song_.recording) continue;
        const uint8_t kind = status & 0xF0;
        const Event e{status, 0, d[0], d[1], 0};
        if (is_note_on(e))
            view_.midi_command(cmd_note_on, uint32_t(d[0]) * 256 + d[1]);
        else if (is_note_off(e))
            view_.midi_command(cmd_note_off, uint32_t(d[0]) * 256 + d[1]);
        else if (kind == 0xB0)
            view_.midi_command(cmd_controller, d[0]);
        else if (kind == 0xC0)
            view_.midi_command(cmd_program, d[0]);
    }
    midiplx::ring::store_read(r, read);
}

} // namespace virella
