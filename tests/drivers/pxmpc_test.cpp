// PXMPC on virtual multimedia devices: port numbering, names, output assembly, input.
#include "mm_fixture.h"
#include "platform/clock.h"

#include <gmock/gmock.h>

#include <atomic>
#include <new>

namespace {

// Makes the n-th allocation with std::nothrow from now on fail (0: none fails), as memory
// running out at that point would. The driver allocates its message buffers this way.
std::atomic<int> nothrow_allocations_left{0};

} // namespace

// Replaces the global nothrow allocation so a test can pick which one fails. fetch_sub returns the
// count before the decrement, so the call that finds 1 fails and leaves 0, which switches the
// failing off again. Set to 3, two allocations succeed, the third returns null and the fourth
// succeeds.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (nothrow_allocations_left.load() > 0 && nothrow_allocations_left.fetch_sub(1) == 1)
        return nullptr;
    try {
        // Taking the memory from plain operator new keeps it matched with the ordinary delete. The
        // throw must be caught here: this function is noexcept, and an escaping bad_alloc would
        // end the test program.
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

// The array form shares the counter with the single-object form, so one count runs across both in
// the order the calls come, whichever form a header or its data uses.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (nothrow_allocations_left.load() > 0 && nothrow_allocations_left.fetch_sub(1) == 1)
        return nullptr;
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

using drivers_test::MmFixture;
using drivers_test::Received;
using drivers_test::received_bytes;
using testing::ElementsAre;

// Picks out the short messages the device received, in order. The device's list keeps growing
// during a test, so an expectation has to name the whole history and not just the latest send.
std::vector<std::vector<uint8_t>> shorts(int device) {
    std::vector<std::vector<uint8_t>> out;
    for (const mmsystem::SentMessage& m : mmsystem::virtual_output_messages(device))
        if (!m.is_long) out.push_back(m.bytes);
    return out;
}

// The same history reduced to long messages, which is how exclusives leave. Keeping the two kinds
// apart means the order between a short and a long message is not checked.
std::vector<std::vector<uint8_t>> longs(int device) {
    std::vector<std::vector<uint8_t>> out;
    for (const mmsystem::SentMessage& m : mmsystem::virtual_output_messages(device))
        if (m.is_long) out.push_back(m.bytes);
    return out;
}

class PxmpcTest : public MmFixture {};

// Three devices with the second excluded give port 0 Alpha, port 1 Gamma and port 2 the mapper,
// which plays on Alpha. A message to port 1 must therefore land on Gamma, and one to port 2 on
// Alpha.
TEST_F(PxmpcTest, ExcludedDeviceShiftsThePortsAndTheMapperComesLast) {
    const int a = mmsystem::add_virtual_output("Alpha Out 1");
    const int b = mmsystem::add_virtual_output("SB MIDI Out 2");
    const int c = mmsystem::add_virtual_output("Gamma Out 3");
    mm_setting("Mapper", "Alpha Out 1");
    // The digit at the end of the key picks the device, counted from 0 before anything is
    // excluded: 1 is the SB device here, and the input test below uses 0 for the first device.
    manager_setting("MIDIPlx.MMOutputs", "MMDExclude1", "0");
    ASSERT_EQ(install(), 1);
    EXPECT_EQ(record.out_port_count, 3);
    EXPECT_EQ(record.in_port_count, 0);
    EXPECT_STREQ(record.port_name, "");
    send(1, {0xC0, 0x05});
    send(2, {0xC1, 0x06});
    EXPECT_TRUE(shorts(b).empty());
    EXPECT_THAT(shorts(c), ElementsAre(std::vector<uint8_t>{0xC0, 0x05}));
    EXPECT_THAT(shorts(a), ElementsAre(std::vector<uint8_t>{0xC1, 0x06}));
    EXPECT_EQ(port_name(2, false), std::make_pair(std::string("MIDI MAPPER"), int16_t(0)));
    // The number is read from the device name, not from the port's position: "Gamma Out 3" gives 3
    // - 1 = 2 although Gamma is port 1. The name is cut before "Out", and the space stays.
    EXPECT_EQ(port_name(1, false), std::make_pair(std::string("Gamma "), int16_t(2)));
}

// A name is cut where the direction word or "Port" begins, and the digits after that word, less
// one, become the number: "MPU-401 Port-3" gives "MPU-401 " and 2. A name without such a word
// stays whole and gets 0.
TEST_F(PxmpcTest, PortNamesAndNumbersComeFromDeviceNames) {
    struct Case {
        const char* device;
        bool input;
        // Room for the name including its end mark: 5 leaves four characters, "SB M". The number
        // still comes from the full device name, so shortening does not change it.
        int16_t size;
        const char* name;
        // Counted from 0, so 0 stands both for a device numbered 1 and for one whose number was
        // not found.
        int16_t number;
    };
    const Case cases[] = {
        {"SB MIDI Out 2", false, 15, "SB MIDI ", 1},
        {"MPU-401 Port-3", false, 15, "MPU-401 ", 2},
        {"Synth OUTPUT 4", false, 15, "Synth ", 0}, // cut ignores case; the number does not
        {"Plain Device", false, 15, "Plain Device", 0},
        {"SB MIDI Out 2", false, 5, "SB M", 1},
        {"SB MIDI In 1", true, 15, "SB MIDI ", 0},
        // "Input" is tried before "Port": no digits follow it.
        {"Keys Port-2 Input", true, 15, "Keys ", 0},
        {"Keys Input 3", true, 15, "Keys ", 2},
    };
    std::vector<int> outs, ins;
    for (const Case& c : cases) {
        if (c.input)
            ins.push_back(mmsystem::add_virtual_input(c.device));
        else
            outs.push_back(mmsystem::add_virtual_output(c.device));
    }
    ASSERT_EQ(install(), 1);
    // Inputs and outputs are numbered separately, each in the order the devices were added. The
    // table mixes both directions, so each needs its own counter, kept in step with the loop that
    // added them.
    int16_t out_port = 0, in_port = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        const int16_t port = c.input ? in_port++ : out_port++;
        EXPECT_EQ(port_name(port, c.input, c.size), std::make_pair(std::string(c.name), c.number));
    }
    // There are five outputs, so port 40 does not exist; the answer must be an empty name and
    // number 0.
    EXPECT_EQ(port_name(40, false).second, 0);
    EXPECT_EQ(port_name(40, false).first, "");
}

// Feeds bytes in pieces that do not match message borders and checks that each message leaves
// complete, with its status byte put back where running status had left it out.
TEST_F(PxmpcTest, RunningStatusLeavesAsShortMessages) {
    const int dev = mmsystem::add_virtual_output("Out 1");
    ASSERT_EQ(install(), 1);
    // Five bytes make two messages: the second pair of data bytes has no status of its own and
    // leaves as 0x90, 61, 100.
    send(0, {0x90, 60, 100, 61, 100});
    send(0, {0xF8});              // real time between messages, status kept
    send(0, {62, 0, 0xF4, 0xF5}); // undefined statuses dropped
    send(0, {0xC3, 7, 8});        // two-byte messages under running status
    send(0, {0xF3, 2, 0xE0, 0, 64});
    EXPECT_THAT(shorts(dev),
                ElementsAre(std::vector<uint8_t>{0x90, 60, 100},
                            std::vector<uint8_t>{0x90, 61, 100}, std::vector<uint8_t>{0xF8},
                            std::vector<uint8_t>{0x90, 62, 0}, std::vector<uint8_t>{0xC3, 7},
                            std::vector<uint8_t>{0xC3, 8}, std::vector<uint8_t>{0xF3, 2},
                            std::vector<uint8_t>{0xE0, 0, 64}));
}

// After a system common message or an exclusive, data bytes without a new status belong to nothing
// and must be dropped. In the first case 61, 100 after 0xF1 0x05 must not turn into a second note.
TEST_F(PxmpcTest, SystemMessagesEndRunningStatus) {
    struct Case {
        std::vector<uint8_t> bytes;
        std::vector<std::vector<uint8_t>> sent;
    };
    // In the second case 0xF2 takes two data bytes, so 3 and 4 are left over and vanish. The
    // undefined 0xF4 sends nothing itself but still ends the running status. The exclusive in the
    // last case leaves as a long message and so is absent from the expected short ones.
    const Case cases[] = {
        {{0x90, 60, 100, 0xF1, 0x05, 61, 100}, {{0x90, 60, 100}, {0xF1, 0x05}}},
        {{0xB0, 7, 99, 0xF2, 1, 2, 3, 4}, {{0xB0, 7, 99}, {0xF2, 1, 2}}},
        {{0xC0, 5, 0xF3, 2, 6}, {{0xC0, 5}, {0xF3, 2}}},
        {{0x90, 60, 100, 0xF6, 61, 100}, {{0x90, 60, 100}, {0xF6}}},
        {{0x90, 60, 100, 0xF4, 61, 100}, {{0x90, 60, 100}}},
        {{0x90, 60, 100, 0xF0, 0x10, 0x20, 0xF7, 0x30, 0x40}, {{0x90, 60, 100}}},
    };
    // Each case gets its own device and port, so neither the running status nor the recorded
    // messages of one case reach the next.
    std::vector<int> devices;
    for (size_t i = 0; i < std::size(cases); ++i)
        devices.push_back(mmsystem::add_virtual_output("Out " + std::to_string(i + 1)));
    ASSERT_EQ(install(), 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        send(int16_t(i), cases[i].bytes);
        EXPECT_EQ(shorts(devices[i]), cases[i].sent) << "case " << i;
    }
}

// A refused 0xF0 must still end the running status. The note before it left 0x90 in force, so
// otherwise the data 0x10, 0x20 that follows would go out as a note nobody played.
TEST_F(PxmpcTest, RefusedExclusiveStartLeavesNoNoteBehind) {
    const int dev = mmsystem::add_virtual_output("Out 1");
    mmsystem::hold_long_messages(dev, true);
    ASSERT_EQ(install(), 1);
    send(0, {0xF0, 0x7E, 0xF7}); // the device still holds this one
    send(0, {0x90, 60, 100});
    // The manager gives up the refused status byte and sends the rest of the message.
    EXPECT_EQ(driver.send(0xF0, 0), 0);
    send(0, {0x10, 0x20, 0xF7});
    EXPECT_THAT(shorts(dev), ElementsAre(std::vector<uint8_t>{0x90, 60, 100}));
    mmsystem::release_long_messages(dev);
    send(0, {0x90, 61, 100});
    EXPECT_THAT(shorts(dev), ElementsAre(std::vector<uint8_t>{0x90, 60, 100},
                                         std::vector<uint8_t>{0x90, 61, 100}));
    // Only the first exclusive is here: the one whose start was refused is lost whole, not sent in
    // part.
    EXPECT_THAT(longs(dev), ElementsAre(std::vector<uint8_t>{0xF0, 0x7E, 0xF7}));
}

// Makes one buffer allocation fail at a time and checks that the install reports it, leaves no
// device open and does not spoil a later install.
TEST_F(PxmpcTest, BuffersThatCannotBeSetUpFailTheInstall) {
    struct Case {
        // Three input buffers of two allocations each take numbers 1 to 6, and the output's header
        // is number 7. Number 6 is thus the data of the last input buffer, when the two before it
        // are already set up.
        int failing_allocation; // of the buffers, in the order they are allocated
        const char* message;
    };
    // Each of the input's three buffers is a header and its data, then the output's.
    const Case cases[] = {
        {1, "MPLX_MPC: MIDIHDR Alloc Failed!"},
        {2, "MPLX_MPC: MIDIHDR Data Alloc Failed!"},
        {6, "MPLX_MPC: MIDIHDR Data Alloc Failed!"},
        {7, "MPLX_MPC: MIDIHDR Alloc Failed!"},
    };
    mmsystem::add_virtual_output("Out 1");
    mmsystem::add_virtual_input("In 1");
    ASSERT_TRUE(driver.load("pxmpc.so")) << driver.error;
    // Clears the record each time so that port counts left from an earlier install cannot satisfy
    // or spoil the checks. The refresh succeeds only when no device is open, which shows that the
    // previous attempt cleaned up.
    auto install_again = [&] {
        EXPECT_TRUE(mmsystem::refresh_devices()) << "a device was left open";
        record = PORTDRIVER{};
        return driver.install(0, 0, 0, &record);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing_allocation);
        mmsystem::clear_messages();
        // Set before install_again, so a nothrow allocation made by the refresh inside it would
        // use up the count too and shift which buffer fails.
        nothrow_allocations_left = c.failing_allocation;
        EXPECT_EQ(install_again(), 0);
        nothrow_allocations_left = 0;
        EXPECT_EQ(record.out_port_count, 0);
        EXPECT_EQ(record.in_port_count, 0);
        EXPECT_THAT(mmsystem::messages(), testing::Contains(std::string(c.message)));
        EXPECT_TRUE(mmsystem::refresh_devices()) << "a device was left open";
        // With no port installed the byte is still reported as taken; 0 would mean a refusal.
        EXPECT_EQ(driver.send(0x90, 0), 1);
    }
    EXPECT_EQ(install_again(), 1) << "the next install, with memory to spare, works";
    EXPECT_EQ(record.out_port_count, 1);
    EXPECT_EQ(record.in_port_count, 1);
}

// An exclusive longer than the 512-byte buffer leaves in parts: 1000 bytes give one full message
// of 512 and a rest of 488. Joined, the parts must equal the original, so nothing is lost or added
// at the seam.
TEST_F(PxmpcTest, LongExclusiveLeavesIn512ByteMessages) {
    const int dev = mmsystem::add_virtual_output("Out 1");
    ASSERT_EQ(install(), 1);
    std::vector<uint8_t> sysex(1000);
    sysex.front() = 0xF0;
    // The remainder keeps each data byte below 0x80; a higher value would be a status byte and
    // break off the exclusive.
    for (size_t i = 1; i + 1 < sysex.size(); ++i) sysex[i] = uint8_t(i % 128);
    sysex.back() = 0xF7;
    send(0, sysex);
    send(0, {0xF7}); // a stray end of exclusive sends nothing
    const auto sent = longs(dev);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].size(), 512u);
    EXPECT_EQ(sent[1].size(), 488u);
    std::vector<uint8_t> joined = sent[0];
    joined.insert(joined.end(), sent[1].begin(), sent[1].end());
    EXPECT_EQ(joined, sysex);
}

// A long message stands for the moment its first byte reached the driver, whatever moment its
// last byte comes under: the manager hands an exclusive's end over as its own record, which may
// carry the moment of a period before (an end record without a time of its own) or after.
TEST_F(PxmpcTest, LongMessageCarriesTheMomentOfItsFirstByte) {
    constexpr uint64_t ms = 1000000;
    // Bytes handed to the driver together, under one moment in nanoseconds.
    struct Piece {
        std::vector<uint8_t> bytes;
        uint64_t moment;
    };
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
        std::vector<uint64_t> moments; // of the long messages that leave
    };
    // With 0xF0 in front, 511 of these bytes fill the first buffer. The other 89 and the closing
    // 0xF7 form the second message, which so begins at 5 ms and not at the 2 ms of its end.
    std::vector<uint8_t> data_600(600, 0x11);
    const Case cases[] = {
        {"end under an earlier moment",
         {{{0xF0, 0x43, 0x10}, 40 * ms}, {{0xF7}, 39 * ms}},
         {40 * ms}},
        {"end a period later", {{{0xF0, 0x43}, 40 * ms}, {{0x10, 0xF7}, 41 * ms}}, {40 * ms}},
        {"all under one moment", {{{0xF0, 0x7E, 0xF7}, 7 * ms}}, {7 * ms}},
        // The second buffer's first byte is the 512th of the message.
        {"two buffers", {{{0xF0}, 3 * ms}, {data_600, 5 * ms}, {{0xF7}, 2 * ms}}, {3 * ms, 5 * ms}},
    };
    const int dev = mmsystem::add_virtual_output("Out 1");
    ASSERT_EQ(install(), 1);
    // The device's list runs on through the cases, so this marks where the current case's messages
    // begin.
    size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Piece& p : c.pieces) {
            // Lives for one pass of the loop, so each piece is sent under its own moment and the
            // next one starts from a fresh scope.
            const platform::MomentScope moment(p.moment);
            send(0, p.bytes);
        }
        std::vector<uint64_t> moments;
        const auto sent = mmsystem::virtual_output_messages(dev);
        for (size_t i = seen; i < sent.size(); ++i)
            if (sent[i].is_long) moments.push_back(sent[i].moment_ns);
        seen = sent.size();
        EXPECT_EQ(moments, c.moments);
    }
}

// While the device holds the port's long buffer, a new exclusive cannot start and send answers 0,
// so the caller knows the byte was not taken. Once the buffer is released, the next exclusive goes
// through.
TEST_F(PxmpcTest, BusyLongBufferRefusesExclusiveBytesUntilDone) {
    const int dev = mmsystem::add_virtual_output("Out 1");
    mmsystem::hold_long_messages(dev, true);
    ASSERT_EQ(install(), 1);
    send(0, {0xF0, 0x7E, 0xF7});
    EXPECT_EQ(driver.send(0xF0, 0), 0);
    EXPECT_EQ(driver.send(0x90, 0), 1) << "short messages do not wait for the long buffer";
    mmsystem::release_long_messages(dev);
    send(0, {0xF0, 0x01, 0xF7});
    mmsystem::release_long_messages(dev);
    EXPECT_THAT(longs(dev), ElementsAre(std::vector<uint8_t>{0xF0, 0x7E, 0xF7},
                                        std::vector<uint8_t>{0xF0, 0x01, 0xF7}));
}

// An exclusive the device never takes (its queue stays full) is lost, but the port's long
// buffer is free again: the next exclusive leaves.
TEST_F(PxmpcTest, RefusedLongMessageLeavesThePortUsable) {
    const int dev = mmsystem::add_virtual_output("Out 1");
    ASSERT_EQ(install(), 1);
    mmsystem::refuse_long_messages(dev, true);
    send(0, {0xF0, 0x7E, 0xF7});
    mmsystem::refuse_long_messages(dev, false);
    // This is more than a probe: the accepted 0xF0 starts the exclusive that the next line
    // completes.
    EXPECT_EQ(driver.send(0xF0, 0), 1);
    send(0, {0x01, 0xF7});
    EXPECT_THAT(longs(dev), ElementsAre(std::vector<uint8_t>{0xF0, 0x01, 0xF7}));
}

TEST_F(PxmpcTest, InputReachesTheManagerByteByByte) {
    mmsystem::add_virtual_output("Out 1");
    const int in0 = mmsystem::add_virtual_input("Keys In 1");
    const int in1 = mmsystem::add_virtual_input("Pads In 2");
    ASSERT_EQ(install(), 1);
    ASSERT_EQ(record.in_port_count, 2);
    // The callback is registered for the driver's input port 0 under the manager's number 4. That
    // number comes back with each byte, and activate_in takes it too, not the driver's own port.
    ASSERT_EQ(driver.set_in_callback(drivers_test::store_in_bytes, 4, 0), 1);
    ASSERT_EQ(driver.set_in_callback(drivers_test::store_in_bytes, 5, 1), 1);
    driver.activate_in(4, 1);
    driver.activate_in(5, 1);
    std::vector<uint8_t> sysex(20);
    sysex.front() = 0xF0;
    for (size_t i = 1; i < 19; ++i) sysex[i] = uint8_t(i);
    sysex.back() = 0xF7;
    ASSERT_TRUE(mmsystem::virtual_input_long(in0, sysex));
    ASSERT_EQ(received_bytes().size(), 20u);
    for (size_t i = 0; i < 20; ++i) EXPECT_EQ(received_bytes()[i], (Received{sysex[i], 4}));
    received_bytes().clear();
    ASSERT_TRUE(mmsystem::virtual_input_short(in1, {0x91, 60, 90}));
    ASSERT_TRUE(mmsystem::virtual_input_short(in1, {0xC0, 3}));
    ASSERT_TRUE(mmsystem::virtual_input_short(in1, {0xF8}));
    EXPECT_THAT(received_bytes(),
                ElementsAre(Received{0x91, 5}, Received{60, 5}, Received{90, 5}, Received{0xC0, 5},
                            Received{3, 5}, Received{0xF8, 5}));
    // Three buffers keep coming back: many exclusives in a row all arrive.
    received_bytes().clear();
    // Ten exclusives of 20 bytes make 200, more than three buffers can hold unless each is handed
    // back to the device after use.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(mmsystem::virtual_input_long(in0, sysex));
    EXPECT_EQ(received_bytes().size(), 200u);
    received_bytes().clear();
    // Closes port 5 only; what its device sends from now on must not reach the callback.
    driver.activate_in(5, 0);
    ASSERT_TRUE(mmsystem::virtual_input_short(in1, {0x91, 60, 0}));
    EXPECT_TRUE(received_bytes().empty());
}

// With the first input excluded, the second becomes port 0 and its bytes arrive under that number.
// The install succeeds although there is no output device.
TEST_F(PxmpcTest, ExcludedInputIsNotOpened) {
    mmsystem::add_virtual_input("Keys In 1");
    const int in1 = mmsystem::add_virtual_input("Pads In 2");
    manager_setting("MIDIPlx.MMInputs", "MMDExclude0", "0");
    ASSERT_EQ(install(), 1);
    ASSERT_EQ(record.in_port_count, 1);
    EXPECT_EQ(port_name(0, true).first, "Pads ");
    driver.set_in_callback(drivers_test::store_in_bytes, 0, 0);
    driver.activate_in(0, 1);
    ASSERT_TRUE(mmsystem::virtual_input_short(in1, {0xFE}));
    EXPECT_THAT(received_bytes(), ElementsAre(Received{0xFE, 0}));
}

// Asks for a synthesizer with a missing sound font, for ALSA and for a JACK server that does not
// exist. Each failure must leave a message, while the virtual device still gets its port and
// plays.
TEST_F(PxmpcTest, MissingSystemsLeaveTheOtherDevicesWorking) {
    mm_setting("Synthesizer", "1");
    mm_setting("SoundFont", (home / "missing.sf2").string());
    mm_setting("ALSA", "1");
    mm_setting("JACK", "1");
    ::setenv("JACK_DEFAULT_SERVER", "virella-no-such-server", 1);
    const int dev = mmsystem::add_virtual_output("Out 1");
    ASSERT_EQ(install(), 1);
    ::unsetenv("JACK_DEFAULT_SERVER");
    EXPECT_EQ(record.out_port_count, 1) << "the virtual device only: the mapper's synth is gone";
    EXPECT_TRUE(has_message("sound font")) << testing::PrintToString(mmsystem::messages());
    EXPECT_TRUE(has_message("ALSA MIDI ports are not available"));
    EXPECT_TRUE(has_message("JACK MIDI ports are not available"));
    EXPECT_TRUE(has_message("MIDI Mapper"));
    send(0, {0x90, 1, 2});
    EXPECT_EQ(shorts(dev).size(), 1u);
}

// With neither an input nor an output, the install must report failure and not succeed with zero
// ports.
TEST_F(PxmpcTest, NoDeviceAtAllFailsTheInstall) {
    EXPECT_EQ(install(), 0);
    EXPECT_EQ(record.out_port_count, 0);
    EXPECT_EQ(record.in_port_count, 0);
}

// After remove, the devices must be closed and a second install must work with the library still
// loaded. A fresh record shows that the port count was written anew.
TEST_F(PxmpcTest, RemoveClosesEverythingAndAllowsANewInstall) {
    mmsystem::add_virtual_output("Out 1");
    mmsystem::add_virtual_input("In 1");
    ASSERT_EQ(install(), 1);
    driver.remove();
    EXPECT_TRUE(mmsystem::refresh_devices()) << "every device was closed";
    PORTDRIVER again{};
    EXPECT_EQ(driver.install(0, 0, 0, &again), 1);
    EXPECT_EQ(again.out_port_count, 1);
    // Striping is answered with 0, while setting a sync mode is accepted with 1.
    EXPECT_EQ(driver.stripe_tape(), 0);
    EXPECT_EQ(driver.set_sync(2, 0), 1);
}

} // namespace
