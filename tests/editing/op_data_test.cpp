// The operations that change data bytes: Rechannel, Transpose and Controller Remap.
#include "op_fixture.h"

#include <gtest/gtest.h>

namespace virella::editing::test {
namespace {

// Runs three edits over small hand-written tracks and compares the outcome with a literal text of
// status, time and data bytes. A track is filled through f.set, which also selects it; the edit
// then reads the regions and the filter through f.scope(), so both must be set before the call.
// Refused edits are checked both by their message and by the events they must leave alone.
TEST(Rechannel, MovesChannelMessagesAndLeavesSystemExclusive) {
    OpFixture f;
    bool ok = false;
    const uint8_t data[] = {0x43, 0x10};
    const uint16_t chain = f.song.sysex.create(data, ok);
    ASSERT_TRUE(ok);
    Event sx = ev(SYSEX, 10);
    // The event holds just a handle, while the two bytes stay in the song's store, so the event
    // and the chain are checked separately below.
    set_sysex_handle(sx, chain);
    f.set(0, {ev(0xB0, 0, 7, 100), sx, ev(0xC1, 20, 5), ev(0xE2, 30, 0, 64), ev(0x90, 40, 60, 90),
              ev(0x80, 90, 60, 40), ev(DATA_END, 1920)});
    // The store chooses the handle's value, so the expected text is made from the event instead of
    // being written out.
    const std::string sysex_text = text({sx});
    // Channels are given as 1 to 16 but stored as 0 to 15 in the low four bits of the status, so
    // 10 turns B0 into B9 and C1 into C9.
    EXPECT_EQ(rechannel(f.song, f.scope(), 10), Msg::none);
    EXPECT_EQ(f.track(0), "B9@0:7/100 " + sysex_text + " C9@20:5/0 E9@30:0/64 99@40:60/90 " +
                              "89@90:60/40 FC@1920:0/0");
    EXPECT_EQ(f.song.sysex.bytes(chain), std::vector<uint8_t>(data, data + 2));
    EXPECT_TRUE(track_is_tidy(f.song, 0));
}

// The note-on decides for the whole note. If its note-off stayed on the old channel, the note on
// the new channel would have nothing to end it.
TEST(Rechannel, ANoteMovesWholeWhereverItsEndsLie) {
    struct Case {
        const char* what;
        std::vector<Event> in;
        std::string out;
    };
    const Case cases[] = {
        {"the note-off past the region goes with its note-on",
         {ev(0x90, 100, 60, 90), ev(0x90, 2500, 60, 0), ev(DATA_END, 3840)},
         "93@100:60/90 93@2500:60/0 FC@3840:0/0"},
        {"a note-off in the region whose note-on lies before it stays",
         {ev(0x90, 0, 60, 90), ev(0x90, 100, 62, 90), ev(0x90, 200, 60, 0), ev(0x90, 300, 62, 0),
          ev(DATA_END, 1920)},
         "90@0:60/90 93@100:62/90 90@200:60/0 93@300:62/0 FC@1920:0/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpFixture f;
        // A track whose first note starts at 0 gets a region from 50, which leaves that note-on
        // outside. The other case gets 0 to 1919, so its note-off at 2500 lies outside.
        f.regions.add(c.in[0].time == 0 ? 50 : 0, 1919);
        f.set(0, c.in);
        EXPECT_EQ(rechannel(f.song, f.scope(), 4), Msg::none);
        EXPECT_EQ(f.track(0), c.out);
        EXPECT_TRUE(track_is_tidy(f.song, 0));
    }
}

TEST(Rechannel, RefusesAChannelOutside1To16) {
    OpFixture f;
    f.set(0, {ev(0xB0, 0, 7, 100), ev(DATA_END, 1920)});
    EXPECT_EQ(rechannel(f.song, f.scope(), 0), Msg::out_of_range);
    EXPECT_EQ(rechannel(f.song, f.scope(), 17), Msg::out_of_range);
    EXPECT_EQ(f.track(0), "B0@0:7/100 FC@1920:0/0");
}

// Turns each key into a note-on and a velocity-zero note-off 10 ticks later, with starts 20 ticks
// apart. Notes never overlap, so even a repeated key has clear pairs: {60, 60} sounds at 0 to 10
// and 20 to 30.
std::vector<Event> keys(std::initializer_list<uint8_t> list) {
    std::vector<Event> out;
    uint32_t t = 0;
    for (uint8_t k : list) {
        out.push_back(ev(0x90, t, k, 90));
        out.push_back(ev(0x90, t + 10, k, 0));
        t += 20;
    }
    out.push_back(ev(DATA_END, 1920));
    return out;
}

// Lists a key twice per note, once from the note-on and once from the note-off, so a note-off left
// on its old key shows up as an unequal pair.
std::vector<uint8_t> note_keys(const std::vector<Event>& events) {
    std::vector<uint8_t> out;
    for (const Event& e : events)
        if (e.status != DATA_END) out.push_back(e.data1);
    return out;
}

TEST(Transpose, ByAnAmountMovesNotesTheirOffsAndKeyAfterTouch) {
    OpFixture f;
    // The controller event has 60 in data1 as well, but there it is a controller number, so it
    // must still read 60 after the edit.
    f.set(0, {ev(0x90, 0, 60, 90), ev(0xA0, 5, 60, 30), ev(0x80, 10, 60, 40), ev(0xB0, 12, 60, 1),
              ev(DATA_END, 1920)});
    EXPECT_EQ(transpose(f.song, f.scope(), {TransposeMode::amount, -12}), Msg::none);
    EXPECT_EQ(f.track(0), "90@0:48/90 A0@5:48/30 80@10:48/40 B0@12:60/1 FC@1920:0/0");
    EXPECT_TRUE(track_is_tidy(f.song, 0));
}

TEST(Transpose, AKeyLeaving0To127IsRefusedAndNoTrackChanges) {
    struct Case {
        int16_t amount;
        uint8_t edge_key;
        Msg msg;
    };
    const Case cases[] = {
        {12, 120, Msg::note_too_high}, {-12, 5, Msg::note_too_low}, {128, 60, Msg::out_of_range}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        OpFixture f;
        f.set(0, keys({60, 64}));
        // The key that fails sits on the second track: 120 + 12 = 132 and 5 - 12 = -7. Track 0
        // could move without trouble, so it stays the same only if the keys of both tracks are
        // checked before the first write.
        f.set(1, keys({62, c.edge_key}));
        EXPECT_EQ(transpose(f.song, f.scope(), {TransposeMode::amount, c.amount}), c.msg);
        EXPECT_EQ(f.track(0), text(keys({60, 64})));
        EXPECT_EQ(f.track(1), text(keys({62, c.edge_key})));
    }
    // Key after touch counts too.
    OpFixture f;
    // The notes could move to 63, but 125 + 3 = 128 is one past the top, and that alone refuses
    // the whole edit.
    f.set(0, {ev(0x90, 0, 60, 90), ev(0xA0, 5, 125, 30), ev(0x90, 10, 60, 0), ev(DATA_END, 1920)});
    EXPECT_EQ(transpose(f.song, f.scope(), {TransposeMode::amount, 3}), Msg::note_too_high);
    EXPECT_EQ(f.song.patinfo[0].events[0].data1, 60);
}

// Only the from pair is put in order; the to pair keeps its direction. That is why 72..60 to
// 72..60 still sends 60 to 72 instead of leaving it where it is.
TEST(Transpose, FromToMapsKeysAndTakesAReversedFromRangeTurnedRound) {
    struct Case {
        const char* what;
        TransposeParams p;
        std::vector<uint8_t> out;
    };
    using TM = TransposeMode;
    const Case cases[] = {
        {"60..72 to 72..60 inverts",
         {TM::from_to, 0, 60, 60, 72, 72, 60},
         {72, 72, 66, 66, 60, 60, 59, 59}},
        {"72..60 is the range 60..72",
         {TM::from_to, 0, 60, 72, 60, 72, 60},
         {72, 72, 66, 66, 60, 60, 59, 59}},
        {"60..72 to 0..24 stretches",
         {TM::from_to, 0, 60, 60, 72, 0, 24},
         {0, 0, 12, 12, 24, 24, 59, 59}},
        {"set all to one pitch", {TM::same_pitch, 0, 40}, {40, 40, 40, 40, 40, 40, 40, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpFixture f;
        // 66 is the midpoint, so it lands on 12 when 60..72 stretches to 0..24. 59 lies just below
        // the from range and moves only when one pitch is set for all.
        f.set(0, keys({60, 66, 72, 59}));
        EXPECT_EQ(transpose(f.song, f.scope(), c.p), Msg::none);
        EXPECT_EQ(note_keys(f.song.patinfo[0].events), c.out);
        EXPECT_TRUE(track_is_tidy(f.song, 0));
    }
}

TEST(Transpose, FromToLooksAtTheRegionsButNotTheFilter) {
    OpFixture f;
    f.set(0, keys({60, 60}));
    f.filter.kind = FilterKind::control_change;
    f.regions.add(15, 1919);
    // Only the second note, at 20, starts inside the region. The from range is a single key, so
    // its width is zero, and 60 must still come out as 70.
    EXPECT_EQ(transpose(f.song, f.scope(), {TransposeMode::from_to, 0, 60, 60, 60, 70, 70}),
              Msg::none);
    EXPECT_EQ(note_keys(f.song.patinfo[0].events), (std::vector<uint8_t>{60, 60, 70, 70}));
    // The amount choice does apply the filter.
    EXPECT_EQ(transpose(f.song, f.scope(), {TransposeMode::amount, 1}), Msg::none);
    EXPECT_EQ(note_keys(f.song.patinfo[0].events), (std::vector<uint8_t>{60, 60, 70, 70}));
}

// One 7-bit value is carried over, read from and written to the byte its kind uses: data2 for a
// controller or pitch bend, data1 for channel after touch. The fine byte of a pitch bend is
// dropped, so 12/90 becomes controller value 90, unless the target is pitch bend too.
TEST(Remap, TurnsOneKindIntoAnotherKeepingTheChannel) {
    using K = RemapKind;
    struct Case {
        RemapParams p;
        Event in;
        std::string out;
    };
    // Two rows must come out unchanged because they don't match the source: controller 8 when 7 is
    // asked for, and key after touch (A5), which is a different message from channel after touch
    // (D5).
    const Case cases[] = {
        {{K::controller, 7, K::pitch_bend, 0}, ev(0xB3, 10, 7, 100), "E3@10:0/100"},
        {{K::controller, 7, K::controller, 10}, ev(0xB3, 10, 7, 100), "B3@10:10/100"},
        {{K::controller, 7, K::after_touch, 0}, ev(0xB3, 10, 7, 100), "D3@10:100/0"},
        {{K::controller, 7, K::pitch_bend, 0}, ev(0xB3, 10, 8, 100), "B3@10:8/100"},
        {{K::after_touch, 0, K::controller, 11}, ev(0xD5, 10, 77), "B5@10:11/77"},
        {{K::after_touch, 0, K::pitch_bend, 0}, ev(0xD5, 10, 77), "E5@10:0/77"},
        {{K::pitch_bend, 0, K::controller, 1}, ev(0xEF, 10, 12, 90), "BF@10:1/90"},
        {{K::pitch_bend, 0, K::after_touch, 0}, ev(0xEF, 10, 12, 90), "DF@10:90/0"},
        {{K::pitch_bend, 0, K::pitch_bend, 0}, ev(0xEF, 10, 12, 90), "EF@10:12/90"},
        {{K::after_touch, 0, K::controller, 11}, ev(0xA5, 10, 60, 77), "A5@10:60/77"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(text({c.in}));
        OpFixture f;
        f.set(0, {c.in, ev(DATA_END, 1920)});
        EXPECT_EQ(remap(f.song, f.scope(), c.p), Msg::none);
        EXPECT_EQ(f.track(0), c.out + " FC@1920:0/0");
        EXPECT_TRUE(track_is_tidy(f.song, 0));
    }
}

TEST(Remap, RefusesAControllerPast119) {
    OpFixture f;
    f.set(0, {ev(0xB0, 0, 7, 100), ev(DATA_END, 1920)});
    // In MIDI the numbers 120 to 127 are channel mode messages such as All Notes Off, so 120 is
    // the first number that is not an ordinary controller.
    EXPECT_EQ(remap(f.song, f.scope(), {RemapKind::controller, 7, RemapKind::controller, 120}),
              Msg::out_of_range);
    EXPECT_EQ(f.track(0), "B0@0:7/100 FC@1920:0/0");
}

} // namespace
} // namespace virella::editing::test
