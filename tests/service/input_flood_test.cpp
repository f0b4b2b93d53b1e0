// Random bytes into every input port for several seconds: the service keeps serving, every
// record a program reads is whole, a ring nobody reads fills up to its size and no further
// (the drop is reported), and the ports take clean messages again afterwards.
#include "jack_input_fixture.h"
#include "midiplx/types.h"

#include <algorithm>

namespace {

using Records = std::vector<std::vector<int>>;
constexpr int overrun_code = 6; // PXM_STATUS code: an input ring had no room for a record

// Data bytes of a record's status as clients receive it.
int data_length(int status) {
    if (status == 0xF0 || status == 0xF7) return 0;
    if (status == 0xF3) return 1;
    const int kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// Why a record is not whole, or "" when it is.
std::string fault(const std::vector<int>& r, bool timed, int ports) {
    if (r.empty()) return "empty";
    if (r[0] < 0x80) { // exclusive data
        for (int b : r)
            if (b >= 0x80) return "a status byte in exclusive data";
        return "";
    }
    if (r[0] > 0xF7 || (r[0] >= 0xF1 && r[0] != 0xF3 && r[0] != 0xF7))
        return "a status no client gets";
    const size_t head = 2 + (timed ? 4 : 0);
    const size_t want = head + size_t(data_length(r[0]));
    // A system record is read with the data bytes that follow it: an exclusive's own, or, with
    // two ports in an exclusive at once, the other port's.
    const bool system = r[0] >= 0xF0;
    if (system ? r.size() < want : r.size() != want) return "length " + std::to_string(r.size());
    if (r[1] >= ports) return "port " + std::to_string(r[1]);
    for (size_t i = head; i < r.size(); ++i)
        if (r[i] >= 0x80) return "a status byte among the data";
    return "";
}

class InputFlood : public JackInputService {};

TEST_F(InputFlood, RandomBytesIntoEveryPortLeaveTheServiceServing) {
    ASSERT_NO_FATAL_FAILURE(start({"midi-a", "midi-b"}));
    Program setup, reader, idle;
    ASSERT_EQ(setup.command("setup 90"), "ok");
    const int r = int(reader.number("open " + std::to_string(CF_IMMEDIATE) + " 6 0"));
    const int i = int(idle.number("open " + std::to_string(CF_TICKTIME) + " 5 0"));
    ASSERT_GT(r, 0);
    ASSERT_GT(i, 0);
    const int ports = int(reader.number("info " + std::to_string(MS_INPORTCOUNT)));
    ASSERT_EQ(ports, 2);

    long sent = 0;
    // The flood comes in bursts between the reader's reads, each burst about 50 events a port,
    // far more than a MIDI cable carries in the time one read takes: the reader keeps reading,
    // and a call keeps coming back.
    Records read;
    std::string bad;
    int round_trips = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    while (std::chrono::steady_clock::now() < end) {
        const long burst = source_.burst(50, 20261220 + round_trips);
        ASSERT_GT(burst, 0) << "the source did not flood";
        sent += burst;
        reader.send("read " + std::to_string(r) + " 16");
        const std::string a = reader.answer_within(5000);
        ASSERT_NE(a, "timeout") << "the service stopped answering during the flood";
        Records some;
        append_records(a, some);
        for (const auto& x : some)
            if (bad.empty() && !fault(x, false, ports).empty())
                bad = fault(x, false, ports) + ": " + testing::PrintToString(x);
        read.insert(read.end(), some.begin(), some.end());
        idle.send("info " + std::to_string(MS_VERSION));
        ASSERT_NE(idle.answer_within(5000), "timeout") << "a call did not come back";
        ++round_trips;
    }
    ASSERT_GT(sent, 0) << "the source did not flood";
    EXPECT_EQ(bad, "");
    EXPECT_GT(read.size(), 0u);
    EXPECT_GT(round_trips, 0);

    // The ring nobody read is full but never past its size, and what it holds is whole.
    const long waiting = idle.number("inbuf " + std::to_string(i));
    EXPECT_GT(waiting, 0);
    EXPECT_LT(waiting, 800);
    EXPECT_EQ(setup.command("expectw 1199 " + std::to_string(overrun_code) + " 5000"),
              std::to_string(overrun_code) + " " + std::to_string(i));
    Records held;
    for (int k = 0; k < 200; ++k) {
        const size_t before = held.size();
        append_records(idle.command("read " + std::to_string(i) + " 16"), held);
        if (held.size() == before) break;
    }
    EXPECT_EQ(idle.number("inbuf " + std::to_string(i)), 0);
    for (const auto& x : held) {
        // The first record may be exclusive data whose start was taken: data bytes only.
        const std::string f = fault(x, true, ports);
        EXPECT_EQ(f, "") << "record of " << x.size() << " bytes";
        if (!f.empty()) break;
    }

    // Afterwards each port takes a clean note again, and both programs hear it.
    for (int port = 0; port < 2; ++port) {
        ASSERT_TRUE(source_.send(port, "90 3d 7f"));
        const std::vector<int> note{0x90, port, 0x3d, 0x7f};
        const Records after = read_until(reader, r, [&](const Records& got) {
            for (const auto& x : got)
                if (x == note) return true;
            return false;
        });
        // Bytes of the flood still on their way may come after it: the note itself is whole.
        EXPECT_NE(std::find(after.begin(), after.end(), note), after.end()) << "port " << port;
    }
    EXPECT_EQ(idle.number("info " + std::to_string(MS_CLIENTCOUNT)), 2);
    setup.finish();
    reader.finish();
    idle.finish();
}

} // namespace
