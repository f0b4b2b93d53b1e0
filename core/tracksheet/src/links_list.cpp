/*
 * Edits a track's links as lines that end in a 0 line. That 0 marks the end of the links when they
 * are read and cannot be removed, so at most 63 numbers fit in the 64 slots.
 */
#include "tracksheet/links_list.h"

#include <algorithm>
#include <cstring>

namespace virella {

LinksList LinksList::from(const TrkInfo& t) {
    LinksList l;
    l.lines_.clear();
    for (int i = 0; i < 63 && t.links[i] != 0; ++i) l.lines_.push_back(t.links[i]);
    l.lines_.push_back(0);
    return l;
}

bool LinksList::insert(int at, int number) {
    if (lines_.size() >= 64 || number < 1 || number > 64) return false;
    // Past the end (or no line chosen) the number goes before the final "0", where it counts.
    at = std::clamp(at, 0, int(lines_.size()) - 1);
    lines_.insert(lines_.begin() + at, number);
    return true;
}

bool LinksList::remove(int at) {
    if (at < 0 || at >= int(lines_.size()) - 1) return false;
    lines_.erase(lines_.begin() + at);
    return true;
}

void LinksList::store(TrkInfo& t) const {
    uint16_t slots[64] = {};
    // Slots after the last line stay 0, which wipes longer links stored before.
    for (size_t i = 0; i < lines_.size() && i < 64; ++i) slots[i] = uint16_t(lines_[i]);
    std::memcpy(t.links, slots, sizeof slots);
}

} // namespace virella
