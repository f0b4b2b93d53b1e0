// Client rings: STOREMIDIOUT's room and system-exclusive rules, OUTBUFFERSTATUS, and rings whose
// header a client has corrupted.
#include "support.h"

namespace midiplx::test {
namespace {

// The manager exists before a test begins, but no client does: each test opens its own through
// open_with, so it can shape a ring's size and indices either before or after OPENMIDI sees them.
class Rings : public ManagerTest {
  protected:
    void SetUp() override {
        ManagerTest::SetUp();
        settings_with_fake();
        make_manager();
    }
    // The input block is left empty, so the client has an output ring only.
    int16_t open_with(Ring& out, int16_t flags, size_t block = 0) {
        return manager_->OPENMIDI(1, 5, flags, RingBlock{}, RingBlock{out.get(), block});
    }
};

// The free room of a case is read minus write, plus size when that is not positive: write 10 and
// read 15 leave 5 bytes, while write 14 and read 8 in a ring of 16 leave 10. Equal indices mean an
// empty ring.
struct StoreCase {
    const char* what;
    bool timed;
    uint16_t size, write, read; // the ring before the call
    std::vector<uint8_t> message;
    int16_t consumed;
    std::vector<uint8_t> stored; // bytes added at the old write index
};

class Store : public Rings, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(Store, ConsumesAndStores) {
    const StoreCase& c = GetParam();
    Ring out(c.size);
    // The indices are set before opening, and the walk below starts at c.write, so the cases rely
    // on OPENMIDI leaving them as they are.
    out->write = c.write;
    out->read = c.read;
    int16_t h = open_with(out, c.timed ? CF_TICKTIME : CF_IMMEDIATE);
    // The port, 3, is passed beside the message and not in it; it turns up as the second byte of a
    // stored record header.
    EXPECT_EQ(manager_->STOREMIDIOUT(h, c.message.data(), 3, c.message.size()), c.consumed)
        << c.what;
    std::vector<uint8_t> stored;
    // Follows the write index round the ring: in the wrapping case it reads slots 14, 15, 0 and 1
    // and stops at 2. If nothing was stored the indices are equal at once and the list stays
    // empty.
    for (uint16_t i = c.write; i != out->write; i = uint16_t(i + 1 == c.size ? 0 : i + 1))
        stored.push_back(out.data()[i]);
    EXPECT_EQ(hex(stored), hex(c.stored)) << c.what;
}

// In the room rules L is the number of data bytes after the status. An untimed note (L = 2) fills
// 4 bytes but needs 6 free, and a timed program change (L = 1) fills 7 but needs 9, so two bytes
// stay spare. Plain data bytes leave one spare: with 5 free, 4 are stored and the call reports 4
// consumed, so the caller can offer the rest again. A timed message carries its four time bytes
// right after the status, and the port is inserted between them. A refused message consumes 0 and
// leaves the write index alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, Store,
    ::testing::Values(
        StoreCase{"note, untimed", false, 64, 0, 0, {0x90, 60, 100}, 3, {0x90, 3, 60, 100}},
        StoreCase{"note, timed",
                  true,
                  64,
                  0,
                  0,
                  {0x90, 1, 2, 0, 0, 60, 100},
                  7,
                  {0x90, 3, 1, 2, 0, 0, 60, 100}},
        StoreCase{"note needs L + 4 bytes: 5 free", false, 64, 10, 15, {0x90, 60, 100}, 0, {}},
        StoreCase{"note, 6 free", false, 64, 10, 16, {0x90, 60, 100}, 3, {0x90, 3, 60, 100}},
        StoreCase{
            "timed program needs L + 8: 8 free", true, 64, 10, 18, {0xC0, 0, 0, 0, 0, 5}, 0, {}},
        StoreCase{"timed program, 9 free",
                  true,
                  64,
                  10,
                  19,
                  {0xC0, 0, 0, 0, 0, 5},
                  6,
                  {0xC0, 3, 0, 0, 0, 0, 5}},
        StoreCase{"wraps at the end", false, 16, 14, 8, {0x90, 60, 100}, 3, {0x90, 3, 60, 100}},
        StoreCase{
            "sysex, untimed: header only", false, 64, 0, 0, {0xF0, 0x41, 0x10, 0xF7}, 1, {0xF0, 3}},
        StoreCase{"sysex, timed: header and data, end consumed",
                  true,
                  64,
                  0,
                  0,
                  {0xF0, 9, 0, 0, 0, 0x41, 0x10, 0xF7},
                  8,
                  {0xF0, 3, 9, 0, 0, 0, 0x41, 0x10}},
        StoreCase{"sysex needs 7 bytes when timed", true, 64, 10, 16, {0xF0, 0, 0, 0, 0}, 0, {}},
        StoreCase{"data bytes up to a status byte",
                  false,
                  64,
                  0,
                  0,
                  {0x41, 0x10, 0x42, 0xF7},
                  4,
                  {0x41, 0x10, 0x42}},
        StoreCase{"data bytes stop short of a full ring",
                  false,
                  64,
                  10,
                  15,
                  {1, 2, 3, 4, 5, 6, 0xF7},
                  4,
                  {1, 2, 3, 4}},
        StoreCase{"data bytes need 3 free", false, 64, 10, 12, {1, 2, 0xF7}, 0, {}},
        StoreCase{"end of data", true, 64, 0, 0, {0xFC}, 1, {0xFC}},
        StoreCase{"message shorter than its record", false, 64, 0, 0, {0x90, 60}, 0, {}}));

TEST_F(Rings, OutBufferStatusCountsAcrossTheWrap) {
    Ring out(800);
    int16_t h = open_with(out, CF_IMMEDIATE);
    EXPECT_EQ(manager_->OUTBUFFERSTATUS(h), -1);
    out->write = 10;
    out->read = 20;
    // The result is one less than the bytes held: 800 - 20 + 10 = 790 gives 789, and below,
    // without the wrap, 30 - 20 = 10 gives 9. An empty ring therefore reads -1.
    EXPECT_EQ(manager_->OUTBUFFERSTATUS(h), 789);
    out->write = 30;
    EXPECT_EQ(manager_->OUTBUFFERSTATUS(h), 9);
    // A handle that was not opened also reads -1, so the result alone does not tell it from an
    // empty ring.
    EXPECT_EQ(manager_->OUTBUFFERSTATUS(h + 1), -1);
}

struct CorruptCase {
    const char* what;
    uint16_t size, write, read;
    size_t block; // declared block bytes, 0: as the header said at open
    // Written into the header once the client is open, so a case can make it differ from the size
    // OPENMIDI saw.
    uint16_t size_after_open;
};

class Corrupt : public Rings, public ::testing::WithParamInterface<CorruptCase> {};

// The corrupted ring is neither read nor written outside its block, and the other client is
// served as before.
TEST_P(Corrupt, RingIsLeftAloneAndOthersAreServed) {
    const CorruptCase& c = GetParam();
    Ring bad(c.size);
    Ring good(64);
    // A complete note record: if the ring were still served, 90 01 01 would appear among the sent
    // bytes and fail the comparison below.
    bad.put({0x90, 0, 1, 1});
    int16_t hb = open_with(bad, CF_IMMEDIATE, c.block);
    int16_t hg = open_with(good, CF_IMMEDIATE);
    // The damage is done only after both clients are open, as a running client would do it.
    bad->size = c.size_after_open;
    bad->write = c.write;
    bad->read = c.read;
    const uint8_t note[3] = {0x90, 60, 100};
    EXPECT_EQ(manager_->STOREMIDIOUT(hb, note, 0, 3), 0) << c.what;
    EXPECT_EQ(manager_->OUTBUFFERSTATUS(hb), -1) << c.what;
    EXPECT_EQ(manager_->STOREMIDIOUT(hg, note, 0, 3), 3);
    step(1);
    EXPECT_EQ(hex(sent()), "90 3C 64") << c.what;
    // The refused store must not have moved the index either.
    EXPECT_EQ(bad->write, c.write);
}

// Each case breaks one rule. The write index must be below the size, so 32 in a ring of 32 is
// already out. With size 30000 the indices 4 and 0 look valid, and only the size known from
// opening gives it away. In the last two cases the header is sound in itself, and the declared
// block is too small for it.
INSTANTIATE_TEST_SUITE_P(Headers, Corrupt,
                         ::testing::Values(CorruptCase{"write beyond size", 32, 40, 0, 0, 32},
                                           CorruptCase{"write at size", 32, 32, 0, 0, 32},
                                           CorruptCase{"size 0", 32, 4, 0, 0, 0},
                                           CorruptCase{"size grown after open", 32, 4, 0, 0, 30000},
                                           CorruptCase{"size beyond the declared block", 32, 4, 0,
                                                       RINGBUF_BLOCK_SIZE(16), 32},
                                           CorruptCase{"declared block smaller than a header", 32,
                                                       4, 0, 10, 32}));

// Unlike a write index at the size, which takes the ring out of service, a read index there is
// repaired and the record at slot 0 still goes out.
TEST_F(Rings, AReadIndexAtTheSizeIsResetBeforeReading) {
    Ring out(16);
    int16_t h = open_with(out, CF_IMMEDIATE);
    out.put({0x90, 0, 60, 100});
    out->read = 16; // an index a careless client may leave: taken as 0
    step(1);
    EXPECT_EQ(hex(sent()), "90 3C 64");
    EXPECT_EQ(manager_->OUTBUFFERSTATUS(h), -1);
}

} // namespace
} // namespace midiplx::test
