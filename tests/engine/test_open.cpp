// Opening the manager: each step's failure shows its message once and undoes what was done;
// with the manager closed every playback and immediate operation does nothing.
#include "support.h"

namespace virella::test {
namespace {

// Makes one step of opening the manager fail at a time, then checks that the right message is
// shown and that no client stays open. A case sets its failure on the link before the open: the
// two failure numbers count allocations and locks from 0, with -1 for none, and clients_before
// fills the manager's table in advance. The same test then uses the engine with the manager
// closed. The last test covers the open that succeeds, and checks that the song's tempo map
// survives the close.
struct OpenCase {
    const char* name;
    bool fail_load;
    int fail_allocation, fail_lock, clients_before;
    EngineMsg expected;
};

class OpenFailure : public EngineTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenFailure, ShowsTheStepsMessageAndLeavesNothingOpen) {
    const OpenCase& c = GetParam();
    link_->fail_load = c.fail_load;
    link_->fail_allocation = c.fail_allocation;
    link_->fail_lock = c.fail_lock;
    // Other programs' clients fill the manager's table.
    std::vector<std::unique_ptr<uint64_t[]>> rings;
    // The vector keeps the rings alive to the end of the test, because these clients stay open.
    // Each block is 512 bytes, room for the ring's header and its 256 bytes of data.
    for (int i = 0; i < c.clients_before; ++i) {
        rings.push_back(std::make_unique<uint64_t[]>(64));
        auto* ring = reinterpret_cast<RINGBUF*>(rings.back().get());
        ring->size = 256;
        ASSERT_GE(link_->manager().OPENMIDI(9, uint16_t(100 + i), CF_IMMEDIATE, nullptr, ring), 32);
    }
    set_track(0, track_of({ev(0x90, 0, 60, 1)}, 480));
    // With a channel and a patch set, the track has a program to send, so the refusal below comes
    // from the closed manager.
    song_.trkinfo[0].channel = 1, song_.trkinfo[0].patch = 3;

    EXPECT_EQ(engine_->open_manager(), c.expected);
    EXPECT_EQ(view_.messages, std::vector<EngineMsg>{c.expected});
    EXPECT_FALSE(engine_->manager_open());
    // With 15 clients before, the sequencer's client takes the last slot and the immediate one
    // fails; the first must be closed again to get back to 15.
    EXPECT_EQ(link_->INFOMIDI(MS_CLIENTCOUNT), c.clients_before) << "a client was left open";
    EXPECT_EQ(std::string(engine_message_text(c.expected)).empty(), false);

    // The rest of the program runs without the manager.
    engine_->set_ready(true);
    EXPECT_FALSE(engine_->start_playback());
    EXPECT_FALSE(engine_->send_program(0));
    engine_->play();
    engine_->rewind();
    engine_->preview_note(ev(0x90, 0, 60, 1), 0);
    engine_->handle_notice(ManagerNotice{1, PXM_TIME, 0, 100});
    engine_->fill();
    // A fresh song gives the count to expect, since nothing was added to this one's map.
    EXPECT_EQ(song_.conductor.count(), Song().conductor.count()) << "the song keeps its map";
    EXPECT_EQ(view_.messages.size(), 1u) << "shown once";
}

// Allocations run in the order sequencer in, sequencer out, immediate in, immediate out, tempo
// buffer, and the lock numbers follow the same order. A step added to the open in between shifts
// the numbers after it. The names become test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Engine, OpenFailure,
    ::testing::Values(OpenCase{"LibraryDoesNotLoad", true, -1, -1, 0, EngineMsg::open_library},
                      OpenCase{"SequencerInRing", false, 0, -1, 0, EngineMsg::alloc_in},
                      OpenCase{"SequencerOutRing", false, 1, -1, 0, EngineMsg::alloc_out},
                      OpenCase{"LockSequencerIn", false, -1, 0, 0, EngineMsg::lock_in},
                      OpenCase{"LockSequencerOut", false, -1, 1, 0, EngineMsg::lock_out},
                      OpenCase{"ImmediateInRing", false, 2, -1, 0, EngineMsg::alloc_in},
                      OpenCase{"ImmediateOutRing", false, 3, -1, 0, EngineMsg::alloc_out},
                      OpenCase{"LockImmediateOut", false, -1, 3, 0, EngineMsg::lock_out},
                      OpenCase{"TempoBuffer", false, 4, -1, 0, EngineMsg::alloc_tempo},
                      OpenCase{"LockTempoBuffer", false, -1, 4, 0, EngineMsg::lock_tempo},
                      OpenCase{"NoClientSlotLeft", false, -1, -1, 16, EngineMsg::setup_port},
                      OpenCase{"NoSlotForTheImmediateClient", false, -1, -1, 15,
                               EngineMsg::setup_port}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, OpenAndCloseLeaveTheSongsMapInPlace) {
    open();
    // This entry is added while the manager holds the map, so it must be carried back at the
    // close.
    ASSERT_TRUE(song_.conductor.insert(960, kTempo, 90));
    // A copy, because the close moves the song's map to other storage.
    const std::vector<ConductorEvent> entries(song_.conductor.entries().begin(),
                                              song_.conductor.entries().end());
    EXPECT_EQ(link_->INFOMIDI(MS_CLIENTCOUNT), 2);
    EXPECT_EQ(engine_->sequencer_out()->size, 0x4000);
    EXPECT_EQ(engine_->sequencer_in()->size, 800);
    // Song and manager share one buffer, so an edit of the conductor reaches the manager without
    // being sent.
    EXPECT_EQ(reinterpret_cast<RINGBUF*>(song_.conductor.buffer()), link_->manager().tempo_map());
    EXPECT_EQ(song_.conductor.buffer()->header.size, 63700);
    engine_->close_manager();
    EXPECT_FALSE(engine_->manager_open());
    EXPECT_EQ(link_->manager().tempo_map(), nullptr);
    // The counts must agree before the loop indexes the song's map by the copy's length.
    ASSERT_EQ(song_.conductor.count(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(song_.conductor[i].kind, entries[i].kind);
        EXPECT_EQ(song_.conductor[i].time, entries[i].time);
        EXPECT_EQ(song_.conductor[i].value, entries[i].value);
    }
}

} // namespace
} // namespace virella::test
