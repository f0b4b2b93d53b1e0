// The Links dialog's list: track numbers ended by a "0" line, with the insert and delete rules
// and the check made on OK.
#pragma once
#include "model/tables.h"

#include <cstdint>
#include <vector>

namespace virella {

class LinksList {
  public:
    // From a track's link slots: the entries up to the first 0, then the "0" line.
    static LinksList from(const TrkInfo& t);
    const std::vector<int>& lines() const { return lines_; }
    // Inserts number (1..64) before line at (past the end: before the "0" line); false when the
    // list is full (64 lines) or the number is outside 1..64.
    bool insert(int at, int number);
    // Removes a line; false for the "0" line or a line outside the list.
    bool remove(int at);
    // OK's check: a list whose first line is "0" is refused.
    bool first_is_zero() const { return lines_.front() == 0; }
    // Writes the lines into the slots; the final 0 ends the list.
    void store(TrkInfo& t) const;

  private:
    std::vector<int> lines_{0};
};

} // namespace virella
