/*
 * Runs the MIDI manager inside the test's own process and passes client calls straight to it, with
 * the link handing itself to the manager for memory, messages and yielding. Messages the manager
 * posts wait in a queue under mutex_ until next_notice takes them, while messages it sends run the
 * window's handler at once on the calling thread. A caller waiting in next_notice, or a yield,
 * moves time on through idle. Tests can make one numbered allocation or page lock fail.
 */
#include "engine/inprocess_link.h"

#include <platform/clock.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace virella {

InProcessLink::InProcessLink() : manager_(std::make_unique<midiplx::Manager>(*this)) {}

InProcessLink::~InProcessLink() {
    manager_.reset(); // shuts the core down while the blocks it points at still exist
}

void* InProcessLink::allocate(size_t bytes) {
    // The number is taken before the failure test, so a refused request uses one up and the next
    // request can succeed.
    const int number = allocations_++;
    if (number == fail_allocation) return nullptr;
    // Whole 8-byte words keep the block aligned for the structures laid over it: 9 bytes become (9
    // + 7) / 8 = 2 words, 16 bytes, cleared to zero.
    auto words = std::make_unique<uint64_t[]>((bytes + 7) / 8);
    std::memset(words.get(), 0, (bytes + 7) / 8 * 8);
    void* block = words.get();
    // The map owns the block from here on. Moving the pointer does not move the memory, so the
    // address in block stays good until free_block or the link's end.
    blocks_[block] = std::move(words);
    allocation_number_[block] = number;
    return block;
}

RINGBUF* InProcessLink::allocate_ring(uint16_t size) {
    auto* ring = static_cast<RINGBUF*>(allocate(RINGBUF_BLOCK_SIZE(size)));
    // The block comes zeroed, so the size has to be filled in; a refused allocation is passed on
    // as null.
    if (ring) ring->size = size;
    return ring;
}

void* InProcessLink::allocate_block(uint32_t bytes) {
    return allocate(bytes);
}

void InProcessLink::free_block(void* block) {
    // Erasing the entry is what frees the memory. A pointer that is not in the maps, null
    // included, changes nothing.
    blocks_.erase(block);
    allocation_number_.erase(block);
}

bool InProcessLink::page_lock(void* block) {
    auto it = allocation_number_.find(block);
    // Fails just for the block whose allocation number is fail_lock; a pointer that allocate did
    // not hand out counts as locked.
    return it == allocation_number_.end() || it->second != fail_lock;
}

void InProcessLink::set_sent_handler(uint16_t window, SentNoticeHandler handler) {
    std::lock_guard lock(mutex_);
    // An empty handler removes the entry, so send_message finds either something it can call or no
    // entry.
    if (handler)
        handlers_[window] = std::move(handler);
    else
        handlers_.erase(window);
}

size_t InProcessLink::pending_notices() {
    std::lock_guard lock(mutex_);
    return posted_.size();
}

int InProcessLink::next_notice(ManagerNotice& out, int timeout_ms) {
    // A wait "for ever" is bounded all the same: virtual time would otherwise run without end.
    const uint32_t wait = timeout_ms < 0 ? 600000u : uint32_t(timeout_ms);
    // The unsigned difference stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 is 0x20,
    // or 32 ms.
    const uint32_t start = now_ms();
    for (;;) {
        {
            // The lock ends with this block, before idle runs: a timer interrupt there may post a
            // message, and post_message takes the same mutex. The queue is looked at before the
            // clock, so a timeout of 0 still takes a waiting notice.
            std::lock_guard lock(mutex_);
            if (!posted_.empty()) {
                out = posted_.front();
                posted_.pop_front();
                taken.push_back(out);
                return 1;
            }
        }
        if (now_ms() - start >= wait) return 0;
        idle();
    }
}

uint32_t InProcessLink::now_ms() {
    return platform::ms_counter();
}

void InProcessLink::idle() {
    if (!platform::test_clock::enabled()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    // One timer interrupt; with no timer installed, a millisecond of nothing.
    if (!platform::test_clock::step()) platform::test_clock::advance_ms(1);
}

void InProcessLink::post_message(uint16_t window, uint16_t msg, uint16_t wparam, int64_t lparam) {
    std::lock_guard lock(mutex_);
    posted_.push_back(ManagerNotice{window, msg, wparam, lparam});
}

int32_t InProcessLink::send_message(uint16_t window, uint16_t msg, uint16_t wparam,
                                    int64_t lparam) {
    SentNoticeHandler handler;
    {
        std::lock_guard lock(mutex_);
        auto it = handlers_.find(window);
        if (it == handlers_.end()) return 0;
        // The handler is copied under the lock and called without it, so it may post messages or
        // change handlers itself. A window with no handler answers 0.
        handler = it->second;
    }
    return handler(ManagerNotice{window, msg, wparam, lparam});
}

void InProcessLink::yield() {
    idle();
}

// From here down the calls go to the manager unchanged, on the caller's thread, and results come
// back as they are.
int16_t InProcessLink::OPENMIDI(uint16_t instance, uint16_t window, int16_t flags, RINGBUF* in_ring,
                                RINGBUF* out_ring) {
    return manager_->OPENMIDI(instance, window, flags, in_ring, out_ring);
}
void InProcessLink::CLOSEMIDI(int16_t handle) {
    manager_->CLOSEMIDI(handle);
}
int16_t InProcessLink::STOREMIDIOUT(int16_t handle, const uint8_t* message, int16_t port,
                                    size_t length) {
    return manager_->STOREMIDIOUT(handle, message, port, length);
}
int32_t InProcessLink::INFOMIDI(int16_t selector) {
    return manager_->INFOMIDI(selector);
}
void InProcessLink::SETFLAGSMIDI(int16_t selector, uint16_t value) {
    manager_->SETFLAGSMIDI(selector, value);
}
int16_t InProcessLink::STARTMIDICLOCK(int16_t from_zero) {
    return manager_->STARTMIDICLOCK(from_zero);
}
int16_t InProcessLink::STOPMIDICLOCK() {
    return manager_->STOPMIDICLOCK();
}
int16_t InProcessLink::REWINDMIDI() {
    return manager_->REWINDMIDI();
}
uint32_t InProcessLink::SETMIDITICKPOSITION(uint32_t ticks) {
    return manager_->SETMIDITICKPOSITION(ticks);
}
uint32_t InProcessLink::SETMIDIMSECPOSITION(uint32_t ms) {
    return manager_->SETMIDIMSECPOSITION(ms);
}
int16_t InProcessLink::FASTFORWARDMIDI() {
    return manager_->FASTFORWARDMIDI();
}
int16_t InProcessLink::NORMFORWARDMIDI() {
    return manager_->NORMFORWARDMIDI();
}
void InProcessLink::CLOCKACKMIDI(int16_t handle) {
    manager_->CLOCKACKMIDI(handle);
}
int16_t InProcessLink::SETMIDITEMPOMAP(int16_t handle, RINGBUF* buffer) {
    return manager_->SETMIDITEMPOMAP(handle, buffer);
}
void InProcessLink::SETMIDIINCHANNEL(int16_t port, int16_t channel) {
    manager_->SETMIDIINCHANNEL(port, channel);
}
int16_t InProcessLink::SETMIDIINTHRU(int16_t in_port, int16_t out_port) {
    return manager_->SETMIDIINTHRU(in_port, out_port);
}
int16_t InProcessLink::GETMIDIPORTNAME(char* buffer, int16_t port, int16_t input) {
    return manager_->GETMIDIPORTNAME(buffer, port, input);
}

} // namespace virella
