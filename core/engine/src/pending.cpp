// The engine without waits: immediate messages that found no room wait here in order, and a
// start waits for its setup to leave the ring. poll() advances both; each gives up after the
// same bound the waiting engine keeps.
#include "ring_io.h"
#include "walk.h"

namespace virella {

bool Engine::enqueue(bool record, std::span<const uint8_t> bytes, uint8_t port) {
    if (immediate_stalled_) return false;
    if (queued_bytes_ + bytes.size() > config_.queue_bytes) return false;
    if (queued_.empty()) queued_since_ = link_.now_ms();
    queued_.push_back(Queued{record, port, {bytes.begin(), bytes.end()}});
    queued_bytes_ += bytes.size();
    view_.poll_soon();
    return true;
}

// Moves what fits; true when the queue is empty.
bool Engine::flush_queue() {
    while (!queued_.empty()) {
        const Queued& q = queued_.front();
        if (q.record) {
            if (!ring_io::put(imm_out_, q.bytes)) break;
        } else {
            if (ring_io::room(imm_out_) < q.bytes.size() + (q.bytes[0] == 0xF0 ? 10 : 4)) break;
            store_whole(q.bytes, q.port);
        }
        queued_bytes_ -= q.bytes.size();
        queued_.pop_front();
        queued_since_ = link_.now_ms();
        immediate_stalled_ = false;
    }
    if (queued_.empty()) return true;
    if (link_.now_ms() - queued_since_ >= config_.immediate_wait_ms) {
        // The manager has stopped draining: what waits is dropped, and later messages are
        // refused until one is stored again.
        queued_.clear();
        queued_bytes_ = 0;
        immediate_stalled_ = true;
        return true;
    }
    return false;
}

void Engine::poll() {
    if (!open_) return;
    const bool flushed = flush_queue();
    if (start_pending_) {
        if (flushed && ring_io::empty(imm_out_)) {
            start_pending_ = false;
            start_clock();
        } else if (link_.now_ms() - start_asked_ >= config_.start_wait_ms) {
            start_pending_ = false;
            view_.beep();
        }
    }
    if (pending()) view_.poll_soon();
}

} // namespace virella
