/*
 * Keeps the bookmarks in a fixed array of which the first bookmark_count entries are in use.
 * Adding sorts the list and opens a gap at the right place, removing closes the gap, and replacing
 * is a removal followed by an addition.
 */
#include "song_editor/bookmarks.h"

#include "editing/regions.h"

#include <algorithm>
#include <cstring>

namespace virella::song_editor {

namespace {
bool earlier(const Bookmark& a, const Bookmark& b) {
    return a.time < b.time;
}
Bookmark* begin_of(Song& s) {
    return s.bookmarks.data();
}
Bookmark* end_of(Song& s) {
    return s.bookmarks.data() + s.bookmark_count;
}
} // namespace

std::string bookmark_name(const Bookmark& b) {
    // The length is bounded by the array, so a name without a terminating zero is read no further
    // than its end.
    return std::string(b.name, strnlen(b.name, sizeof b.name));
}

Bookmark make_bookmark(std::string_view name, uint32_t time) {
    Bookmark b;
    std::memcpy(b.name, name.data(), std::min<size_t>(name.size(), kNameLength));
    b.time = time;
    return b;
}

bool add_bookmark(Song& song, const Bookmark& b, int* at) {
    if (song.bookmark_count >= kMaxBookmarks) return false;
    std::stable_sort(begin_of(song), end_of(song), earlier);
    // upper_bound finds the first later entry: adding time 20 to 10, 20, 20, 30 gives index 3.
    Bookmark* place = std::upper_bound(begin_of(song), end_of(song), b, earlier);
    // Moves from the back so that no entry is overwritten before it is copied; the count check
    // above guarantees the free slot.
    std::move_backward(place, end_of(song), end_of(song) + 1);
    *place = b;
    place->name[kNameLength] = 0;
    ++song.bookmark_count;
    if (at) *at = int(place - begin_of(song));
    return true;
}

bool remove_bookmark(Song& song, int index) {
    if (index < 0 || index >= song.bookmark_count) return false;
    std::move(begin_of(song) + index + 1, end_of(song), begin_of(song) + index);
    --song.bookmark_count;
    song.bookmarks[song.bookmark_count] = Bookmark{};
    return true;
}

// The removal frees a slot, so the addition cannot fail for lack of room. b must not refer into
// the song's own list, whose entries shift before b is read.
bool replace_bookmark(Song& song, int index, const Bookmark& b, int* at) {
    if (!remove_bookmark(song, index)) return false;
    return add_bookmark(song, b, at);
}

int bookmark_in(const Song& song, uint32_t from, uint32_t to) {
    for (int i = 0; i < song.bookmark_count; ++i) {
        const uint32_t t = song.bookmarks[size_t(i)].time;
        if (t >= from && t < to) return i;
    }
    return -1;
}

std::string bookmark_line(const Song& song, const Bookmark& b) {
    return editing::region_time_text(song.metermap, song.songinfo.resolution, b.time) + "\t" +
           bookmark_name(b);
}

} // namespace virella::song_editor
