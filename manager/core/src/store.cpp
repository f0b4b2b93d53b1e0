// Writing messages into a client's output ring (STOREMIDIOUT) and reporting its fill; keeping
// the setup program's settings in the settings file (STORESETUPFILE) and taking them back at
// start-up.
#include "state.h"

#include "platform/profile.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace midiplx {

// Appends one message, or a piece of one, as a record: status, port, four time bytes for a timed
// client, then data. A message whose first byte is below 0x80 continues an earlier one and gets no
// status or port. The result counts bytes consumed from the message, not bytes put in the ring; 0
// means nothing was taken.
int16_t store_midi_out(RINGBUF* r, size_t capacity, bool timed, const uint8_t* message,
                       int16_t port, size_t length) {
    if (!r || !message || length == 0) return 0;
    uint16_t size = ring::load_size(r);
    uint16_t w0 = ring::load_write(r), read = ring::load_read(r);
    // The ring header is checked against the real capacity before any index is used, since a size
    // or index out of range would send the puts outside the data area.
    if (size == 0 || size > capacity || w0 >= size || read >= size) return 0;
    uint8_t* data = ringbuf_data(r);
    uint16_t room = ring::free_space(size, w0, read);
    uint8_t b = message[0];
    int fixed = b >= 0x80 ? midi_data_length(b) : -1;
    // The room asked for exceeds what the record fills: with two data bytes a timed record takes 1
    // + 1 + 4 + 2 = 8 bytes, and 10 are required. For a variable length only the head has to fit,
    // because the data loop below stops by itself at a full ring.
    int need = b < 0x80 ? 3 : fixed >= 0 ? fixed + (timed ? 8 : 4) : (timed ? 7 : 3);
    if (room < need) return 0;

    uint16_t w = w0;
    auto put = [&](uint8_t v) {
        data[w] = v;
        w = ring::advance(w, size);
    };
    auto publish = [&] {
        // The new bytes count as written only once this index is stored, so it comes after the
        // last put. If the index no longer equals w0, something else has moved it meanwhile, and
        // that newer value is left standing.
        if (ring::load_write(r) == w0) ring::store_write(r, w);
    };
    if (b == MIDIPLX_DATA_END) {
        put(b);
        publish();
        return 1;
    }
    size_t pos = 0;
    if (b >= 0x80) {
        // The port comes from the argument, so the message is one byte shorter than its record: 7
        // against 8 for a timed one with two data bytes.
        size_t header = 1 + (timed ? 4 : 0) + size_t(fixed > 0 ? fixed : 0);
        if (length < header) return 0; // the caller's message is shorter than its record
        put(b);
        put(uint8_t(port));
        pos = 1;
        if (timed)
            for (int k = 0; k < 4; ++k) put(message[pos++]);
        if (fixed >= 0) {
            for (int k = 0; k < fixed; ++k) put(message[pos++]);
            publish();
            return int16_t(pos);
        }
        // An untimed client's variable part starts at the status byte itself: it ends at once.
        if (!timed) pos = 0;
    }
    // One slot stays free, so that a full ring is not taken for an empty one. If the ring fills
    // first, the result is less than length and the caller can pass the remainder, which continues
    // without a new header.
    while (pos < length && message[pos] < 0x80 && ring::advance(w, size) != read) {
        put(message[pos++]);
        if (pos >= 0x7FFF) break; // the count must fit the result
    }
    if (pos < length && message[pos] >= 0x80) ++pos; // the ending byte counts as consumed
    publish();
    return int16_t(pos);
}

int16_t ManagerState::store_out(int16_t handle, const uint8_t* message, int16_t port,
                                size_t length) {
    Client* c = client(handle);
    return c ? c->out.store(c->timed(), message, port, length) : 0;
}

int16_t ManagerState::out_buffer_status(int16_t handle) {
    Client* c = client(handle);
    if (!c) return -1;
    RingSnap s = c->out.snapshot();
    if (!s.ok || s.read >= s.size) return -1;
    return int16_t(ring::used(s.size, s.write, s.read) - 1);
}

namespace {

constexpr const char* setup_file = "MPlxDemo.INI";
constexpr const char* setup_section = "MIDIPlx.Settings";

// The settings kept, by key. Tempo, meter and ticks per beat belong to the song a sequencer
// plays; the frame rate comes from received time code; the fast-forward multiplier is
// "FASTTICKS", which the preferences program keeps in the same section.
struct StoredSetting {
    const char* key;
    int16_t selector;
};
// Storing walks this table, but restoring names its keys one by one with their ranges, so a new
// row also needs its own line in restore_setup_file.
constexpr StoredSetting stored_settings[] = {
    {"SyncMode", MS_SYNCMODE},
    {"SyncPort", MS_SYNCPORT},
    {"Thru", MS_THRU},
    {"Metronome", MS_METRONOME},
    {"SendClock", MS_SENDCLOCK},
    {"FollowStartStop", MS_FOLLOWSTARTSTOP},
    {"MetroChannel", MS_METROCHANNEL},
    {"MetroNote", MS_METRONOTE},
    {"MetroVelocity", MS_METROVELOCITY},
    {"AccentNote", MS_ACCENTNOTE},
    {"AccentVelocity", MS_ACCENTVELOCITY},
    {"Accent", MS_ACCENT},
    {"MTCThru", MS_MTCTHRU},
    {"PreRoll", MS_PREROLL},
    {"OffsetHours", MS_OFFSETHOURS},
    {"OffsetMinutes", MS_OFFSETMINUTES},
    {"OffsetSeconds", MS_OFFSETSECONDS},
    {"OffsetFrames", MS_OFFSETFRAMES},
    {"MetroPort", MS_METROPORT},
    {"CountIn", MS_COUNTIN},
    {"CountInBeats", MS_COUNTINBEATS},
    {"MetroLength", MS_METROLENGTH},
    {"MetroDevice", MS_METRODEVICE},
    {"ResetOnStop", MS_RESETONSTOP},
};

std::string map_row(const uint8_t (&row)[16]) {
    char text[33];
    // Each call writes two digits and a terminator that the next call overwrites; the last
    // terminator lands in text[32].
    for (int c = 0; c < 16; ++c) std::snprintf(text + 2 * c, 3, "%02X", row[c]);
    return text;
}

// 32 hexadecimal digits, one byte per channel; false (row untouched) for anything else.
bool read_map_row(const char* text, uint8_t (&row)[16]) {
    if (std::strlen(text) != 32) return false;
    uint8_t out[16];
    for (int c = 0; c < 16; ++c) {
        unsigned v = 0;
        char pair[3] = {text[2 * c], text[2 * c + 1], 0};
        char* end = nullptr;
        v = unsigned(std::strtoul(pair, &end, 16));
        // Both characters must have been used, so "1G" fails. Digits collect in a local array,
        // which keeps a bad row from being half applied.
        if (end != pair + 2) return false;
        out[c] = uint8_t(v);
    }
    std::memcpy(row, out, sizeof row);
    return true;
}

// A missing key and an empty value both read as empty text and give false, as does trailing text
// such as "12x". In that last case value has already been overwritten, so use it only after a true
// result.
bool stored_int(const char* key, long& value) {
    char text[64];
    platform::get_profile_string(setup_section, key, "", text, sizeof text, setup_file);
    if (!text[0]) return false;
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == 0;
}

} // namespace

int16_t ManagerState::store_setup_file() {
    // Gathered under the lock, written without it: the timer must not wait on the disk.
    std::vector<std::pair<std::string, std::string>> lines;
    for (const StoredSetting& s : stored_settings)
        lines.emplace_back(s.key, std::to_string(info(s.selector)));
    for (int i = 0; i < ports.in_count(); ++i) {
        const InPortSettings& p = ports.settings(i);
        char text[64];
        // Filter 0x1F, channel 3, no thru port and an active input give "1F, 3, -1, 1";
        // restore_setup_file scans the same order and bases.
        std::snprintf(text, sizeof text, "%X, %d, %d, %d", p.filter, p.channel, p.thru,
                      p.active ? 1 : 0);
        lines.emplace_back("Input" + std::to_string(i), text);
    }
    for (int i = 0; i < ports.out_count(); ++i) {
        lines.emplace_back("KeyMaps" + std::to_string(i), map_row(key_assign[i]));
        lines.emplace_back("ProgMaps" + std::to_string(i), map_row(prog_assign[i]));
    }
    bool written = unlocked([&] {
        bool ok = true;
        for (const auto& [key, value] : lines)
            ok = platform::write_profile_string(setup_section, key.c_str(), value.c_str(),
                                                setup_file) &&
                 ok;
        return ok;
    });
    return written ? 1 : 0;
}

void ManagerState::restore_setup_file() {
    long v = 0;
    // On success the value stays in the shared v, which the caller must use before the next key is
    // read. A missing, malformed or out-of-range value leaves the setting as it was.
    auto in_range = [&](const char* key, long lo, long hi) {
        return stored_int(key, v) && v >= lo && v <= hi;
    };
    auto on_off = [&](const char* key, int16_t& flag) {
        if (in_range(key, -1, 1)) flag = int16_t(v);
    };
    auto word = [&](const char* key, uint16_t& field, long lo, long hi) {
        if (in_range(key, lo, hi)) field = uint16_t(v);
    };
    on_off("Thru", thru_on);
    on_off("Metronome", metronome);
    on_off("SendClock", send_clock);
    on_off("FollowStartStop", follow_start_stop);
    on_off("Accent", accent);
    on_off("MTCThru", mtc_thru);
    on_off("CountIn", count_in);
    on_off("ResetOnStop", reset_on_stop);
    // Has to precede the SyncMode step below, which asks the driver behind sync_port.
    word("SyncPort", sync_port, 0, MIDIPLX_MAX_PORTS - 1);
    word("MetroChannel", metro_channel, 0, 15);
    word("MetroNote", metro_note, 0, 127);
    word("MetroVelocity", metro_velocity, 0, 127);
    word("AccentNote", accent_note, 0, 127);
    word("AccentVelocity", accent_velocity, 0, 127);
    word("MetroPort", metro_port, 0, MIDIPLX_MAX_PORTS - 1);
    word("MetroLength", metro_length, 1, 0xFFFF);
    if (in_range("MetroDevice", 1, 2)) metro_device = int16_t(v);
    if (in_range("CountInBeats", 0, 32000))
        count_in_length = uint32_t(v + 1) * clock.ticks_per_beat();
    if (in_range("PreRoll", 0, 999)) {
        // One value feeds three fields: a PreRoll of 2 at 30 frames per second gives a start_delay
        // of 2000 and a lookahead_qf of 240. The latter is worked out again when time code brings
        // its own rate.
        preroll = uint16_t(v);
        start_delay = uint32_t(v) * 1000u;
        lookahead_qf = uint32_t(v) * frame_rate * 4u;
    }
    const char* offset_keys[4] = {"OffsetHours", "OffsetMinutes", "OffsetSeconds", "OffsetFrames"};
    for (int i = 0; i < 4; ++i)
        if (in_range(offset_keys[i], 0, 255)) offset[i] = uint8_t(v);
    // A stored sync mode holds only when the sync port's driver takes it now.
    if (in_range("SyncMode", 1, 2) && ports.in_exists(sync_port)) {
        const PortRef& p = ports.in(sync_port);
        const PORTDRIVER& d = ports.in_driver(sync_port);
        // The mode is taken over only after the driver accepts it; otherwise sync_mode keeps its
        // earlier value.
        if (driver_installed(p.slot) && d.SetSync && d.SetSync(int16_t(v), p.port))
            sync_mode = uint16_t(v);
    }
    for (int i = 0; i < ports.in_count(); ++i) {
        char text[64];
        std::string key = "Input" + std::to_string(i);
        platform::get_profile_string(setup_section, key.c_str(), "", text, sizeof text, setup_file);
        unsigned filter = 0;
        int channel = 0, thru = 0, active = 0;
        // All four fields must parse, or the port keeps its present settings; an absent key gives
        // empty text and ends here too.
        if (std::sscanf(text, "%x , %d , %d , %d", &filter, &channel, &thru, &active) != 4)
            continue;
        InPortSettings& s = ports.settings(i);
        s.filter = uint16_t(filter);
        s.channel = channel >= 0 && channel <= 15 ? uint8_t(channel) : 255;
        // The ports may differ from those present at storing time, so a thru port that does not
        // exist now becomes -1.
        s.thru = int8_t(ports.out_exists(int16_t(thru)) ? thru : -1);
        s.active = active ? 1 : 0;
    }
    for (int i = 0; i < ports.out_count(); ++i) {
        char text[64];
        std::string key = "KeyMaps" + std::to_string(i);
        platform::get_profile_string(setup_section, key.c_str(), "", text, sizeof text, setup_file);
        // A malformed row is ignored whole, while in a well-formed one only the entries beyond the
        // last map are replaced by MIDIPLX_MAP_NONE.
        if (read_map_row(text, key_assign[i]))
            for (uint8_t& m : key_assign[i])
                if (m >= MIDIPLX_MAP_COUNT) m = MIDIPLX_MAP_NONE;
        key = "ProgMaps" + std::to_string(i);
        platform::get_profile_string(setup_section, key.c_str(), "", text, sizeof text, setup_file);
        if (read_map_row(text, prog_assign[i]))
            for (uint8_t& m : prog_assign[i])
                if (m >= MIDIPLX_MAP_COUNT) m = MIDIPLX_MAP_NONE;
    }
}

} // namespace midiplx
