// Opening a device while another thread reads the device lists anew: the id looked up may no
// longer name that device when the open goes on.
#include "mm_fixture.h"

// The library's own lock of device opens, held here to stop an open half-way.
#include "../../platform/mmsystem/mm_handles.h"

#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// Whether the thread is asleep (blocked), from its state in /proc.
bool thread_sleeping(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S';
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

class MmOpenTest : public drivers_test::MmFixture {};

TEST_F(MmOpenTest, InputWhoseListWasReadAnewIsRefusedNotIndexed) {
    mmsystem::add_virtual_input("Keys In 1");
    mmsystem::add_virtual_input("Pads In 2");
    ASSERT_TRUE(mmsystem::refresh_devices());
    ASSERT_EQ(midiInGetNumDevs(), 2u);

    std::unique_lock hold(mmsystem::open_mutex());
    std::atomic<pid_t> opener{0};
    auto opened = std::async(std::launch::async, [&] {
        opener = pid_t(syscall(SYS_gettid));
        HMIDIIN handle = nullptr;
        const MMRESULT result = midiInOpen(&handle, 1, 0, 0, CALLBACK_NULL);
        if (handle) midiInClose(handle);
        return result;
    });
    // The open has found its device and waits for the lock; meanwhile the inputs go away.
    ASSERT_TRUE(wait_until([&] { return opener != 0 && thread_sleeping(opener); },
                           std::chrono::seconds(10)));
    ASSERT_TRUE(mmsystem::remove_virtual_devices());
    ASSERT_TRUE(mmsystem::refresh_devices());
    ASSERT_EQ(midiInGetNumDevs(), 0u);
    hold.unlock();
    EXPECT_EQ(opened.get(), MMRESULT(MMSYSERR_BADDEVICEID));
    EXPECT_TRUE(mmsystem::refresh_devices()) << "nothing was left open";
}

} // namespace
