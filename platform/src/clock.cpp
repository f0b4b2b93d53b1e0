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

namespace {
thread_local uint64_t thread_moment = 0; // 0: none set
} // namespace

uint64_t moment_ns() {
    return thread_moment ? thread_moment : now_ns();
}

MomentScope::MomentScope(uint64_t ns) : saved_(thread_moment) {
    thread_moment = ns ? ns : 1;
}

MomentScope::~MomentScope() {
    thread_moment = saved_;
}

uint32_t ms_counter() {
    return uint32_t(now_ns() / 1000000u);
}

} // namespace platform
