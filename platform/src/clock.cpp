#include "platform/clock.h"

#include "virtual_timers.h"

#include <ctime>

namespace platform {

uint64_t now_ns() {
    if (test_clock::enabled()) return detail::virtual_now_ns();
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

uint32_t ms_counter() {
    return uint32_t(now_ns() / 1000000u);
}

} // namespace platform
