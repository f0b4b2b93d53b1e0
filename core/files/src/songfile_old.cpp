// The older song format: fields without magic, 7-byte events, 9-byte conductor records, a
// resolution that is converted to 480 ticks per quarter note.
#include "byte_reader.h"
#include "files/songfile.h"
#include "model/conductor_ops.h"

#include <cstring>
#include <new>

namespace virella {

namespace {

constexpr size_t kOldTrackRecord = 170;
constexpr int kOldMaxEvents = 9200;

void read_old_track(TrkInfo& ti, std::span<const uint8_t> rec) {
    // The numeric fields read through this are two bytes apart and only the low byte is kept. rec
    // must hold the full record: the highest index used is 168, and nothing is checked here.
    const auto low = [&](size_t off) { return rec[off]; };
    ti = TrkInfo{};
    ti.channel = low(0);
    ti.port = low(2);
    ti.play_status = low(4);
    ti.patch = low(6);
    ti.selected = low(8);
    ti.mode = low(10);
    // A stored 0 becomes 64 and other values drop by one, so 1 gives 0 and 128 gives 127.
    ti.pan = low(12) == 0 ? 64 : uint8_t(low(12) - 1);
    ti.pitch = int8_t(low(16));
    ti.volume = low(18);
    std::memcpy(ti.name, rec.data() + 20, 20);
    ti.name[20] = 0;
    for (int k = 0; k < 64; ++k) ti.links[k] = uint16_t(rec[40 + 2 * k] | rec[41 + 2 * k] << 8);
    ti.link_index = rec[168];
}

// Old conductor kinds: 1 tempo, 2 beats, 8 end, 10 tempo step, 11 beat unit.
bool convert_conductor(ByteReader& r, uint16_t count, std::vector<ConductorEvent>& out) {
    for (uint16_t i = 0; i < count; ++i) {
        const uint32_t time = r.le32();
        const uint8_t kind = r.u8();
        const uint16_t value = r.le16();
        r.skip(2);
        if (r.failed()) return false;
        // The record has been consumed before this test, so what follows the map is still read
        // from the right place.
        if (!out.empty() && out.back().kind == kEnd) continue; // nothing follows the end
        switch (kind) {
        case 1:
            out.push_back({kTempo, time, value});
            break;
        case 2:
            out.push_back({kBeats, time, uint16_t(value & 0xFF)});
            break;
        case 8:
            out.push_back({kEnd, time, 0});
            break;
        case 10:
            out.push_back({kTempoStep, time, value});
            break;
        case 11:
            // 1920 is a whole note at 480 ticks per quarter, so a unit of 4 gives 480 ticks per
            // beat and 8 gives 240. These are already new ticks and are not converted again. A 0
            // is skipped to avoid dividing by it.
            if (value) out.push_back({kBeatTicks, time, uint16_t(1920 / value)});
            break;
        default:
            break; // kinds the format does not define
        }
    }
    if (out.empty() || out.back().kind != kEnd)
        out.push_back({kEnd, out.empty() ? 0 : out.back().time, 0});
    // Counted with the added end entry. False therefore means either a cut-off file or too many
    // entries, and the caller asks the reader which.
    return out.size() <= size_t(kMaxConductor);
}

uint32_t convert_time(uint32_t t, uint16_t resolution) {
    switch (resolution) {
    case 120:
        return t * 4;
    case 240:
        return t * 2;
    case 192:
        // One old tick is two and a half new ones: 192 becomes 480, and 1 becomes 2 because the
        // half is dropped.
        return (t * 5) / 2; // the 32-bit product halved
    default:
        return t;
    }
}

// settings and body read on from the same position in r, so they have to run once each and in that
// order; body also needs the marker and the meter that settings leaves. The initial -100 stays
// when the file has no marker and lies above every marker test in body.
struct OldReader {
    Song& work;
    ByteReader r;
    SongInfo hold;
    int marker = -100;

    Msg settings();
    Msg body();
};

Msg OldReader::settings() {
    const int16_t first = int16_t(r.le16());
    // A positive first word is the tempo itself; zero or less is a marker with the tempo in the
    // next word. A file starting with -211 thus has its tempo at byte 2.
    if (first > 0)
        hold.tempo = uint16_t(first);
    else {
        marker = first;
        hold.tempo = r.le16();
    }
    hold.meter_beats = r.le16();
    hold.meter_unit = r.le16();
    if (r.failed()) return Msg::read_problem;
    // A zero meter has no bars; it would divide by zero in every conversion.
    if (hold.meter_beats > 32 || hold.meter_unit > 32 || hold.meter_beats == 0 ||
        hold.meter_unit == 0)
        return Msg::not_song_file;
    // Field by field: the settings block is packed, so no pointers into it.
    hold.leadin_beats = r.le16();
    hold.leadin_record = r.le16();
    hold.leadin_play = r.le16();
    hold.echo = r.le16();
    hold.overdub = r.le16();
    hold.auto_rewind = r.le16();
    hold.stop_enable = r.le16();
    hold.start_enable = r.le16();
    hold.start_time = r.le32();
    hold.stop_time = r.le32();
    hold.key = r.le16();
    hold.reserved118 = r.le16();
    hold.reserved120 = r.le16();
    hold.chase_controllers = r.le16();
    hold.zero_controllers = r.le16();
    r.skip(2);
    hold.metro_accent = r.le16();
    hold.metro_record = r.le16();
    hold.metro_play = r.le16();
    for (int i = 0; i < 16; ++i) hold.chan_filter[i] = r.le16();
    r.read(hold.unused38, sizeof hold.unused38);
    for (TrkInfo& ti : work.trkinfo) {
        const auto rec = r.take(kOldTrackRecord);
        if (r.failed()) return Msg::read_problem;
        read_old_track(ti, rec);
    }
    return r.failed() ? Msg::read_problem : Msg::none;
}

Msg OldReader::body() {
    uint16_t counts[kTracks];
    for (uint16_t& n : counts) {
        r.skip(4);
        n = r.le16();
        if (int16_t(n) > kOldMaxEvents || int16_t(n) < 0) return Msg::not_song_file;
    }
    r.skip(205);
    const uint16_t c = r.le16();
    std::vector<ConductorEvent> map;
    if (r.failed()) return Msg::read_problem;
    if (!convert_conductor(r, c, map)) return r.failed() ? Msg::read_problem : Msg::not_song_file;
    for (int t = 0; t < kTracks; ++t) {
        std::vector<Event> ev(counts[t]);
        for (Event& e : ev) {
            e.time = r.le32();
            e.status = r.u8();
            e.data1 = r.u8();
            e.data2 = r.u8();
            // Old system-exclusive events carry no chain: they become empty messages.
            if (e.status == SYSEX) e.data1 = e.data2 = 0;
        }
        if (r.failed()) return Msg::read_problem;
        // An empty track gets one default event, which then has to pass the same end test. Unlike
        // read_tracks, nothing is repaired here: a track without DATA_END at its end refuses the
        // file.
        if (ev.empty()) ev.push_back(Event{});
        if (ev.back().status != DATA_END) return Msg::read_problem;
        work.patinfo[t].events = std::move(ev);
    }
    const uint16_t m = r.le16();
    if (r.failed()) return Msg::read_problem;
    if (m > kMaxMeters) return Msg::not_song_file;
    r.skip(size_t(11) * m);
    std::vector<MeterEntry> meters(m);
    r.read(meters.data(), meters.size() * sizeof(MeterEntry));
    uint16_t bank[32];
    // All 32 lengths come first, then 32 blocks of 13 bytes plus the given length; they are passed
    // over only to reach the fields behind them.
    for (uint16_t& len : bank) len = r.le16();
    for (uint16_t len : bank) r.skip(13u + len);
    const uint16_t resolution = r.le16();
    // Lower markers add fields: -120 reads only the first, -211 also skips a byte, and -240 also
    // reads the offset, one 16-bit word for each byte kept.
    if (marker <= -120) r.read(hold.unused86, sizeof hold.unused86);
    if (marker <= -211) r.skip(1);
    if (marker <= -240)
        for (uint8_t& b : work.mtc_offset) b = uint8_t(r.le16());
    if (r.failed()) return Msg::read_problem;

    if (meters.empty()) meters.push_back(MeterEntry{1, hold.meter_beats, hold.meter_unit});
    if (!valid_meter_map(meters)) return Msg::not_song_file;
    std::copy(meters.begin(), meters.end(), work.metermap.entries.begin());
    work.metermap.count = uint16_t(meters.size());

    // The resolution is stored after the events and the conductor, so their times can be converted
    // only now.
    for (Track& t : work.patinfo)
        for (Event& e : t.events) e.time = convert_time(e.time, resolution);
    for (ConductorEvent& ce : map) ce.time = convert_time(ce.time, resolution);
    hold.resolution = kResolution;
    work.conductor.assign(map);
    return Msg::none;
}

} // namespace

static FileResult read_old(Song& song, std::span<const uint8_t> bytes) {
    Song work = fresh_song_like(song);
    OldReader reader{work, ByteReader(bytes), work.default_songinfo};
    if (const Msg m = reader.settings(); m != Msg::none) return failure(m);
    if (const Msg m = reader.body(); m != Msg::none) return failure(m);
    for (int t = 0; t < kTracks; ++t) {
        work.trkinfo[t].selected = t == 0;
        work.patinfo[t].current = 0;
        // As for the current format, so that a song saved from it reads back the same.
        if (work.trkinfo[t].links[0] == 0) work.trkinfo[t].links[0] = uint16_t(t + 1);
    }
    work.current_track = 0;
    work.song_position = 0;
    copy_into_songinfo(work, reader.hold);
    const MeterEntry& first = work.metermap.entries[0];
    // These have to follow body, whose assign replaces the whole map. A first meter of 6/8 puts 6
    // beats and 1920 / 8 = 240 ticks at time 0.
    work.conductor.insert(0, kBeats, first.beats);
    work.conductor.insert(0, kBeatTicks, uint16_t(1920 / first.unit));
    apply_song_settings(work);
    work.changed = false;
    song = std::move(work);
    FileResult ok;
    ok.ok = true;
    return ok;
}

FileResult read_old_song(Song& song, std::span<const uint8_t> bytes) {
    // read_song catches this as well; the catch here gives a direct caller the same result.
    try {
        return read_old(song, bytes);
    } catch (const std::bad_alloc&) {
        return failure(Msg::out_of_memory);
    }
}

} // namespace virella
