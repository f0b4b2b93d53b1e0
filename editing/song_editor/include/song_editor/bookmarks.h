// The song's bookmarks as the Edit Book Marks dialog keeps them: at most 100 named positions,
// in order of time (an added or edited one goes to its place, after those of the same time).
#pragma once
#include "model/song.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace virella::song_editor {

inline constexpr int kNameLength = 20;

std::string bookmark_name(const Bookmark& b);
Bookmark make_bookmark(std::string_view name, uint32_t time);

// Inserts in time order; false (nothing changed) with 100 bookmarks. A list in another order,
// as an older file may hold it, is put in time order first. `at` receives the new index.
bool add_bookmark(Song& song, const Bookmark& b, int* at = nullptr);
// Removes bookmark i; false when there is none.
bool remove_bookmark(Song& song, int index);
// Replaces bookmark i by b at b's place in time order; false when there is none.
bool replace_bookmark(Song& song, int index, const Bookmark& b, int* at = nullptr);
// The first bookmark in list order whose time lies in [from, to); -1 when none does.
int bookmark_in(const Song& song, uint32_t from, uint32_t to);

// A list line: the time as "%3u:%02d:%03d" (bar, beat, tick; "888:88:888" from bar 1000 on), a
// tab, the name.
std::string bookmark_line(const Song& song, const Bookmark& b);

} // namespace virella::song_editor
