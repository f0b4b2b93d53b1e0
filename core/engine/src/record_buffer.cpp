// The recording buffer's chain of blocks.
#include "engine/record.h"

#include <algorithm>
#include <new>

namespace virella {

std::string_view record_message_text(RecordMsg msg) {
    switch (msg) {
    case RecordMsg::none:
        return "";
    case RecordMsg::too_many_events:
        return "Too many events.";
    case RecordMsg::one_track:
        return "Only one track can be selected.";
    case RecordMsg::out_of_memory:
        return "Out of Memory";
    case RecordMsg::too_many_hanging:
        return "Too many notes without note offs have been received. This track will have "
               "hanging notes.";
    case RecordMsg::notes_truncated:
        return "Recording stopped with unfinished notes. These notes have been truncated at the "
               "end of the track.";
    }
    return "";
}

namespace {

// Yields a null pointer instead of throwing when memory runs out, so callers can refuse the event
// and keep the take so far.
std::unique_ptr<RecordBlock> new_block() {
    auto* b = new (std::nothrow) RecordBlock{};
    return std::unique_ptr<RecordBlock>(b);
}

} // namespace

// The old chain goes first, so even a failed begin leaves the buffer empty.
bool RecordBuffer::begin() {
    blocks_.clear();
    if (max_blocks_ == 0) return false;
    auto b = new_block();
    if (!b) return false;
    blocks_.push_back(std::move(b));
    return true;
}

uint32_t RecordBuffer::count() const {
    if (blocks_.empty()) return 0;
    // Relies on every block but the last being full: with three blocks, two times kRecordSlots
    // plus the last one's count.
    return uint32_t(blocks_.size() - 1) * kRecordSlots + blocks_.back()->count;
}

// Full when only the slot for the end marker is left, within memory or a track's limit.
bool RecordBuffer::full() const {
    // Widened to 64 bits so that the product cannot wrap before the track limit is applied. With a
    // capacity of 1000, append stops at 999 events and close takes the last slot.
    const uint64_t capacity = std::min<uint64_t>(uint64_t(max_blocks_) * kRecordSlots, kMaxEvents);
    return count() + 1 >= capacity;
}

bool RecordBuffer::append(const Event& e) {
    if (blocks_.empty() || full()) return false;
    if (blocks_.back()->count == kRecordSlots) {
        auto b = new_block();
        if (!b) return false;
        // Handles count from 1, as 0 ends the chain: with one block present, the new one gets
        // handle 2. The link is set only after the allocation succeeded, so it never names a block
        // that does not exist.
        blocks_.back()->next = uint16_t(blocks_.size() + 1);
        blocks_.push_back(std::move(b));
    }
    RecordBlock& b = *blocks_.back();
    b.entries[b.count++] = e;
    return true;
}

// Does not ask full(), since the slot append held back is meant for this marker; a new block
// needed here still fits within max_blocks_.
void RecordBuffer::close(uint32_t time) {
    if (blocks_.empty()) return;
    if (blocks_.back()->count == kRecordSlots) {
        auto b = new_block();
        if (!b) return; // the take then ends at its last event (the keep step adds the end)
        blocks_.back()->next = uint16_t(blocks_.size() + 1);
        blocks_.push_back(std::move(b));
    }
    RecordBlock& b = *blocks_.back();
    b.entries[b.count++] = Event{DATA_END, time, 0, 0, 0};
}

std::vector<Event> RecordBuffer::events() const {
    std::vector<Event> out;
    out.reserve(count());
    // Follows the handles from block to block, giving the events in the order they were appended,
    // with the end marker last once close has stored it.
    for (uint16_t h = first(); h != 0; h = block(h).next) {
        const RecordBlock& b = block(h);
        out.insert(out.end(), b.entries, b.entries + b.count);
    }
    return out;
}

} // namespace virella
