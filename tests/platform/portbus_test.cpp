/*
 * Tests the emulated port bus and its pair of interrupt controllers: which device answers a port,
 * when a raised line reaches its handler, and how the interrupt flag holds delivery across
 * threads. Most tests raise IRQ 9, whose handler counts its calls in a shared record, and check
 * that count after each change of mask, service state or flag. Delivery happens inside the call
 * that makes it possible, so the count can be read straight afterwards.
 */
#include "machine_fixture.h"
#include "platform/portbus.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

constexpr uint8_t irq9_vector = 0x71;

// The counters are atomic because the handler may run on a device thread. The plain members are
// set by the tests while no handler is running.
struct Calls {
    std::atomic<int> count{0};
    std::atomic<int> depth{0};
    std::atomic<int> deepest{0};
    std::thread::id last_thread;
    bool acknowledge = true;
    bool raise_again_inside = false;
};
Calls calls;

void irq9_handler() {
    // Depth is 1 for an outer call and 2 for one nested in it; deepest keeps the maximum after the
    // calls have returned.
    const int d = ++calls.depth;
    calls.deepest = std::max(calls.deepest.load(), d);
    ++calls.count;
    calls.last_thread = std::this_thread::get_id();
    if (calls.acknowledge) {
        outp(0xA0, 0x20);
        outp(0x20, 0x20);
    }
    if (calls.raise_again_inside) {
        // Cleared before the raise, so the nested call does not raise again and the nesting stops
        // at two.
        calls.raise_again_inside = false;
        raise_irq(9); // after the end-of-interrupt: nests, as a receive handler expects
    }
    --calls.depth;
}

// The answer shows the offset from the device's base that the bus passed on: port 0x331 on base
// 0x330 reads 0x10 + 1 = 0x11.
class Echo : public PortDevice {
  public:
    uint8_t port_read(uint16_t offset) override { return uint8_t(0x10 + offset); }
    void port_write(uint16_t offset, uint8_t value) override { writes.push_back({offset, value}); }
    std::vector<std::pair<uint16_t, uint8_t>> writes;
};

class BusTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        calls.count = calls.depth = calls.deepest = 0;
        calls.acknowledge = true;
        calls.raise_again_inside = false;
        set_interrupt_vector(irq9_vector, irq9_handler);
    }
    // Only bit 1 of the second controller's mask, IRQ 9, is cleared; reading the mask first keeps
    // the other lines as they are.
    static void unmask_irq9() { outp(0xA1, uint8_t(inp(0xA1) & ~0x02)); }
};

TEST_F(BusTest, DevicesAnswerTheirRangeOnly) {
    Echo a, b;
    EXPECT_TRUE(attach_device(0x330, 2, &a));
    // Ports 0x331..0x332 share 0x331 with the first device. A refused attach leaves nothing
    // behind, so the same device can be attached at 0x332 below.
    EXPECT_FALSE(attach_device(0x331, 2, &b)); // overlaps
    EXPECT_FALSE(attach_device(0x20, 2, &b));  // the interrupt controller's ports
    EXPECT_FALSE(attach_device(0x42, 1, &b));  // the 8253's
    EXPECT_TRUE(attach_device(0x332, 2, &b));
    EXPECT_EQ(inp(0x331), 0x11);
    EXPECT_EQ(inp(0x332), 0x10);
    EXPECT_EQ(inp(0x334), 0xFF); // nobody there
    outp(0x333, 0x5A);
    EXPECT_EQ(b.writes, (std::vector<std::pair<uint16_t, uint8_t>>{{1, 0x5A}}));
    detach_device(&a);
    EXPECT_EQ(inp(0x330), 0xFF);
}

TEST_F(BusTest, PowerOnStateAndReset) {
    EXPECT_EQ(inp(0x21), 0xB8);
    EXPECT_EQ(inp(0xA1), 0xFF);
    const InterruptHandler bios = get_interrupt_vector(0x08);
    EXPECT_NE(bios, nullptr);
    Echo device;
    attach_device(0x300, 1, &device);
    outp(0x21, 0x00);
    // The mask, the vector and the device are all changed first, so each check after the reset
    // proves that something was restored.
    set_interrupt_vector(0x08, nullptr);
    reset_machine();
    EXPECT_EQ(inp(0x21), 0xB8);
    EXPECT_EQ(get_interrupt_vector(0x08), bios);
    EXPECT_EQ(get_interrupt_vector(irq9_vector) == irq9_handler, false);
    EXPECT_EQ(inp(0x300), 0xFF);
    raise_irq(0); // the default interrupt 8 counts a BIOS tick and ends the interrupt
    raise_irq(0);
    EXPECT_EQ(bios_tick_count(), 2u);
}

TEST_F(BusTest, MaskedRequestWaitsForTheUnmask) {
    raise_irq(9);
    EXPECT_EQ(calls.count, 0);
    unmask_irq9();
    EXPECT_EQ(calls.count, 1);
    raise_irq(9);
    EXPECT_EQ(calls.count, 2);
    outp(0x21, uint8_t(inp(0x21) | 0x04)); // the cascade line masks the whole slave
    raise_irq(9);
    EXPECT_EQ(calls.count, 2);
    outp(0x21, uint8_t(inp(0x21) & ~0x04));
    EXPECT_EQ(calls.count, 3);
}

TEST_F(BusTest, LineInServiceWaitsForItsEndOfInterrupt) {
    calls.acknowledge = false;
    unmask_irq9();
    raise_irq(9);
    // The first call sent no end-of-interrupt, so this request is remembered but not delivered.
    raise_irq(9);
    EXPECT_EQ(calls.count, 1);
    // 0x0B makes later reads of these ports return the lines in service: 0x02 is IRQ 9 on the
    // second controller, 0x04 the cascade on the first.
    outp(0xA0, 0x0B); // read the in-service registers
    outp(0x20, 0x0B);
    EXPECT_EQ(inp(0xA0), 0x02);
    EXPECT_EQ(inp(0x20), 0x04);
    outp(0xA0, 0x20);
    EXPECT_EQ(calls.count, 1); // the master still has the cascade in service
    // Must come before the next write, which delivers the pending request at once; that call then
    // ends its own interrupt and leaves nothing in service.
    calls.acknowledge = true;
    outp(0x20, 0x20);
    EXPECT_EQ(calls.count, 2);
    EXPECT_EQ(inp(0xA0), 0x00);
}

TEST_F(BusTest, RequestRaisedInsideAHandlerAfterItsEndOfInterruptNests) {
    unmask_irq9();
    calls.raise_again_inside = true;
    raise_irq(9);
    EXPECT_EQ(calls.count, 2);
    EXPECT_EQ(calls.deepest, 2);
}

TEST_F(BusTest, DisabledInterruptsHoldDeliveryOnThisThread) {
    unmask_irq9();
    {
        InterruptGuard outer;
        // The inner guard is destroyed first and must not turn interrupts on while the outer one
        // still holds them; delivery comes with the outer one's end.
        InterruptGuard inner; // nestable
        raise_irq(9);
        EXPECT_EQ(calls.count, 0);
    }
    EXPECT_EQ(calls.count, 1);
}

TEST_F(BusTest, DisabledInterruptsHoldDeliveryFromOtherThreads) {
    unmask_irq9();
    disable_interrupts();
    std::thread device([] { raise_irq(9); }); // must not block on the flag
    device.join();
    EXPECT_EQ(calls.count, 0);
    enable_interrupts();
    EXPECT_EQ(calls.count, 1);
    // The held request runs on the thread that enables interrupts, not on the one that raised it,
    // which has already ended.
    EXPECT_EQ(calls.last_thread, std::this_thread::get_id());
}

// Whether a thread of this process is asleep (blocked in the kernel, as on a lock), from its
// state letter in /proc.
bool thread_asleep(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const size_t paren = text.rfind(')'); // the name may hold spaces and parentheses
    // The state letter stands two characters after the closing parenthesis, as in "(name) S".
    return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'S';
}

TEST_F(BusTest, DisableWaitsForAHandlerRunningElsewhere) {
    // Static because the handler below must be a lambda without captures to convert to a plain
    // function pointer. The next line resets them in case the test is repeated in one process.
    static std::atomic<bool> inside{false}, release{false}, done{false};
    inside = release = done = false;
    set_interrupt_vector(irq9_vector, [] {
        inside = true;
        while (!release) std::this_thread::yield();
        outp(0xA0, 0x20);
        outp(0x20, 0x20);
        done = true;
    });
    unmask_irq9();
    std::thread device([] { raise_irq(9); });
    while (!inside) std::this_thread::yield();
    std::atomic<bool> entered{false};
    std::atomic<pid_t> client_tid{0};
    std::thread client([&] {
        client_tid = pid_t(syscall(SYS_gettid));
        InterruptGuard guard;
        entered = true;
        // The handler sets done as its last step, so a guard that returned too early would find it
        // false.
        EXPECT_TRUE(done.load()); // never inside the handler's critical section
    });
    // The handler goes on only once the client is asleep in the guard, waiting for the flag.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool asleep = false;
    while (!asleep && !entered && std::chrono::steady_clock::now() < deadline) {
        // The id is 0 until the client thread has stored it, and there is no state to look up
        // before that.
        asleep = client_tid != 0 && thread_asleep(client_tid);
        std::this_thread::yield();
    }
    // These checks are not fatal on purpose: leaving the test here would destroy two running
    // threads, which ends the process, and the handler would never be released.
    EXPECT_TRUE(asleep) << "the client did not wait for the handler";
    EXPECT_FALSE(entered.load());
    release = true;
    device.join();
    client.join();
    EXPECT_TRUE(entered.load());
}

} // namespace
