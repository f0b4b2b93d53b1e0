// The optional views: their types, kind words, titles, window classes and the commands that
// create them, and the view table of at most 50 open views.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace virella {

inline constexpr uint16_t kKindTime = 0x100; // drawn against song time
inline constexpr uint16_t kKindNote = 0x200; // a note view

struct ViewKindInfo {
    int type;
    uint16_t kind;
    std::string_view title;      // title on creation
    std::string_view class_name; // the window class, the view's object name
    uint16_t command;
};

// Type 1..8; null for any other.
const ViewKindInfo* view_kind_by_type(int type);
const ViewKindInfo* view_kind_by_command(uint16_t command);

// The permanent views, in creation order.
struct PermanentView {
    std::string_view title, class_name;
};
inline constexpr std::array<PermanentView, 3> kPermanentViews = {
    {{"Track Sheet", "TrkSheet"}, {"Song Editor", "SongEdit"}, {"Tempo Map", "Tempo"}}};

inline constexpr int kMaxViews = 50;

// Entries {handle, kind}; a free entry has handle 0. The handle is whatever the frame uses to
// find the window again.
class ViewTable {
  public:
    struct Entry {
        uintptr_t handle = 0;
        uint16_t kind = 0;
    };
    // The entry's index, or -1 when all 50 are in use.
    int add(uintptr_t handle, uint16_t kind);
    void remove(uintptr_t handle);
    int used() const;
    // The index of the view's entry, -1 when it has none (a permanent view).
    int index_of(uintptr_t handle) const;
    const std::array<Entry, kMaxViews>& entries() const { return entries_; }

  private:
    std::array<Entry, kMaxViews> entries_{};
};

struct Song;
// The track a new view shows: the current track when at most one track is selected, else
// track 0.
int track_for_new_view(const Song& song);

} // namespace virella
