// The song file, current format: "WV", version, songinfo, trkinfo, patinfo, each track's
// events with its system-exclusive data, conductor, meter map, bookmarks, database name and,
// from version 105, the time-code offset.
#include "files/songfile.h"
#include "byte_reader.h"
#include "files/file_io.h"
#include "model/conductor_ops.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace virella {

namespace {

// A damaged track whose last event is not DATA_END ends at its first data byte where a status
// belongs, or at its last event.
void repair_track(Song& song, std::vector<Event>& ev) {
    // A track that already ends in DATA_END is kept as it is, without looking at the events before
    // it. The list must not be empty, which read_tracks ensures by refusing a count of 0.
    if (ev.back().status == DATA_END) return;
    size_t keep = ev.size();
    for (size_t i = 0; i < ev.size(); ++i)
        if (ev[i].status < 0x80) {
            keep = i + 1;
            break;
        }
    // Starts at keep - 1 because that event is about to become DATA_END and would lose its handle.
    // With five events and a data byte at index 2, keep is 3: indexes 2 to 4 release their
    // system-exclusive data, two events are dropped and index 2 becomes the end.
    for (size_t i = keep - 1; i < ev.size(); ++i)
        if (ev[i].status == SYSEX) song.sysex.release(sysex_handle(ev[i]));
    ev.resize(keep);
    ev.back().status = DATA_END;
}

Msg read_tracks(Song& song, ByteReader& r, const uint32_t (&counts)[kTracks]) {
    for (int t = 0; t < kTracks; ++t) {
        const uint32_t n = counts[t];
        // The count is checked against the bytes left before the vector is sized, so a damaged
        // count cannot ask for more events than the file holds.
        if (n == 0 || n > kMaxEvents || size_t(n) * sizeof(Event) > r.remaining())
            return Msg::not_song_file;
        std::vector<Event> ev(n);
        r.read(ev.data(), size_t(n) * sizeof(Event));
        for (Event& e : ev) {
            if (e.status != SYSEX) continue;
            // The data blocks follow the track's whole event array, one per SYSEX event in event
            // order: a 32-bit length, then the bytes. The handle that came with the event is
            // replaced by that of the new message.
            const uint32_t len = r.le32();
            const std::span<const uint8_t> data = r.take(len);
            if (r.failed()) return Msg::not_song_file;
            bool ok = false;
            set_sysex_handle(e, song.sysex.create(data, ok));
            if (!ok) return Msg::out_of_memory;
        }
        // Repair waits until the blocks of all the track's SYSEX events are read, dropped ones
        // included; otherwise the next track would start at the wrong byte.
        repair_track(song, ev);
        song.patinfo[t].events = std::move(ev);
    }
    return Msg::none;
}

Msg read_tables(Song& song, ByteReader& r) {
    const uint16_t c = r.le16();
    if (c == 0 || c > kMaxConductor) return Msg::not_song_file;
    std::vector<ConductorEvent> map(c);
    r.read(map.data(), map.size() * sizeof(ConductorEvent));
    if (r.failed() || !song.conductor.assign(map)) return Msg::not_song_file;

    const uint16_t m = r.le16();
    // The entries are read straight into a fixed array, so the count has to be bounded first. The
    // bookmarks below follow the same rule, except that there may be none.
    if (m == 0 || m > kMaxMeters) return Msg::not_song_file;
    r.read(song.metermap.entries.data(), m * sizeof(MeterEntry));
    song.metermap.count = m;
    if (r.failed() || !valid_meter_map(song.metermap.used())) return Msg::not_song_file;

    const uint16_t b = r.le16();
    if (b > kMaxBookmarks) return Msg::not_song_file;
    r.read(song.bookmarks.data(), b * sizeof(Bookmark));
    song.bookmark_count = b;
    for (Bookmark& bm : song.bookmarks) bm.name[sizeof bm.name - 1] = 0;
    return r.failed() ? Msg::not_song_file : Msg::none;
}

// Everything is read into work, and song is assigned only at the end, so a refused file leaves the
// open song as it was. The two bytes skipped are the magic that read_song has checked.
FileResult read_current(Song& song, std::span<const uint8_t> bytes) {
    Song work = fresh_song_like(song);
    ByteReader r(bytes.subspan(2));
    const int16_t version = int16_t(r.le16());
    SongInfo hold;
    r.read(&hold, sizeof hold);
    r.read(work.trkinfo.data(), sizeof(TrkInfo) * kTracks);
    uint32_t counts[kTracks];
    for (uint32_t& n : counts) {
        r.skip(4);
        n = r.le32();
    }
    if (r.failed()) return failure(Msg::not_song_file);
    // Must come before read_tracks, which creates the messages whose handles the events keep.
    work.sysex.clear();
    if (const Msg m = read_tracks(work, r, counts); m != Msg::none) return failure(m);
    if (const Msg m = read_tables(work, r); m != Msg::none) return failure(m);
    // A short database name is taken as read.
    work.instrument_db.fill(0);
    // A version 104 file with five bytes left gives a five-byte name padded with zeros. From 105
    // the same ending fails, because the four offset bytes are then missing.
    const size_t name = std::min<size_t>(kDbNameSize, r.remaining());
    r.read(work.instrument_db.data(), name);
    work.instrument_db[kDbNameSize - 1] = 0;
    if (version >= 105) {
        r.read(work.mtc_offset.data(), 4);
        if (r.failed()) return failure(Msg::not_song_file);
    }
    for (int t = 0; t < kTracks; ++t) {
        work.patinfo[t].current = 0;
        if (work.trkinfo[t].links[0] == 0) work.trkinfo[t].links[0] = uint16_t(t + 1);
    }
    work.current_track = 0;
    work.song_position = 0;
    copy_into_songinfo(work, hold);
    // The song meter becomes the first meter-map entry; a zero resolution has no ticks.
    if (work.songinfo.resolution == 0 || !valid_meter(hold.meter_beats, hold.meter_unit))
        return failure(Msg::not_song_file);
    apply_song_settings(work);
    work.changed = false;
    song = std::move(work);
    FileResult ok;
    ok.ok = true;
    return ok;
}

} // namespace

FileResult read_song(Song& song, std::span<const uint8_t> bytes) {
    if (bytes.size() < 2) return failure(Msg::not_song_file);
    try {
        // The old format has no magic, so whatever does not start with these letters goes to its
        // reader. Read as an old first word they would be 0x5657, a tempo of 22103.
        if (bytes[0] != 'W' || bytes[1] != 'V') return read_old_song(song, bytes);
        return read_current(song, bytes);
    } catch (const std::bad_alloc&) {
        return failure(Msg::out_of_memory);
    }
}

FileResult read_song_file(Song& song, const std::string& path) {
    std::vector<uint8_t> bytes;
    const int err = read_whole_file(path, bytes, kMaxSongFileBytes);
    if (err == EFBIG) return failure(Msg::not_song_file);
    if (err == ENOMEM) return failure(Msg::out_of_memory);
    if (err != 0) {
        FileResult r;
        r.add(Msg::file_error, file_error_text(err, path));
        return r;
    }
    return read_song(song, bytes);
}

std::vector<uint8_t> write_song(const Song& song) {
    std::vector<uint8_t> out;
    size_t events = 0;
    for (const Track& t : song.patinfo) events += t.events.size();
    out.reserve(13000 + events * sizeof(Event) + 7 * song.conductor.count() + 3000);
    out.push_back('W');
    out.push_back('V');
    put_le16(out, uint16_t(kSongFileVersion));
    put_raw(out, song.songinfo);
    for (const TrkInfo& ti : song.trkinfo) put_raw(out, ti);
    for (const Track& t : song.patinfo) {
        put_le32(out, 0);
        // read_tracks takes exactly this many events, so the count has to agree with the array
        // written below.
        put_le32(out, t.num_events());
    }
    std::vector<uint8_t> chain;
    for (const Track& t : song.patinfo) {
        const auto* b = reinterpret_cast<const uint8_t*>(t.events.data());
        out.insert(out.end(), b, b + t.events.size() * sizeof(Event));
        for (const Event& e : t.events) {
            if (e.status != SYSEX) continue;
            chain.clear();
            song.sysex.append_to(sysex_handle(e), chain);
            put_le32(out, uint32_t(chain.size()));
            out.insert(out.end(), chain.begin(), chain.end());
        }
    }
    put_le16(out, song.conductor.count());
    for (const ConductorEvent& c : song.conductor.entries()) put_raw(out, c);
    put_le16(out, song.metermap.count);
    for (const MeterEntry& m : song.metermap.used()) put_raw(out, m);
    put_le16(out, song.bookmark_count);
    for (int i = 0; i < song.bookmark_count; ++i) put_raw(out, song.bookmarks[i]);
    out.insert(out.end(), song.instrument_db.begin(), song.instrument_db.end());
    // Written whatever the version constant says, while the reader expects it only from 105 on;
    // the constant must not fall below that.
    out.insert(out.end(), song.mtc_offset.begin(), song.mtc_offset.end());
    return out;
}

FileResult write_song_file(const Song& song, const std::string& path) {
    try {
        // The whole image is built before the file is touched, so running out of memory while
        // building it leaves the old file alone.
        const std::vector<uint8_t> bytes = write_song(song);
        if (const int err = write_file_replacing(path, bytes); err != 0) {
            FileResult r;
            r.add(Msg::write_problem);
            r.add(Msg::file_error, file_error_text(err, path));
            return r;
        }
        FileResult r;
        r.ok = true;
        return r;
    } catch (const std::bad_alloc&) {
        return failure(Msg::out_of_memory);
    }
}

} // namespace virella
