/*
 * Turns a track's settings into the texts of its cells and changes them by steps and clicks. The
 * settings are held in stored form: ports count from 0, and bank, patch and volume are one higher
 * than shown, with 0 for none. step_cell changes the settings directly and reports whether they
 * changed, what to send and whether input has to be routed again; acting on that is left to the
 * caller. Status, mode, port, channel and pitch do not step during playback.
 */
#include "tracksheet/sheet_cells.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace virella {

namespace {

std::string format(const char* pattern, auto... args) {
    // Output past 63 characters is cut off by snprintf rather than overrunning the buffer.
    char buf[64];
    std::snprintf(buf, sizeof buf, pattern, args...);
    return buf;
}

std::string optional_value(int stored) {
    // A stored 1 shows as 0 and a stored 128 as 127.
    return stored == 0 ? std::string(" ---") : format(" %-3d", stored - 1);
}

const char* status_text(uint8_t s) {
    return s == 1 ? "Play" : s == 2 ? "Mute" : "";
}

const char* mode_text(uint8_t m) {
    static const char* const modes[] = {"Linear", "Loop", "Link", "Setup"};
    return m < 4 ? modes[m] : "";
}

std::string fixed_text(const char* field, size_t size) {
    // A completely filled field may have no terminating zero, so the search stops at its size.
    return std::string(field, strnlen(field, size));
}

int clamp(int v, int lo, int hi) {
    return std::max(lo, std::min(hi, v));
}

// A stored "0 none, 1..max+1" value stepped within none..max.
bool step_stored(uint8_t& v, int step, int max_stored) {
    // The sum is taken as int: a stored 3 stepped by -10 clamps to 0 instead of wrapping round in
    // the byte.
    const int n = clamp(v + step, 0, max_stored);
    if (n == v) return false;
    v = uint8_t(n);
    return true;
}

} // namespace

const char* column_header(int c) {
    static const char* const names[kSheetColumns] = {
        "Name",  "Instrument", "Solo",  "Status", "Mode", "Port", "Chan",
        "Pitch", "Bank",       "Patch", "Vol",    "Pan",  "",     "Events"};
    return c >= 0 && c < kSheetColumns ? names[c] : "";
}

std::string cell_text(const Song& song, int track, int column) {
    const TrkInfo& t = song.trkinfo[size_t(track)];
    switch (column) {
    case col_number:
        return format("%2d ", track + 1);
    case col_name:
        return format(" %-21s", fixed_text(t.name, sizeof t.name).c_str());
    case col_instrument:
        return format(" %-21s", fixed_text(t.instrument, sizeof t.instrument).c_str());
    case col_solo:
        // solo_track counts from 1, so 0 can mean that no track is solo.
        return format(" %c", song.solo_track == track + 1 ? '+' : ' ');
    case col_status:
        return format(" %-7s", status_text(t.play_status));
    case col_mode:
        return format(" %-6s", mode_text(t.mode));
    case col_port:
        return format(" %-3d", t.port + 1);
    case col_chan:
        return t.channel == 0 ? std::string(" ---") : format(" %-3d", int(t.channel));
    case col_pitch:
        return format(" %-4d", int(t.pitch));
    case col_bank:
        return t.bank == 0 ? std::string(" ---") : format(" %-3d", t.bank - 1);
    case col_patch:
        return optional_value(t.patch);
    case col_vol:
        return optional_value(t.volume);
    case col_pan:
        return format(" %-3d", t.pan - 64);
    case col_events:
        // The end marker is not counted, so a track that holds nothing else shows 0.
        return format(" %-7ld", long(song.patinfo[size_t(track)].num_events()) - 1);
    default:
        return {};
    }
}

StepResult step_cell(TrkInfo& t, int column, int delta, const StepContext& ctx) {
    StepResult r;
    const int big = ctx.ctrl ? 10 : 1;
    const bool up = delta > 0;
    switch (column) {
    case col_status:
        if (ctx.playing) return r;
        // Play and Mute swap in either direction; from another value, up gives Play and down gives
        // Mute.
        t.play_status = t.play_status == 1 ? (up ? 2 : 2) : t.play_status == 2 ? 1 : (up ? 1 : 2);
        r.changed = true;
        return r;
    case col_mode:
        if (ctx.playing) return r;
        // Stepping never arrives at Setup (3) but can leave it, up to Linear or down to Link.
        // Among the other three, adding 2 modulo 3 is a step back: Linear (0) goes to Link (2).
        if (t.mode == 3)
            t.mode = up ? 0 : 2;
        else
            t.mode = uint8_t((t.mode + (up ? 1 : 2)) % 3);
        r.changed = true;
        return r;
    case col_port:
        if (ctx.playing) return r;
        if (up && t.port < ctx.output_ports - 1) ++t.port, r.changed = true;
        if (!up && t.port > 0) --t.port, r.changed = true;
        r.route_input = r.changed;
        return r;
    case col_chan:
        if (ctx.playing) return r;
        r.changed = step_stored(t.channel, up ? 1 : -1, 16);
        r.route_input = r.changed;
        return r;
    case col_pitch: {
        if (ctx.playing) return r;
        const int n = clamp(t.pitch + (up ? big : -big), -127, 127);
        r.changed = n != t.pitch;
        t.pitch = int8_t(n);
        return r;
    }
    case col_bank: {
        const int n = clamp(t.bank + (up ? big : -big), 0, 16384);
        r.changed = n != t.bank;
        t.bank = uint16_t(n);
        // The send is requested even if the value stood at its limit and did not change; patch,
        // volume and pan do the same.
        r.send = StepSend::bank_and_program;
        return r;
    }
    case col_patch:
        r.changed = step_stored(t.patch, up ? big : -big, 128);
        r.send = StepSend::program;
        return r;
    case col_vol:
        r.changed = step_stored(t.volume, up ? big : -big, 128);
        r.send = StepSend::volume;
        return r;
    case col_pan: {
        // Pan is stored 64 higher than shown, so 0..128 covers -64..64.
        const int n = clamp(t.pan + (up ? big : -big), 0, 128);
        r.changed = n != t.pan;
        t.pan = uint8_t(n);
        r.send = StepSend::pan;
        return r;
    }
    default:
        return r;
    }
}

void toggle_status(TrkInfo& t, bool playing) {
    if (t.play_status == 1) {
        // During playback a track can be switched to Play here but not to Mute.
        if (!playing) t.play_status = 2;
    } else {
        t.play_status = 1;
    }
}

void cycle_mode(TrkInfo& t) {
    // Setup goes on to Loop here, whereas an upward step in step_cell takes it to Linear.
    t.mode = t.mode == 3 ? 1 : uint8_t((t.mode + 1) % 3);
}

// Solo can be taken off whatever the track's status, but is given only to a track set to Play.
// Giving it replaces the former solo track, since one number holds it.
void toggle_solo(Song& song, int track) {
    if (song.solo_track == track + 1)
        song.solo_track = 0;
    else if (song.trkinfo[size_t(track)].play_status == 1)
        song.solo_track = uint8_t(track + 1);
}

} // namespace virella
