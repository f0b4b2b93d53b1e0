/*
 * Describes the optional views in a fixed table and tracks the open ones in slots. A view's kind
 * word is copied into its slot, so the frame can choose whom to notify without asking the view.
 */
#include "view_kinds.h"

#include "model/song.h"

namespace virella {

namespace {
// Rows must stay in type order, because view_kind_by_type indexes with type - 1. The kind's low
// byte repeats the type: 0x306 is kKindTime, kKindNote and 6.
constexpr ViewKindInfo kKinds[] = {
    {1, 0x101, "Pitch Bend:1", "PitchBend", 1114},
    {2, 0x102, "After Touch:1", "AfterTouch", 1113},
    {3, 0x103, "Controllers:1", "Controller", 1115},
    {4, 0x304, "Velocity:1", "Velocity", 1112},
    {5, 0x305, "Event List:1", "EvList", 1111},
    {6, 0x306, "Note Editor:1", "NoteEdit", 1110},
    {7, 0x007, "Faders", "Faders", 1116},
    {8, 0x308, "Staff:1", "Staff", 1117},
};
} // namespace

const ViewKindInfo* view_kind_by_type(int type) {
    return type >= 1 && type <= 8 ? &kKinds[type - 1] : nullptr;
}

const ViewKindInfo* view_kind_by_command(uint16_t command) {
    for (const ViewKindInfo& k : kKinds)
        if (k.command == command) return &k;
    return nullptr;
}

int ViewTable::add(uintptr_t handle, uint16_t kind) {
    // The lowest free slot is taken and entries never shift, so an index holds while its view is
    // open.
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].handle == 0) {
            entries_[i] = {handle, kind};
            return int(i);
        }
    return -1;
}

void ViewTable::remove(uintptr_t handle) {
    // A handle already removed matches nothing, so Frame::close_all and the destroyed signal can
    // both remove the same view.
    for (Entry& e : entries_)
        if (e.handle == handle) e = {};
}

int ViewTable::index_of(uintptr_t handle) const {
    // Without the handle test, 0 would match the first free entry.
    for (size_t i = 0; handle && i < entries_.size(); ++i)
        if (entries_[i].handle == handle) return int(i);
    return -1;
}

int track_for_new_view(const Song& song) {
    int selected = 0;
    for (const TrkInfo& t : song.trkinfo) selected += t.selected != 0;
    const int current = song.current_track;
    // With two tracks selected the result is 0, whatever the current track; a current track out of
    // range also gives 0.
    return selected <= 1 && current >= 0 && current < kTracks ? current : 0;
}

int ViewTable::used() const {
    int n = 0;
    for (const Entry& e : entries_) n += e.handle != 0;
    return n;
}

} // namespace virella
