// Messages sent at once through the immediate client: track settings, bank selects, the note
// preview, and the echo routing of the input ports.
#include "ring_io.h"
#include "walk.h"

namespace virella {

// Waits, within the bound, until the ring has room for bytes. After one wait has run out the
// next ones do not wait again until a message has been stored: a stalled manager costs one
// bound, not one per message.
bool Engine::wait_for_room(RINGBUF* ring, size_t bytes) {
    if (ring_io::room(ring) >= bytes) return true;
    if (immediate_stalled_) return false;
    const uint32_t start = link_.now_ms();
    while (ring_io::room(ring) < bytes) {
        if (link_.now_ms() - start >= config_.immediate_wait_ms) {
            immediate_stalled_ = true;
            return false;
        }
        link_.idle();
    }
    return true;
}

namespace {
// The ring space a message takes: status, port and data bytes, plus the three bytes the manager
// keeps free; an exclusive message is three records (its start, its data, its end).
size_t room_for(std::span<const uint8_t> message) {
    return message.size() + (message[0] == 0xF0 ? 10 : 4);
}
} // namespace

// The manager stores one record per call and answers the bytes it took, so an exclusive
// message takes a call for its start, one for its data and one for its end byte. A run of data
// is handed over alone: the status byte after it would be taken as its end, not stored.
bool Engine::store_whole(std::span<const uint8_t> message, uint8_t port) {
    size_t pos = 0;
    while (pos < message.size()) {
        size_t length = message.size() - pos;
        if (message[pos] < 0x80) {
            length = 0;
            while (pos + length < message.size() && message[pos + length] < 0x80) ++length;
        }
        const int16_t n = link_.STOREMIDIOUT(imm_client_, message.data() + pos, port, length);
        if (n <= 0) return false;
        pos += size_t(n);
    }
    return true;
}

bool Engine::send_immediate(std::span<const uint8_t> message, uint8_t port) {
    if (!open_ || message.empty()) return false;
    // Without waits a message that finds no room (or others before it) waits in the queue.
    if (!config_.waits && (!queued_.empty() || ring_io::room(imm_out_) < room_for(message)))
        return enqueue(false, message, port);
    if (!wait_for_room(imm_out_, room_for(message))) return false;
    if (!store_whole(message, port)) return false;
    immediate_stalled_ = false;
    return true;
}

bool Engine::write_immediate(std::span<const uint8_t> records) {
    if (!open_ || records.empty()) return false;
    if (!config_.waits && (!queued_.empty() || ring_io::room(imm_out_) < records.size()))
        return enqueue(true, records, 0);
    if (!wait_for_room(imm_out_, records.size())) return false;
    if (!ring_io::put(imm_out_, records)) return false;
    immediate_stalled_ = false;
    return true;
}

bool Engine::send_channel(uint8_t port, uint8_t status, uint8_t d1, uint8_t d2) {
    const uint8_t message[3] = {status, d1, d2};
    return send_immediate({message, size_t(1 + channel_data_length(status))}, port);
}

bool Engine::send_program(int track) {
    const TrkInfo& t = song_.trkinfo[size_t(track)];
    if (!open_ || t.channel == 0 || t.patch == 0) return false;
    return send_channel(t.port, uint8_t(0xC0 | ((t.channel - 1) & 0x0F)), uint8_t(t.patch - 1), 0);
}

bool Engine::send_volume(int track) {
    const TrkInfo& t = song_.trkinfo[size_t(track)];
    if (!open_ || t.channel == 0 || t.volume == 0) return false;
    return send_channel(t.port, uint8_t(0xB0 | ((t.channel - 1) & 0x0F)), 7,
                        uint8_t(std::min(t.volume - 1, 127)));
}

bool Engine::send_pan(int track) {
    const TrkInfo& t = song_.trkinfo[size_t(track)];
    if (!open_ || t.channel == 0) return false;
    return send_channel(t.port, uint8_t(0xB0 | ((t.channel - 1) & 0x0F)), 10,
                        uint8_t(std::min<int>(t.pan, 127)));
}

bool Engine::send_bank_select(uint8_t port, uint8_t channel, uint16_t stored_bank, uint8_t method) {
    static const BankMethodList none;
    if (!open_) return false;
    const std::vector<uint8_t> bytes =
        bank_select_bytes(methods_ ? *methods_ : none, method, channel, stored_bank, port);
    return write_immediate(bytes);
}

void Engine::preview_note(const Event& event, int track) {
    if (!open_) return;
    if (preview_sounding_) preview_timer();
    const TrkInfo& t = song_.trkinfo[size_t(track)];
    uint8_t status = event.status;
    if (t.channel != 0 && is_channel_message(status))
        status = uint8_t((status & 0xF0) | ((t.channel - 1) & 0x0F));
    view_.start_preview_timer(500);
    preview_status_ = status;
    preview_key_ = event.data1;
    preview_port_ = t.port;
    preview_sounding_ = true;
    send_channel(t.port, status, event.data1, event.data2);
}

void Engine::preview_timer() {
    if (!preview_sounding_) return;
    preview_sounding_ = false;
    send_channel(preview_port_, preview_status_, preview_key_, 0);
    view_.kill_preview_timer();
}

void Engine::route_echo() {
    if (!open_) return;
    const int current = song_.current_track;
    const bool have = current >= 0 && current < kTracks;
    const TrkInfo* t = have ? &song_.trkinfo[size_t(current)] : nullptr;
    const int16_t channel = t && t->channel ? int16_t(t->channel - 1) : int16_t(-1);
    const int ports = int(link_.INFOMIDI(MS_INPORTCOUNT));
    for (int port = 0; port < ports && port < MIDIPLX_MAX_PORTS; ++port) {
        link_.SETMIDIINCHANNEL(int16_t(port), channel);
        if (t) link_.SETMIDIINTHRU(int16_t(port), t->port);
    }
}

void Engine::toggle_echo() {
    if (!open_) return;
    const uint16_t on = link_.INFOMIDI(MS_THRU) ? 0 : 1;
    link_.SETFLAGSMIDI(MS_THRU, on);
    song_.songinfo.echo = on;
}

} // namespace virella
