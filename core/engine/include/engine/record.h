// Recording: the buffer a take is gathered in while the clock runs (the input drain and the
// faders append to it), the tempo changes made during the take, and what becomes of the take
// when the clock stops (kept as a replacement, an overdub, a punch between two points, or
// spread over tracks by channel). Runs on the program's one thread, like the engine.
#pragma once
#include "model/song.h"

#include <layouts/conductor.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace virella {

class Engine;

inline constexpr int kRecordSlots = 64;
inline constexpr int kMaxTempoRecord = 1000;

#pragma pack(push, 1)
// One block of the recording buffer: 64 event slots, the slots used, the next block's handle.
struct RecordBlock {
    Event entries[kRecordSlots]; // the event slots
    uint16_t count;
    uint16_t next; // 0 at the end
};
#pragma pack(pop)
static_assert(sizeof(RecordBlock) == 516);
static_assert(offsetof(RecordBlock, count) == 512 && offsetof(RecordBlock, next) == 514);

enum class RecordMsg : uint16_t {
    none = 0,
    too_many_events = 15,
    one_track = 22,
    out_of_memory = 72,
    too_many_hanging = 86,
    notes_truncated = 87,
};
std::string_view record_message_text(RecordMsg msg);

// What recording asks of the program around it.
class RecordHost {
  public:
    virtual ~RecordHost() = default;
    // "Save recording?" (Yes/No); true keeps the take.
    virtual bool ask_save_recording() = 0;
    virtual void show_message(RecordMsg) {}
    // After a take: the track sheet, song editor, tempo map, time and note views redraw.
    virtual void redraw_after_take() {}
    // A kept take is about to change the song: the undo snapshot "Record" of the tracks it
    // will write (the record track, or with Multi Track Record the tracks it spreads over).
    virtual void snapshot(const char* /*label*/, const std::vector<int>& /*tracks*/) {}
};

// The chain of record blocks. At most max_blocks exist (memory); one slot is always kept for
// the end marker, so nothing is ever written past a block.
class RecordBuffer {
  public:
    explicit RecordBuffer(uint32_t max_blocks = kMaxEvents / kRecordSlots + 1)
        : max_blocks_(max_blocks) {}
    bool begin(); // the first block; false when it cannot be had
    // Adds one event; false (the event is dropped) when the buffer is full.
    bool append(const Event& e);
    // The end marker, into the slot kept for it.
    void close(uint32_t time);
    bool active() const { return !blocks_.empty(); }
    uint32_t count() const; // events in all blocks
    const RecordBlock& block(uint16_t handle) const { return *blocks_[handle - 1]; }
    uint16_t first() const { return blocks_.empty() ? 0 : 1; }
    // The events of every block in chain order.
    std::vector<Event> events() const;
    void clear() { blocks_.clear(); }

  private:
    bool full() const;
    uint32_t max_blocks_;
    std::vector<std::unique_ptr<RecordBlock>> blocks_;
};

struct TakeOptions {
    bool multi_track = false; // spread the take by channel from the record track on
};

// The steps of keeping a take, on plain arrays: tested one by one and used by Recorder.
namespace take {
// Puts the end marker where it belongs: the array is cut after its first DATA_END, or one is
// appended at the last event's time.
void place_end(std::vector<Event>& events);
struct Repair {
    int added = 0;      // note-offs written
    bool limit = false; // more notes were open than may be closed (100)
};
// Closes the notes still open at the take's end with silent note-ons at the last tick of the
// bar holding the last event, at most 100, and puts DATA_END on the bar line after it. Events
// out of time order are sorted (stably) rather than cut away.
Repair repair_hanging_notes(std::vector<Event>& events, const Song& song);
// Every event of both in time order, a recorded event before a track event of the same
// time, one end marker: the later one.
std::vector<Event> plain_merge(std::span<const Event> track, std::span<const Event> take);
// Between a and b (inclusive) the take replaces the track; outside them the track stays. A
// dropped note-on takes its note-off with it; note-offs are otherwise kept on both sides.
std::vector<Event> punch_merge(std::span<const Event> track, std::span<const Event> take,
                               uint32_t a, uint32_t b);
} // namespace take

// One take from start to finish, with its tempo recording.
class Recorder {
  public:
    Recorder(Song& song, RecordHost& host) : song_(song), host_(host) {}

    // The record key: message 22 for more than one selected track, 72 without memory; then
    // the record track is the current one, pending input is skipped and the run starts.
    // Nothing happens when the manager is closed or its clock runs.
    RecordMsg start(Engine& engine);
    // Tempo recording for this take, when the song asks for it and owns the conductor.
    bool prepare_tempo();
    void record_tempo(uint32_t time, uint16_t tempo);
    bool tempo_recording() const { return tempo_active_; }

    // Adds an event while a take runs (the faders, the input drain); nothing otherwise.
    void append(const Event& e);
    // One message of the input ring while a take runs: kept when its channel passes the
    // filter; 0xF0 starts exclusive data that data_byte() gathers, 0xF7 ends it.
    void input_message(uint8_t status, uint32_t time, uint8_t d1, uint8_t d2);
    void input_data_byte(uint8_t byte);

    // The clock stopped: ask, then keep or discard. Nothing while paused or with no take.
    void finish(bool manager_open, bool paused);

    bool multi_track_record = false; // Options > Multi Track Record, program-wide
    int record_track() const { return record_track_; }
    const RecordBuffer& buffer() const { return buffer_; }
    // Memory for the take's blocks: tests make it small.
    void set_max_blocks(uint32_t blocks) { buffer_ = RecordBuffer(blocks); }

  private:
    void keep();
    void discard();
    void end_take();
    void release_chains(std::span<const Event> events);
    void keep_on_track(std::vector<Event>& events);
    void finish_tempo(bool keep);
    void end_sysex();
    void reposition();

    Song& song_;
    RecordHost& host_;
    Engine* engine_ = nullptr;
    RecordBuffer buffer_;
    int record_track_ = -1;
    bool in_sysex_ = false;
    uint32_t sysex_time_ = 0;
    std::unique_ptr<SysexTable::Builder> sysex_;
    bool tempo_active_ = false;
    std::vector<ConductorEvent> tempos_;
};

} // namespace virella
