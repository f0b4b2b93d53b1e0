// Standard MIDI File import. The file is read into a fresh song (or a copy of the current one
// when merging) that replaces the song only when the whole import succeeded.
#include "files/file_io.h"
#include "files/smf.h"
#include "model/conductor_ops.h"
#include "smf_tempos.h"
#include "tempo_dither.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace virella {

namespace {

constexpr int kMaxFileTracks = 66;

// A malformed track: the import fails with this message.
struct Bad {
    Msg msg = Msg::not_midi_file;
};

class Importer {
  public:
    Importer(Song& work, std::span<const uint8_t> bytes, const ImportOptions& o)
        : song_(work), data_(bytes), opt_(o) {}
    FileResult run();
    // The file's tempos by song tick, the last of a tick kept.
    std::vector<FileTempo> file_tempos() const;

  private:
    // Reads one chunk into the destination track (0-based). A first track of a format-1 file
    // (candidate) is stored only when it holds channel or system-exclusive events; stored
    // tells whether it was.
    bool read_track(const uint8_t* p, const uint8_t* end, int dest, bool candidate, bool& stored);
    bool read_sysex(const uint8_t* p, uint32_t len, uint16_t& handle);
    void meta(uint8_t type, const uint8_t* d, uint32_t len, uint64_t raw);
    void tempo_event(uint32_t value, uint64_t raw);
    void time_signature(uint8_t numerator, uint8_t power, uint64_t raw);
    // Raw file ticks to song ticks, rounded, never past the latest time a song holds.
    uint32_t song_time(uint64_t raw) const {
        const double t = double(raw) * scale_ + 0.5;
        return t >= double(kMaxSongTime) ? kMaxSongTime : uint32_t(t);
    }

    Song& song_;
    std::span<const uint8_t> data_;
    ImportOptions opt_;
    FileResult result_;
    double scale_ = 1.0;
    std::vector<FileTempo> tempos_; // as read, in file order
    struct Free {
        void operator()(Event* e) const { std::free(e); }
    };
    std::unique_ptr<Event, Free> scratch_;
    size_t scratch_size_ = 0;
    Msg track_error_ = Msg::not_midi_file;
    // The names and channel prefix of the chunk being read; they reach the destination's
    // settings only when its events are stored.
    struct Texts {
        char name[21] = {};
        char instrument[21] = {};
        uint8_t channel = 0;
        bool has_name = false, has_instrument = false;
    } texts_;
};

// Reads a variable-length quantity of at most four bytes; false when it runs off the end or
// does not end within four bytes.
inline bool read_vlq(const uint8_t*& p, const uint8_t* end, uint32_t& value) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        if (p >= end) return false;
        const uint8_t b = *p++;
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80)) {
            value = v;
            return true;
        }
    }
    return false;
}

uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint16_t be16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}

void copy_name(char (&dst)[21], const uint8_t* src, uint32_t len) {
    const size_t n = std::min<size_t>(len, 20);
    std::memset(dst, 0, sizeof dst);
    std::memcpy(dst, src, n);
}

// The steps that keep song time with a file whose tempos are not whole BPM, within the budget
// and the room left for the user.
void hold_fractional_tempos(Song& song, const std::vector<FileTempo>& tempos) {
    const size_t used = song.conductor.count();
    if (tempos.empty() || used + kDitherRoom >= Conductor::kCapacity) return;
    const size_t budget = std::min(kDitherBudget, Conductor::kCapacity - kDitherRoom - used);
    uint32_t end = 0;
    for (const Track& t : song.patinfo) end = std::max(end, t.end_time());
    const DitherPlan plan =
        plan_tempo_dither(song.conductor, tempos, end, song.songinfo.resolution, budget);
    add_tempo_dither(song.conductor, plan);
}

} // namespace

// Tempos are placed once every track is read: their beat is the meter's unit at their tick,
// and meters may come after them in the file.
void Importer::tempo_event(uint32_t value, uint64_t raw) {
    if (!opt_.keep_tempo || value == 0) return;
    tempos_.push_back(FileTempo{song_time(raw), value});
}

std::vector<FileTempo> Importer::file_tempos() const {
    std::vector<FileTempo> out = tempos_;
    std::stable_sort(out.begin(), out.end(),
                     [](const FileTempo& a, const FileTempo& b) { return a.tick < b.tick; });
    // The last tempo of each tick.
    std::vector<FileTempo> last;
    for (const FileTempo& f : out) {
        if (!last.empty() && last.back().tick == f.tick)
            last.back() = f;
        else
            last.push_back(f);
    }
    return last;
}

void Importer::time_signature(uint8_t numerator, uint8_t power, uint64_t raw) {
    // Beat units beyond 32 and a zero numerator have no meter here.
    if (!opt_.keep_meter || numerator == 0 || power > 5) return;
    const uint16_t unit = uint16_t(1u << power);
    const Bbt at = ticks_to_bbt(song_.metermap, song_.songinfo.resolution, song_time(raw));
    if (at.bar == 1) {
        set_song_meter(song_, numerator, unit);
        set_meter_at_zero(song_, numerator, unit);
        return;
    }
    if (at.bar > 0xFFFF) return;
    const Msg m = add_meter(song_, uint16_t(at.bar), numerator, unit);
    if (m != Msg::none) result_.add(m);
}

void Importer::meta(uint8_t type, const uint8_t* d, uint32_t len, uint64_t raw) {
    switch (type) {
    case 0x03:
        copy_name(texts_.name, d, len);
        texts_.has_name = true;
        break;
    case 0x04:
        copy_name(texts_.instrument, d, len);
        texts_.has_instrument = true;
        break;
    case 0x20:
        if (len >= 1 && d[0] <= 15) texts_.channel = uint8_t(d[0] + 1);
        break;
    case 0x51:
        if (len >= 3) tempo_event(uint32_t(d[0]) << 16 | uint32_t(d[1]) << 8 | d[2], raw);
        break;
    case 0x58:
        if (len >= 2) time_signature(d[0], d[1], raw);
        break;
    default:
        break;
    }
}

// One pass over a chunk. A stored track's events replace the destination's only when the
// chunk is whole: end of track as its last byte, every length inside it.
bool Importer::read_track(const uint8_t* p, const uint8_t* end, int dest, bool candidate,
                          bool& stored) {
    stored = false;
    texts_ = Texts{};
    // Every event takes at least two bytes of the chunk, so half its length (and the end
    // marker) bounds the events; the buffer is kept from track to track.
    const size_t bound = size_t(end - p) / 2 + 2;
    if (scratch_size_ < bound) {
        // Left uninitialised: every slot is written before it is read.
        scratch_.reset(static_cast<Event*>(std::malloc(bound * sizeof(Event))));
        if (!scratch_) throw std::bad_alloc();
        scratch_size_ = bound;
    }
    Event* const out = scratch_.get();
    size_t n = 0;
    track_error_ = Msg::not_midi_file;
    uint64_t raw = 0;
    uint8_t running = 0;
    bool ended = false;
    while (p < end) {
        uint32_t delta = *p;
        if (delta < 0x80)
            ++p;
        else if (!read_vlq(p, end, delta))
            return false;
        if (p >= end) return false;
        raw += delta;
        uint8_t status = *p;
        if (status < 0x80) {
            if (running == 0) return false;
            status = running;
        } else if (status < 0xF0) {
            running = status;
            ++p;
        } else if (status == 0xF0 || status == 0xF7) {
            ++p;
            uint32_t len = 0;
            if (!read_vlq(p, end, len) || len > uint32_t(end - p)) return false;
            uint16_t handle = 0;
            if (!read_sysex(p, len, handle)) return false;
            out[n] = Event{SYSEX, song_time(raw), 0, 0, 0};
            set_sysex_handle(out[n++], handle);
            p += len;
            continue;
        } else if (status == 0xFF) {
            ++p;
            if (p >= end) return false;
            const uint8_t type = *p++;
            uint32_t len = 0;
            if (!read_vlq(p, end, len) || len > uint32_t(end - p)) return false;
            meta(type, p, len, raw);
            p += len;
            if (type == 0x2F) {
                ended = true;
                break;
            }
            continue;
        } else {
            return false; // system common and real-time bytes have no place in a track
        }
        const bool two = channel_data_length(status) == 2;
        if (end - p < (two ? 2 : 1)) return false;
        const uint8_t d1 = p[0];
        const uint8_t d2 = two ? p[1] : 0;
        if ((d1 | d2) & 0x80) return false;
        p += two ? 2 : 1;
        out[n++] = Event{status, song_time(raw), d1, d2, 0};
    }
    if (!ended || p != end) return false;
    // A first track of only meta events is the conductor track: nothing of it is stored.
    if (candidate && n == 0) return true;
    if (n + 1 > kMaxEvents) {
        track_error_ = Msg::too_many_events;
        return false;
    }
    out[n++] = Event{DATA_END, song_time(raw), 0, 0, 0};
    replace_track_events(song_, dest, std::vector<Event>(out, out + n));
    TrkInfo& ti = song_.trkinfo[dest];
    if (texts_.has_name) std::memcpy(ti.name, texts_.name, sizeof ti.name);
    if (texts_.has_instrument) std::memcpy(ti.instrument, texts_.instrument, sizeof ti.instrument);
    if (texts_.channel) ti.channel = texts_.channel;
    normalise_track_end(song_, dest);
    stored = true;
    return true;
}

// Builds the chain of one system-exclusive message; a byte with bit 7 set (the closing F7)
// ends the current block early and is not stored.
bool Importer::read_sysex(const uint8_t* p, uint32_t len, uint16_t& handle) {
    SysexTable::Builder chain(song_.sysex);
    for (uint32_t i = 0; i < len; ++i) {
        if (p[i] & 0x80)
            chain.end_block();
        else if (!chain.push(p[i])) {
            chain.abandon();
            track_error_ = Msg::out_of_memory;
            return false;
        }
    }
    handle = chain.finish();
    return true;
}

FileResult Importer::run() {
    const uint8_t* const begin = data_.data();
    const uint8_t* const end = begin + data_.size();
    static const uint8_t kMThd[4] = {'M', 'T', 'h', 'd'};
    if (data_.size() < 4) return failure(Msg::not_midi_file);
    const uint8_t* p = begin;
    for (;;) {
        p = static_cast<const uint8_t*>(std::memchr(p, 'M', size_t(end - p)));
        if (!p || end - p < 4) return failure(Msg::not_midi_file);
        if (std::memcmp(p, kMThd, 4) == 0) break;
        ++p;
    }
    p += 4;
    if (end - p < 10) return failure(Msg::not_midi_file);
    const uint32_t header_len = be32(p);
    const uint16_t format = be16(p + 4);
    const uint16_t ntracks = be16(p + 6);
    const int16_t division = int16_t(be16(p + 8));
    p += 10;
    if (division < 0) return failure(Msg::smpte_unsupported);
    if (format > 1) return failure(Msg::unsupported_midi);
    if (division == 0) return failure(Msg::not_midi_file);
    if (header_len > 6) {
        if (header_len - 6 > uint32_t(end - p)) return failure(Msg::not_midi_file);
        p += header_len - 6;
    }
    const uint16_t resolution = song_.songinfo.resolution;
    scale_ = double(resolution) / double(division);

    int first = 1;
    for (int t = 0; t < kTracks; ++t)
        if (song_.trkinfo[t].selected) {
            first = t + 1;
            break;
        }
    std::vector<int> stored;
    // A format-1 file whose first track holds music (some programs write it so) keeps that
    // music: it lands on the destination track and every later file track one further on.
    int shift = 0;
    const int considered = std::min<int>(ntracks, kMaxFileTracks);
    for (int k = 0; k < considered; ++k) {
        const int i = format == 0 ? k + 1 : k;
        if (end - p < 8) return failure(Msg::not_midi_file);
        const uint8_t* type = p;
        const uint32_t len = be32(p + 4);
        p += 8;
        if (len > uint32_t(end - p)) return failure(Msg::not_midi_file);
        const uint8_t* chunk_end = p + len;
        if (std::memcmp(type, "MTrk", 4) != 0) {
            if (type[0] != 'M') {
                result_.add(Msg::not_midi_file); // the tracks read so far stay
                break;
            }
            p = chunk_end;
            continue;
        }
        const bool candidate = format == 1 && i == 0;
        const int dest = candidate ? first : first + i - 1 + shift; // 1-based song track
        if (dest > kTracks) {
            result_.add(Msg::extra_tracks);
            p = chunk_end;
            continue;
        }
        bool kept = false;
        if (!read_track(p, chunk_end, dest - 1, candidate, kept)) return failure(track_error_);
        if (kept) stored.push_back(dest - 1);
        if (candidate && kept) shift = 1;
        p = chunk_end;
    }
    // Times were scaled as they were read; the ends are placed again with the final meter map.
    if (division != int16_t(resolution))
        for (int t : stored) normalise_track_end(song_, t);
    place_file_tempos(song_, file_tempos());
    result_.ok = true;
    return result_;
}

FileResult import_smf(Song& song, std::span<const uint8_t> bytes, const ImportOptions& options) {
    try {
        Song work = options.merge ? song : fresh_song_like(song);
        Importer importer(work, bytes, options);
        FileResult r = importer.run();
        if (!r.ok) return r;
        // The song settings' tempo and meter at tick 0, the point placed again and the ramps
        // regenerated: a song saved after an import reads back to the same conductor.
        if (!work.recording) place_tempo_at_zero(work, work.songinfo.tempo);
        set_meter_at_zero(work, work.songinfo.meter_beats, work.songinfo.meter_unit);
        hold_fractional_tempos(work, importer.file_tempos());
        for (Track& t : work.patinfo) t.current = 0;
        work.song_position = 0;
        work.changed = false;
        song = std::move(work);
        return r;
    } catch (const std::bad_alloc&) {
        return failure(Msg::out_of_memory);
    }
}

FileResult import_smf_file(Song& song, const std::string& path, const ImportOptions& options) {
    std::vector<uint8_t> bytes;
    const int err = read_whole_file(path, bytes, kMaxSmfFileBytes);
    if (err == EFBIG) return failure(Msg::not_midi_file);
    if (err == ENOMEM) return failure(Msg::out_of_memory);
    if (err != 0) return failure(Msg::cant_open);
    return import_smf(song, bytes, options);
}

} // namespace virella
