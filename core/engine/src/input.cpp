// The input drain: messages of the sequencer client's input ring (status, input port, 4-byte
// time, data) go into the take while a recording runs, and otherwise become commands
// 1200..1203 for the active window.
#include "engine/engine.h"
#include "engine/record.h"

#include <layouts/midi_length.h>
#include <layouts/ring.h>

namespace virella {

namespace {

namespace ring = layouts::ring;

// Data bytes of a message record in the input ring: by the length of its status, none for the
// statuses of no fixed length (0xF0 and 0xF7 records have none; exclusive data follows them).
int record_data_length(uint8_t status) {
    const int length = midi_message_length(status);
    return length > 0 ? length - 1 : 0;
}

} // namespace

void Engine::skip_input() {
    if (!open_ || !seq_in_) return;
    const uint16_t write = ring::load_write(seq_in_);
    if (ring::index_valid(write, ring::load_size(seq_in_))) ring::store_read(seq_in_, write);
    if (recorder_) recorder_->input_message(0xF7, 0, 0, 0); // no exclusive data runs on
}

void Engine::drain_input() {
    if (!open_) return;
    RINGBUF* r = seq_in_;
    const uint16_t size = ring::load_size(r);
    const uint16_t write = ring::load_write(r);
    uint16_t read = ring::load_read(r);
    // Reading wraps at size, so a write index past it would never be reached.
    if (!ring::index_valid(write, size)) return;
    if (!ring::index_valid(read, size)) read = 0;
    const uint8_t* data = ringbuf_data(r);
    auto available = [&] { return ring::used(size, write, read); };
    auto take = [&] {
        const uint8_t b = data[read];
        read = ring::advance(read, size);
        return b;
    };
    while (read != write) {
        const uint8_t status = data[read];
        if (status < 0x80) { // data bytes of a system-exclusive message
            const uint8_t byte = take();
            if (song_.recording && recorder_ && !start_pending_) recorder_->input_data_byte(byte);
            continue;
        }
        const int length = record_data_length(status);
        const int header = ring::record_header_size(true);
        if (available() < header + length) break; // not all there yet
        uint8_t h[8] = {};
        for (int i = 0; i < header; ++i) h[i] = take(); // status, input port, time stamp
        uint8_t d[2] = {0, 0};
        for (int i = 0; i < length; ++i) d[i] = take();
        // A recording takes the messages into its own buffer; otherwise they drive step entry
        // and learning in the active window.
        if (song_.recording) {
            // Until the clock has started the take has not begun: what is played while the
            // pre-playback setup leaves would all be stamped at the start position.
            if (start_pending_ || !recorder_) continue;
            const uint8_t* t = h + RINGBUF_RECORD_TIME;
            const uint32_t time =
                uint32_t(t[0]) | uint32_t(t[1]) << 8 | uint32_t(t[2]) << 16 | uint32_t(t[3]) << 24;
            recorder_->input_message(status, time, d[0], d[1]);
            continue;
        }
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
    ring::store_read(r, read);
}

} // namespace virella
