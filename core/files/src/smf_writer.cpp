// Standard MIDI File export: a format-1 file at the song's resolution, the conductor track
// first, then one track chunk per exported song track.
#include "files/file_io.h"
#include "files/smf.h"
#include "smf_tempos.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace virella {

namespace {

class ChunkWriter {
  public:
    explicit ChunkWriter(std::vector<uint8_t>& out) : out_(out) {
        out_.insert(out_.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 0});
        start_ = out_.size();
    }
    // Writes the delta to time; a gap longer than a delta can hold is bridged by empty text
    // events, each at the largest delta. True when it wrote such an event.
    bool delta_to(uint64_t time) {
        uint64_t gap = time > last_ ? time - last_ : 0;
        if (time > last_) last_ = time;
        const bool bridged = gap > kMaxSmfDelta;
        for (; gap > kMaxSmfDelta; gap -= kMaxSmfDelta) {
            vlq(kMaxSmfDelta);
            bytes({0xFF, 0x01, 0x00});
        }
        vlq(uint32_t(gap));
        return bridged;
    }
    void vlq(uint32_t v) { // at most kMaxSmfDelta
        uint8_t buf[5];
        int n = 0;
        buf[n++] = uint8_t(v & 0x7F);
        while (v >>= 7) buf[n++] = uint8_t(0x80 | (v & 0x7F));
        while (n) out_.push_back(buf[--n]);
    }
    void bytes(std::initializer_list<uint8_t> b) { out_.insert(out_.end(), b); }
    void bytes(const uint8_t* p, size_t n) { out_.insert(out_.end(), p, p + n); }
    void byte(uint8_t b) { out_.push_back(b); }
    void meta_text(uint8_t type, const char* text, size_t max) {
        const size_t n = strnlen(text, max);
        bytes({0x00, 0xFF, type});
        vlq(uint32_t(n));
        bytes(reinterpret_cast<const uint8_t*>(text), n);
    }
    void finish(uint64_t end_time) {
        delta_to(end_time);
        bytes({0xFF, 0x2F, 0x00});
        const uint32_t len = uint32_t(out_.size() - start_);
        for (int i = 0; i < 4; ++i) out_[start_ - 4 + i] = uint8_t(len >> (24 - 8 * i));
    }

  private:
    std::vector<uint8_t>& out_;
    size_t start_ = 0;
    uint64_t last_ = 0;
};

uint8_t unit_power(uint16_t unit) {
    uint8_t p = 0;
    while (p < 7 && (2u << p) <= unit) ++p;
    return p;
}

void write_tempo(ChunkWriter& w, uint32_t time, uint32_t us) {
    w.delta_to(time);
    w.bytes({0xFF, 0x51, 0x03, uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)});
}

// True when a tempo point or step sits at the tick (entries in time order, the end last).
bool tempo_entry_at(std::span<const ConductorEvent> entries, uint32_t tick) {
    auto e = std::lower_bound(entries.begin(), entries.end() - 1, tick,
                              [](const ConductorEvent& x, uint32_t t) { return x.time < t; });
    for (; e != entries.end() - 1 && e->time == tick; ++e)
        if (e->kind == kTempo || e->kind == kTempoStep) return true;
    return false;
}

// A peer's tempo is per quarter note whatever the meter: each tempo entry is written in
// quarter notes by the beat length in force at its tick, and where the beat length changes
// with no tempo entry at that tick, the tempo in force is written again in the new beat so
// that the peer keeps the same speed.
void write_conductor(std::vector<uint8_t>& out, const Song& song, const ExportOptions& o) {
    ChunkWriter w(out);
    const Conductor& map = song.conductor;
    const uint16_t res = song.songinfo.resolution;
    const BeatLengths lengths(map);
    const auto entries = map.entries();
    uint16_t beat_ticks = 480;
    uint16_t tempo = 0; // the tempo in force, 0 before the first entry
    for (size_t i = 0; i < entries.size(); ++i) {
        const ConductorEvent& c = entries[i];
        if (c.kind == kBeatTicks && c.value) {
            const bool changed = c.value != beat_ticks;
            beat_ticks = c.value;
            if (changed && o.tempo && tempo && !tempo_entry_at(entries, c.time) &&
                lengths.at(c.time) == c.value)
                write_tempo(w, c.time, quarter_us(tempo, c.value, res));
        }
        if ((c.kind == kTempo || c.kind == kTempoStep) && o.tempo && c.value) {
            tempo = c.value;
            write_tempo(w, c.time, quarter_us(c.value, lengths.at(c.time), res));
        } else if (c.kind == kBeats && o.meter) {
            uint16_t length = beat_ticks;
            for (size_t j = i + 1; j < entries.size(); ++j)
                if (entries[j].kind == kBeatTicks) {
                    if (entries[j].value) length = entries[j].value;
                    break;
                }
            const uint16_t unit = uint16_t(std::max(1, 1920 / std::max<int>(1, length)));
            w.delta_to(c.time);
            w.bytes({0xFF, 0x58, 0x04, uint8_t(c.value), unit_power(unit), uint8_t(96 / unit), 8});
        } else if (c.kind == kEnd) {
            w.finish(c.time);
            return;
        }
    }
    w.finish(entries.empty() ? 0 : entries.back().time);
}

struct TrackOut {
    ChunkWriter& w;
    const Song& song;
    uint8_t channel; // override, 1..16, or 0
    int previous = -1;

    void event(const Event& e, uint64_t time) {
        if (e.status == SYSEX) {
            std::vector<uint8_t> data = song.sysex.bytes(sysex_handle(e));
            w.delta_to(time);
            w.byte(0xF0);
            w.vlq(uint32_t(data.size() + 1));
            w.bytes(data.data(), data.size());
            w.byte(0xF7);
            previous = -1;
            return;
        }
        if (!is_channel_message(e.status)) return;
        if (w.delta_to(time)) previous = -1; // a meta event ends running status
        if (e.status != previous) {
            w.byte(channel ? uint8_t((e.status & 0xF0) | (channel - 1)) : e.status);
            previous = e.status;
        }
        w.byte(e.data1 & 0x7F);
        if (channel_data_length(e.status) == 2) w.byte(e.data2 & 0x7F);
    }
};

void write_setup(ChunkWriter& w, const TrkInfo& ti) {
    w.meta_text(0x03, ti.name, 20);
    w.meta_text(0x04, ti.instrument, 20);
    if (ti.channel < 1 || ti.channel > 16) return;
    const uint8_t c = uint8_t(ti.channel - 1);
    w.bytes({0x00, 0xFF, 0x20, 0x01, c});
    if (ti.volume) w.bytes({0x00, uint8_t(0xB0 + c), 0x07, uint8_t((ti.volume - 1) & 0x7F)});
    w.bytes({0x00, uint8_t(0xB0 + c), 0x0A, uint8_t(ti.pan & 0x7F)});
    if (ti.bank) {
        const unsigned b = ti.bank - 1u;
        w.bytes({0x00, uint8_t(0xB0 + c), 0x00, uint8_t((b / 128) & 0x7F)});
        w.bytes({0x00, uint8_t(0xB0 + c), 0x20, uint8_t(b % 128)});
    }
    if (ti.patch) w.bytes({0x00, uint8_t(0xC0 + c), uint8_t((ti.patch - 1) & 0x7F)});
}

// The end of a Link track when its patterns play back to back.
uint64_t link_end(const Song& song, const TrkInfo& ti) {
    uint64_t end = 0;
    for (int k = 0; k < 64 && ti.links[k] != 0; ++k)
        if (ti.links[k] <= kTracks) end += song.patinfo[ti.links[k] - 1].end_time();
    return end;
}

void write_track(std::vector<uint8_t>& out, const Song& song, int t) {
    ChunkWriter w(out);
    const TrkInfo& ti = song.trkinfo[t];
    write_setup(w, ti);
    TrackOut to{w, song, uint8_t(ti.channel <= 16 ? ti.channel : 0)};
    uint64_t offset = 0;
    if (ti.mode == 2) {
        for (int k = 0; k < 64 && ti.links[k] != 0; ++k) {
            if (ti.links[k] > kTracks) continue;
            const std::vector<Event>& ev = song.patinfo[ti.links[k] - 1].events;
            for (size_t i = 0; i + 1 < ev.size(); ++i) to.event(ev[i], offset + ev[i].time);
            offset += ev.back().time;
        }
    } else {
        const std::vector<Event>& ev = song.patinfo[t].events;
        for (size_t i = 0; i + 1 < ev.size(); ++i) to.event(ev[i], ev[i].time);
        offset = ev.back().time;
    }
    w.finish(offset);
}

// With All Tracks, the tracks up to the last one that holds anything, so that an import puts
// every track back at its own number.
bool has_content(const Song& song, int t) {
    const TrkInfo& ti = song.trkinfo[t];
    return !song.patinfo[t].empty() || ti.name[0] || ti.instrument[0] ||
           (ti.mode == 2 && ti.links[0] != 0);
}

} // namespace

std::vector<uint8_t> write_smf(const Song& song, const ExportOptions& o) {
    std::vector<int> tracks;
    int last = -1;
    for (int t = 0; t < kTracks; ++t)
        if (has_content(song, t)) last = t;
    for (int t = 0; t < kTracks; ++t) {
        if (o.selected_only ? song.trkinfo[t].selected != 0 : t <= last) tracks.push_back(t);
    }
    size_t estimate = 64;
    for (int t : tracks) estimate += 32 + song.patinfo[t].events.size() * 4;
    // A Link track played out past the latest song time would not read back as written.
    for (int t : tracks)
        if (song.trkinfo[t].mode == 2 && link_end(song, song.trkinfo[t]) > kMaxSongTime) return {};
    std::vector<uint8_t> out;
    out.reserve(estimate);
    const uint16_t ntracks = uint16_t(tracks.size() + 1);
    const uint16_t division = song.songinfo.resolution;
    out.insert(out.end(), {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, uint8_t(ntracks >> 8),
                           uint8_t(ntracks), uint8_t(division >> 8), uint8_t(division)});
    write_conductor(out, song, o);
    for (int t : tracks) write_track(out, song, t);
    return out;
}

FileResult export_smf_file(const Song& song, const std::string& path, const ExportOptions& o) {
    try {
        const std::vector<uint8_t> bytes = write_smf(song, o);
        if (bytes.empty() || write_file_replacing(path, bytes) != 0)
            return failure(Msg::export_failed);
        FileResult r;
        r.ok = true;
        return r;
    } catch (const std::bad_alloc&) {
        return failure(Msg::export_failed);
    }
}

} // namespace virella
