// MIDI input through the real service: what a JACK MIDI port receives reaches every program's
// input ring, whole, with its notice.
#include "jack_input_fixture.h"
#include "midiplx/types.h"

namespace {

using Records = std::vector<std::vector<int>>;

bool has(const Records& records, const std::vector<int>& r) {
    for (const auto& x : records)
        if (x == r) return true;
    return false;
}

// The record as an untimed client reads it: time stamps (4 bytes after status and port) gone.
std::vector<int> untimed(const std::vector<int>& r) {
    if (r.size() < 6 || r[0] < 0x80) return r;
    std::vector<int> out{r[0], r[1]};
    out.insert(out.end(), r.begin() + 6, r.end());
    return out;
}

class JackInput : public JackInputService {};

TEST_F(JackInput, NotesAtAJackPortReachTwoProgramsWithTheirNotice) {
    ASSERT_NO_FATAL_FAILURE(start({"midi-source"}));
    Program timed, immediate;
    const int a = int(timed.number("open " + std::to_string(CF_TICKTIME) + " 5 0"));
    const int b = int(immediate.number("open " + std::to_string(CF_IMMEDIATE) + " 6 0"));
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    ASSERT_EQ(timed.number("info " + std::to_string(MS_INPORTCOUNT)), 1);
    ASSERT_TRUE(source_.send(0, "90 3c 64"));
    ASSERT_TRUE(source_.send(0, "80 3c 00"));
    EXPECT_EQ(timed.command("expect 1110 5000"), std::to_string(a) + " 0");
    EXPECT_EQ(immediate.command("expect 1110 5000"), std::to_string(b) + " 0");
    const std::vector<int> on{0x90, 0, 0x3c, 0x64}, off{0x80, 0, 0x3c, 0};
    auto both = [&](const Records& r) {
        Records plain;
        for (const auto& x : r) plain.push_back(untimed(x));
        return has(plain, on) && has(plain, off);
    };
    const Records got_timed = read_until(timed, a, both);
    const Records got_now = read_until(immediate, b, both);
    timed.finish();
    immediate.finish();
    // The clock stands: both notes carry the start position, tick 0, in the timed client's ring.
    EXPECT_EQ(got_timed,
              (Records{{0x90, 0, 0, 0, 0, 0, 0x3c, 0x64}, {0x80, 0, 0, 0, 0, 0, 0x3c, 0}}));
    EXPECT_EQ(got_now, (Records{on, off}));
}

// An exclusive that a device cuts short (no 0xF7) before a note: the note still arrives, after
// what came of the exclusive, and the next exclusive reads cleanly.
TEST_F(JackInput, ATruncatedExclusiveBeforeANoteStillDeliversTheNote) {
    ASSERT_NO_FATAL_FAILURE(start({"midi-source"}));
    Program p;
    const int h = int(p.number("open " + std::to_string(CF_IMMEDIATE) + " 6 0"));
    ASSERT_GT(h, 0);
    ASSERT_TRUE(source_.send(0, "f0 41 10"));
    ASSERT_TRUE(source_.send(0, "90 3c 64"));
    ASSERT_TRUE(source_.send(0, "f0 7e 7f f7"));
    // An exclusive's start is read with the data bytes that follow it.
    const Records expected{
        {0xf0, 0, 0x41, 0x10}, {0x90, 0, 0x3c, 0x64}, {0xf0, 0, 0x7e, 0x7f}, {0xf7, 0}};
    const Records got = read_until(p, h, [&](const Records& r) { return r.size() >= 4; });
    p.finish();
    EXPECT_EQ(got, expected);
}

} // namespace
