// The output path: sends to the drivers, records taken from the rings with maps and
// hanging-note counts, and the release at stop.
#include "state.h"

#include "platform/clock.h"

#include <cstring>
#include <optional>

namespace midiplx {

// Retries a refused data byte up to send_retry_limit times, posting PXST_REFUSED at each refusal.
// The mask lets a sign-extended status byte be recognised too.
void ManagerState::send_byte(int16_t byte, int16_t port) {
    if (!out_port_usable(port)) return;
    const PortRef& p = ports.out(port);
    const PORTDRIVER& d = ports.out_driver(port);
    for (int attempt = 0; attempt < send_retry_limit; ++attempt) {
        if (d.SendPortByte(byte, p.port)) return;
        post_status(PXST_REFUSED, 0);
        if ((byte & 0xFF) >= 0x80) return; // a refused status byte is given up
    }
}

// Returns 0 only when the driver refuses the first byte, so a caller can repeat the whole message
// with nothing of it sent. An unusable port returns 1, which keeps callers from retrying in vain.
// Once the first byte is taken the result is 1, even if a later byte runs out of attempts.
int16_t ManagerState::send_message(int16_t length, const uint8_t* bytes, int16_t port) {
    if (!out_port_usable(port) || length <= 0 || !bytes) return 1;
    const PortRef& p = ports.out(port);
    const PORTDRIVER& d = ports.out_driver(port);
    if (!d.SendPortByte(int16_t(int8_t(bytes[0])), p.port)) return 0;
    for (int i = 1; i < length; ++i)
        for (int attempt = 0; attempt < send_retry_limit; ++attempt)
            if (d.SendPortByte(int16_t(int8_t(bytes[i])), p.port)) break;
    return 1;
}

// Takes one record: status byte, port, four bytes of due time if the client is timed, then data.
// The read position moves past it only once it has been dealt with, so a record that is not due,
// incomplete or refused is still there for the next call.
Take ManagerState::take_record(const RingView& view, uint8_t flags, Client* owner) {
    if (!view) return Take::end;
    RingSnap s = view.snapshot();
    if (!s.ok) return Take::end; // a ring whose header is not usable is left alone
    uint16_t at = s.read;
    if (at >= s.size) {
        at = 0;
        view.consume_to(0);
    }
    if (at == s.write) return Take::nothing;
    const uint8_t* data = s.data;
    uint16_t avail = ring::used(s.size, s.write, at);
    auto next = [&](uint16_t i) { return ring::advance(i, s.size); };
    uint8_t b = data[at];
    // The end mark is not consumed, so later calls keep returning Take::end while it stands there.
    if (b == MIDIPLX_DATA_END) return Take::end;

    // Sends the data bytes from at (below 0x80) to port; the first status byte stays.
    auto send_run = [&](uint16_t i, int16_t port, bool usable) {
        while (i != s.write && data[i] < 0x80) {
            if (usable) send_byte(data[i], port);
            i = next(i);
        }
        return i;
    };

    // Data bytes with no status byte in front continue an earlier record, such as system-exclusive
    // data stored in pieces, and go to that record's port. They are consumed even when the port is
    // unusable, so they cannot block the ring.
    if (b < 0x80) {
        int16_t port = int16_t(view.last_port());
        view.consume_to(send_run(at, port, out_port_usable(port)));
        return Take::sent;
    }
    bool timed = (flags & (CF_TICKTIME | CF_MSECTIME)) != 0;
    std::optional<platform::MomentScope> moment; // a timed record's bytes stand for its due time
    int header = timed ? 6 : 2;
    int fixed = midi_data_length(b);
    // A timed note-on needs 6 + 2 = 8 bytes before any of it is used.
    if (avail < header + (fixed > 0 ? fixed : 0)) return Take::nothing; // not all published
    uint16_t i = next(at);
    uint8_t port = data[i];
    i = next(i);
    if (timed) {
        uint32_t due = 0;
        // Low byte first: 2C 01 00 00 is 300.
        for (int k = 0; k < 4; ++k, i = next(i)) due |= uint32_t(data[i]) << (8 * k);
        uint32_t now = (flags & CF_TICKTIME) ? clock.ticks() : clock.song_ms();
        if (due > now) return Take::nothing;
        moment.emplace(due_moment(flags, due));
    }
    view.set_last_port(port);
    bool usable = out_port_usable(port);

    if (fixed > 0) {
        uint8_t msg[3] = {b, 0, 0};
        for (int k = 1; k <= fixed; ++k, i = next(i)) msg[k] = data[i];
        int16_t out_port = port;
        uint8_t channel = b & 0x0F, kind = b & 0xF0;
        if (port < MIDIPLX_MAX_PORTS && (kind == 0x90 || kind == 0x80)) {
            uint8_t m = key_assign[port][channel];
            if (m < MIDIPLX_MAP_COUNT) {
                // Note-offs take the same map as note-ons, so they end the note that was really
                // started. With an entry of note 48, channel 9 and no port, 93 3C 64 goes out as
                // 99 30 64 on the record's own port.
                const KeyMapEntry& e = key_maps[m][msg[1] & 0x7F];
                msg[1] = e.note & 0x7F;
                if (e.channel != MIDIPLX_MAP_NONE) msg[0] = uint8_t(kind | (e.channel & 0x0F));
                if (e.port != MIDIPLX_MAP_NONE) out_port = e.port;
            }
        } else if (port < MIDIPLX_MAX_PORTS && kind == 0xC0) {
            uint8_t m = prog_assign[port][channel];
            if (m < MIDIPLX_MAP_COUNT) msg[1] = prog_maps[m][msg[1] & 0x7F] & 0x7F;
        }
        // Refused: returning before consume_to and the counts leaves the record to be sent whole
        // later, counted once.
        if (!send_message(int16_t(1 + fixed), msg, out_port)) return Take::failed;
        if (out_port >= 0 && out_port < MIDIPLX_MAX_PORTS && (kind == 0x90 || kind == 0x80)) {
            // Counted under the mapped port, channel and note, since those are what a release must
            // address. Without an owner, as for the thru ring, the client's share goes to a
            // throwaway.
            uint8_t& count = hanging[out_port][msg[0] & 0x0F][msg[1] & 0x7F];
            uint8_t spare = 0;
            uint8_t& own = owner ? owner->notes[out_port][msg[0] & 0x0F][msg[1] & 0x7F] : spare;
            if (kind == 0x90 && msg[2] > 0) {
                if (count < 255) ++count;
                if (own < 255) ++own;
            } else {
                if (count > 0) --count;
                if (own > 0) --own;
            }
        }
    } else if (b == 0xF0) {
        if (usable) send_byte(0xF0, port);
        // Sends what is published so far. Data stored later comes through the branch for bytes
        // below 0x80, and the closing F7 is a record with its own port.
        i = send_run(i, port, usable);
    } else if (b == 0xF7) {
        if (usable) send_byte(0xF7, port);
    } else if (b == 0xF1 || b == 0xF3 || b == 0xF2) {
        // These messages are consumed with their data bytes but not sent.
        for (int k = (b == 0xF2 ? 2 : 1); k > 0 && i != s.write; --k) i = next(i);
    }
    view.consume_to(i);
    return Take::sent;
}

void ManagerState::release_hanging_notes() {
    for (int port = 0; port < MIDIPLX_MAX_PORTS; ++port)
        for (int ch = 0; ch < 16; ++ch)
            for (int note = 0; note < 128; ++note) {
                uint8_t& count = hanging[port][ch][note];
                if (!count) continue;
                uint8_t pressure[3] = {uint8_t(0xA0 + ch), uint8_t(note), 0};
                send_message(3, pressure, int16_t(port));
                uint8_t off[3] = {uint8_t(0x90 + ch), uint8_t(note), 0};
                // One note-off, as a note-on of velocity 0, for each counted note-on: a count of 3
                // sends three.
                for (; count > 0; --count) send_message(3, off, int16_t(port));
            }
    // The clients' shares are part of the counts just cleared; left standing, they would make
    // release_client_notes send these note-offs again.
    for (Client& c : clients) std::memset(c.notes, 0, sizeof c.notes);
}

void ManagerState::release_client_notes(Client& client) {
    // Records still in the ring of a program that has gone are not played: taken after this
    // release, a note-on would sound with nothing left to end it.
    client.out.detach();
    for (int port = 0; port < MIDIPLX_MAX_PORTS; ++port)
        for (int ch = 0; ch < 16; ++ch)
            for (int note = 0; note < 128; ++note) {
                uint8_t& own = client.notes[port][ch][note];
                uint8_t& count = hanging[port][ch][note];
                uint8_t off[3] = {uint8_t(0x90 + ch), uint8_t(note), 0};
                // Ends only this client's share: with a count of 3 and 1 of its own, one note-off
                // goes out and 2 stay counted for the others.
                for (; own > 0; --own) {
                    send_message(3, off, int16_t(port));
                    if (count > 0) --count;
                }
            }
}

// Sets each channel of every output port to a neutral state: volume full, pan centred, modulation,
// breath and sustain at 0, then reset all controllers (121) and all notes off (123).
void ManagerState::reset_controllers() {
    static constexpr uint8_t controllers[7][2] = {{1, 0},   {2, 0},   {64, 0}, {7, 127},
                                                  {10, 64}, {121, 0}, {123, 0}};
    for (int port = 0; port < ports.out_count(); ++port)
        for (int ch = 0; ch < 16; ++ch) {
            for (const auto& cc : controllers) {
                uint8_t msg[3] = {uint8_t(0xB0 + ch), cc[0], cc[1]};
                send_message(3, msg, int16_t(port));
            }
            uint8_t pressure[2] = {uint8_t(0xD0 + ch), 0};
            send_message(2, pressure, int16_t(port));
            // Low seven bits first: 0 and 64 make 64 * 128 = 8192, the centre of the bend range.
            uint8_t bend[3] = {uint8_t(0xE0 + ch), 0, 64};
            send_message(3, bend, int16_t(port));
        }
}

} // namespace midiplx
