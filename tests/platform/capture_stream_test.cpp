// The lock-free queue under many writers, and a streaming capture: complete, in order, and
// not kept in memory.
#include "platform/midi_wire.h"
#include "platform/mpsc_queue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;
namespace fs = std::filesystem;

namespace {

struct Item {
    uint32_t writer;
    uint32_t sequence;
};

TEST(MpscQueue, ManyWritersLoseNothingAndKeepEachWritersOrder) {
    // Static storage lets the writers' lambda use the queue without capturing it.
    static MpscQueue<Item, 1024> queue;
    // 200000 items pass through 1024 slots, so the ring wraps about 195 times and writers can find
    // it full.
    constexpr uint32_t writers = 4, each = 50000;
    std::vector<std::thread> threads;
    for (uint32_t w = 0; w < writers; ++w)
        threads.emplace_back([w] {
            // The count moves on only after a successful push, so a refused item is offered again
            // with the same sequence number.
            for (uint32_t i = 0; i < each;)
                if (queue.push({w, i})) ++i;
        });
    std::vector<uint32_t> next(writers, 0);
    uint32_t taken = 0;
    bool in_order = true;
    while (taken < writers * each) {
        Item item;
        if (!queue.pop(item)) continue;
        in_order &= item.sequence == next[item.writer];
        next[item.writer] = item.sequence + 1;
        ++taken;
    }
    // The queue is drained before the join: writers retrying on a full queue would not end without
    // a reader.
    for (auto& t : threads) t.join();
    EXPECT_TRUE(in_order);
    EXPECT_EQ(next, std::vector<uint32_t>(writers, each));
    Item spare;
    EXPECT_FALSE(queue.pop(spare)) << "nothing more than was pushed";
}

TEST(MpscQueue, AFullQueueRefusesAndTakesAgainOnceRead) {
    MpscQueue<Item, 4> queue;
    // The four slots are all usable; none is held back to tell full from empty.
    for (uint32_t i = 0; i < 4; ++i) EXPECT_TRUE(queue.push({0, i}));
    EXPECT_FALSE(queue.push({0, 4}));
    Item item;
    ASSERT_TRUE(queue.pop(item));
    EXPECT_EQ(item.sequence, 0u);
    EXPECT_TRUE(queue.push({0, 4}));
}

size_t resident_kb() {
    std::ifstream statm("/proc/self/statm");
    size_t size = 0, resident = 0;
    statm >> size >> resident;
    // The second field of statm counts resident pages, hence the page size.
    return resident * size_t(sysconf(_SC_PAGESIZE)) / 1024;
}

TEST(CaptureStream, ManyBytesFromSeveralThreadsReachTheFileWithoutStayingInMemory) {
    std::string file =
        (fs::temp_directory_path() / ("virella_stream_" + std::to_string(getpid()) + ".txt"))
            .string();
    constexpr uint32_t threads = 3, rounds = 40, per_round = 16000;
    size_t before = 0;
    {
        Capture capture(file);
        ASSERT_TRUE(capture.streaming());
        capture.flush();
        before = resident_kb();
        // Joining and flushing after each round limits what can be waiting to 3 * 16000 bytes.
        // Times run on across rounds, so each port's times count up by one from 0 to 639999.
        for (uint32_t round = 0; round < rounds; ++round) {
            std::vector<std::thread> writers;
            for (uint32_t t = 0; t < threads; ++t)
                writers.emplace_back([&, t] {
                    for (uint32_t i = 0; i < per_round; ++i)
                        capture.byte_out(uint8_t(t), uint8_t(i), uint64_t(round) * per_round + i);
                });
            for (auto& w : writers) w.join();
            capture.flush();
        }
        // 1.9 million bytes kept as records would take 30 MB.
        EXPECT_LT(resident_kb(), before + 8 * 1024) << "the bytes are not kept in memory";
        EXPECT_EQ(capture.lost(), 0u);
    }
    // The capture's scope has ended, so the file is read after the stream is closed.
    std::vector<CapturedByte> back;
    ASSERT_TRUE(Capture::read_file(file, back));
    ASSERT_EQ(back.size(), size_t(threads) * rounds * per_round);
    std::vector<uint64_t> next(threads, 0);
    bool in_order = true;
    for (const CapturedByte& b : back) {
        // The byte is checked against its time: time 16300 is index 300 of round 1, and 300 cut to
        // eight bits is 44.
        in_order &= b.time_ns == next[b.port] && b.byte == uint8_t(b.time_ns % per_round);
        next[b.port] = b.time_ns + 1;
    }
    EXPECT_TRUE(in_order) << "each writer's bytes in the order it gave them";
    fs::remove(file);
}

} // namespace
