// The editor's copy of a message and the change an OK makes to the song, without Qt.
#include "sysex/sysex_data.h"
#include "sysex/sysex_event.h"

#include <gtest/gtest.h>

namespace virella::sysex {
namespace {

using Blocks = std::vector<std::vector<uint8_t>>;

// Exercises the editable copy of a message first, then its way back into a song. The copy is a
// list of blocks addressed by one running offset; it can be changed, cut, loaded from a table's
// chain and stored as a new one. The later tests replace the exclusive of a small track and check
// event order, end time and the table's block count, so that neither a success nor a refusal
// leaves a chain behind.
std::vector<uint8_t> filled(size_t n, uint8_t v) {
    return std::vector<uint8_t>(n, v);
}

// An offset below the length overwrites, one at the length appends, and one beyond it pads with
// zeros first: {1} with 5 at offset 4 gets zeros at 1 to 3 and a length of 5.
TEST(SysexData, SetOverwritesOrGrowsFillingTheLastBlockFirst) {
    const struct {
        const char* what;
        Blocks before;
        uint32_t offset;
        uint8_t value;
        Blocks after;
    } cases[] = {
        {"overwrite", {{1, 2, 3}}, 1, 0x7f, {{1, 0x7f, 3}}},
        {"overwrite in a later short block", {{1, 2}, {3, 4}}, 3, 9, {{1, 2}, {3, 9}}},
        {"just past the end lengthens by one", {{1, 2, 3}}, 3, 4, {{1, 2, 3, 4}}},
        {"into empty data", {}, 0, 0x41, {{0x41}}},
        {"further on fills zeros between", {{1}}, 4, 5, {{1, 0, 0, 0, 5}}},
        {"a full block gets a new one after it", {filled(512, 1)}, 512, 2, {filled(512, 1), {2}}},
    };
    for (const auto& c : cases) {
        SysexData d = SysexData::from_blocks(c.before);
        ASSERT_TRUE(d.set(c.offset, c.value)) << c.what;
        EXPECT_EQ(d.blocks(), c.after) << c.what;
        EXPECT_EQ(d.at(c.offset), c.value) << c.what;
    }
    // Zeros across a block boundary.
    SysexData d = SysexData::from_blocks({filled(510, 1)});
    // Offsets 510 and 511 fill the first block with zeros, 512 to 514 are zeros in the second, and
    // the 7 lands at its index 3.
    ASSERT_TRUE(d.set(515, 7));
    EXPECT_EQ(d.length(), 516u);
    ASSERT_EQ(d.blocks().size(), 2u);
    EXPECT_EQ(d.blocks()[0].size(), 512u);
    EXPECT_EQ(d.blocks()[1], (std::vector<uint8_t>{0, 0, 0, 7}));
}

TEST(SysexData, DataBytesFrom0x80AndOffsetsPastAChainAreRefused) {
    SysexData d = SysexData::from_blocks({{1, 2}});
    // Held as int so that a failure prints a number; a uint8_t would print as a character.
    for (int v : {0x80, 0xF7, 0xFF}) {
        // Offset 0 tries the overwriting path and offset 2, the length, the growing one.
        EXPECT_FALSE(d.set(0, uint8_t(v))) << v;
        EXPECT_FALSE(d.set(2, uint8_t(v))) << v;
    }
    // The limit itself is already refused as an offset. The check after it shows that no refusal
    // changed or lengthened the data.
    EXPECT_FALSE(d.set(kMaxBytes, 1));
    EXPECT_EQ(d.blocks(), (Blocks{{1, 2}}));
}

TEST(SysexData, OffsetsMapThroughShortBlocks) {
    const SysexData d = SysexData::from_blocks({{10, 11}, {}, {12}, {13, 14, 15}});
    EXPECT_EQ(d.length(), 6u);
    EXPECT_EQ(d.blocks().size(), 3u) << "empty blocks are not kept";
    // Each value is 10 plus its offset, so a wrong step over a short or empty block shows at once:
    // offset 2 has to find the 12 behind the empty block.
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(d.at(i), 10 + i) << i;
    EXPECT_FALSE(d.at(6));
    EXPECT_EQ(d.message(), (std::vector<uint8_t>{0xF0, 10, 11, 12, 13, 14, 15, 0xF7}));
}

// The offset is also the number of bytes kept: 4 keeps 10, 11, 12 and the first byte of the last
// block. No empty block is left when the cut falls on a boundary.
TEST(SysexData, TrimCutsTheBlockHoldingTheOffsetAndDropsTheRest) {
    const struct {
        const char* what;
        uint32_t offset;
        Blocks after;
    } cases[] = {
        {"inside the first block", 1, {{10}}},
        {"at the start of a block drops it", 2, {{10, 11}}},
        {"inside a later block", 4, {{10, 11}, {12}, {13}}},
        {"at 0 leaves nothing", 0, {}},
    };
    for (const auto& c : cases) {
        SysexData d = SysexData::from_blocks({{10, 11}, {12}, {13, 14, 15}});
        ASSERT_TRUE(d.trim(c.offset)) << c.what;
        EXPECT_EQ(d.blocks(), c.after) << c.what;
        EXPECT_EQ(d.length(), c.offset) << c.what;
    }
    SysexData d = SysexData::from_blocks({{1, 2}});
    // An offset equal to the length is refused, unlike in set, where it appends.
    EXPECT_FALSE(d.trim(2)) << "nothing past the end to cut";
    EXPECT_EQ(d.length(), 2u);
}

TEST(SysexData, AChainIsCopiedAndStoredWithItsBlocks) {
    SysexTable table;
    SysexTable::Builder b(table);
    for (uint8_t v : {1, 2, 3}) b.push(v);
    // Ends the block after three bytes, so the copy has to keep a short block in the middle of a
    // chain. The 600 bytes after it split into 512 and 88.
    b.end_block();
    for (int i = 0; i < 600; ++i) b.push(uint8_t(i & 0x7F));
    const uint16_t h = b.finish();
    const SysexData d = SysexData::from_chain(table, h);
    ASSERT_EQ(d.blocks().size(), 3u);
    EXPECT_EQ(d.blocks()[0], (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(d.blocks()[1].size(), 512u);
    EXPECT_EQ(d.blocks()[2].size(), 88u);
    EXPECT_EQ(d.bytes(), table.bytes(h));
    bool ok = false;
    const uint16_t copy = d.store(table, ok);
    ASSERT_TRUE(ok);
    // Storing makes a chain of its own and leaves the first one, so editing never writes into the
    // data the song still uses.
    EXPECT_NE(copy, h);
    EXPECT_EQ(SysexData::from_chain(table, copy), d);
    // Handle 0 stands for no chain, and a handle the table does not know also reads as empty data.
    EXPECT_TRUE(SysexData::from_chain(table, 0).empty());
    EXPECT_TRUE(SysexData::from_chain(table, 999).empty());
}

// A track with a note at 0, the exclusive at 480, a note at 960 and the end at 1920.
Song song_with_exclusive(uint16_t& handle) {
    Song s;
    bool ok = false;
    const std::vector<uint8_t> data{0x41, 0x10, 0x42};
    handle = s.sysex.create(data, ok);
    Event x{SYSEX, 480, 0, 0, 0};
    set_sysex_handle(x, handle);
    replace_track_events(s, 2,
                         {Event{0x90, 0, 60, 100, 0}, x, Event{0x90, 960, 62, 100, 0},
                          Event{DATA_END, 1920, 0, 0, 0}});
    return s;
}

// The event is taken out and put back in time order, behind events of the same time: at 960 it
// follows the later note and gets index 2, at 0 it follows the first note and stays at 1. A time
// past 1920 takes the end along, so the end remains the last event.
TEST(SysexEvent, OkGivesTheEventANewChainAndItsPlaceInTime) {
    const struct {
        const char* what;
        uint32_t time;
        size_t index; // where the exclusive ends up
        uint32_t end;
    } cases[] = {
        {"same time", 480, 1, 1920},
        {"after the later note at its time", 960, 2, 1920},
        {"before the first note's time", 0, 1, 1920},
        {"past the end moves the end", 5000, 2, 5000},
    };
    for (const auto& c : cases) {
        uint16_t old = 0;
        Song s = song_with_exclusive(old);
        // Old and new data fit one block each, so an unchanged count means the old block was given
        // back.
        const uint32_t blocks = s.sysex.blocks_in_use();
        const SysexData edited = SysexData::from_blocks({{0x7e, 0x7f}});
        ASSERT_EQ(replace_sysex_event(s, 2, 1, edited, c.time), Msg::none) << c.what;
        const std::vector<Event>& ev = s.patinfo[2].events;
        ASSERT_EQ(ev.size(), 4u) << c.what;
        ASSERT_EQ(ev[c.index].status, SYSEX) << c.what;
        EXPECT_EQ(ev[c.index].time, c.time) << c.what;
        EXPECT_EQ(s.sysex.bytes(sysex_handle(ev[c.index])), edited.bytes()) << c.what;
        EXPECT_EQ(ev.back().status, DATA_END) << c.what;
        EXPECT_EQ(ev.back().time, c.end) << c.what;
        for (size_t i = 1; i < ev.size(); ++i) EXPECT_LE(ev[i - 1].time, ev[i].time) << c.what;
        EXPECT_FALSE(s.sysex.valid(old)) << c.what << ": the old chain is released";
        EXPECT_EQ(s.sysex.blocks_in_use(), blocks) << c.what;
    }
}

TEST(SysexEvent, NoDataLeavesAnEventWithoutAChain) {
    uint16_t old = 0;
    Song s = song_with_exclusive(old);
    // Empty data uses no chain: the event stays in the track with handle 0, and the old block is
    // freed.
    ASSERT_EQ(replace_sysex_event(s, 2, 1, SysexData{}, 480), Msg::none);
    EXPECT_EQ(sysex_handle(s.patinfo[2].events[1]), 0);
    EXPECT_EQ(s.sysex.blocks_in_use(), 0u);
}

// npos names no existing event, so nothing is replaced. The track then holds the message and one
// event after it at the same time, 240.
TEST(SysexEvent, ANewMessageIsInsertedWithNpos) {
    Song s;
    ASSERT_EQ(replace_sysex_event(s, 0, npos, SysexData::from_blocks({{1}}), 240), Msg::none);
    ASSERT_EQ(s.patinfo[0].events.size(), 2u);
    EXPECT_EQ(s.patinfo[0].events[0].status, SYSEX);
    EXPECT_EQ(s.patinfo[0].events[1].time, 240u);
}

TEST(SysexEvent, AFailureLeavesTheSongAsItWas) {
    uint16_t old = 0;
    Song s = song_with_exclusive(old);
    const std::vector<Event> before = s.patinfo[2].events;
    EXPECT_EQ(replace_sysex_event(s, 2, 0, SysexData::from_blocks({{1}}), 0), Msg::out_of_range)
        << "event 0 is a note";
    EXPECT_EQ(replace_sysex_event(s, 2, 3, SysexData::from_blocks({{1}}), 0), Msg::out_of_range)
        << "event 3 is the end";
    // Track 64 lies past the last one; the event index would be valid on track 2.
    EXPECT_EQ(replace_sysex_event(s, 64, 1, SysexData::from_blocks({{1}}), 0), Msg::out_of_range);
    // A table without free handles.
    bool ok = true;
    // Uses up the table with chains of one byte until create refuses.
    const uint8_t one = 1;
    while (ok) s.sysex.create({&one, 1}, ok);
    const uint32_t blocks = s.sysex.blocks_in_use();
    // Track, event and data are fine here, so the full table is the reason for the refusal. The
    // new chain is made while the old one is still held: releasing the old one first would free a
    // place, but a later failure could then not bring its data back.
    EXPECT_EQ(replace_sysex_event(s, 2, 1, SysexData::from_blocks({{1}}), 480), Msg::out_of_memory);
    EXPECT_EQ(s.sysex.blocks_in_use(), blocks);
    ASSERT_EQ(s.patinfo[2].events.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(s.patinfo[2].events[i].status, before[i].status);
        EXPECT_EQ(s.patinfo[2].events[i].time, before[i].time);
    }
    // The old handle still reads its bytes, so the event left in the track does not point at a
    // released chain.
    EXPECT_EQ(s.sysex.bytes(old), (std::vector<uint8_t>{0x41, 0x10, 0x42}));
}

} // namespace
} // namespace virella::sysex
