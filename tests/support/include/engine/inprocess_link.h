// The engine's link to a manager core running in this process, for tests and benchmarks: the
// core's posted notices queue here, sent ones go straight to the engine, and every wait steps
// the platform's test clock (when it is enabled) so that a whole run happens in virtual time.
#pragma once
#include "engine/manager_link.h"

#include <midiplx/core.h>
#include <midiplx/recording_host.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace virella {

class InProcessLink : public ManagerLink, public midiplx::Host {
  public:
    InProcessLink();
    ~InProcessLink() override;

    midiplx::Manager& manager() { return *manager_; }
    midiplx::RecordingPresenter& presenter_log() { return presenter_; }

    // Faults a test asks for: the library does not load; allocation number n (0-based, rings
    // and blocks counted together) fails; page locking fails from allocation n on.
    bool fail_load = false;
    int fail_allocation = -1;
    int fail_lock = -1;
    // Every notice taken by next_notice, in order (tests read what the engine was told).
    std::vector<ManagerNotice> taken;

    // ManagerLink
    bool load_library() override { return !fail_load; }
    RINGBUF* allocate_ring(uint16_t size) override;
    void* allocate_block(uint32_t bytes) override;
    void free_block(void* block) override;
    bool page_lock(void* block) override;
    void set_sent_handler(uint16_t window, SentNoticeHandler handler) override;
    int next_notice(ManagerNotice& out, int timeout_ms) override;
    uint32_t now_ms() override;
    void idle() override;

    int16_t OPENMIDI(uint16_t instance, uint16_t window, int16_t flags, RINGBUF* in_ring,
                     RINGBUF* out_ring) override;
    void CLOSEMIDI(int16_t handle) override;
    int16_t STOREMIDIOUT(int16_t handle, const uint8_t* message, int16_t port,
                         size_t length) override;
    int32_t INFOMIDI(int16_t selector) override;
    void SETFLAGSMIDI(int16_t selector, uint16_t value) override;
    int16_t STARTMIDICLOCK(int16_t from_zero) override;
    int16_t STOPMIDICLOCK() override;
    int16_t REWINDMIDI() override;
    uint32_t SETMIDITICKPOSITION(uint32_t ticks) override;
    uint32_t SETMIDIMSECPOSITION(uint32_t ms) override;
    int16_t FASTFORWARDMIDI() override;
    int16_t NORMFORWARDMIDI() override;
    void CLOCKACKMIDI(int16_t handle) override;
    int16_t SETMIDITEMPOMAP(int16_t handle, RINGBUF* buffer) override;
    void SETMIDIINCHANNEL(int16_t port, int16_t channel) override;
    int16_t SETMIDIINTHRU(int16_t in_port, int16_t out_port) override;
    int16_t GETMIDIPORTNAME(char* buffer, int16_t port, int16_t input) override;

    // midiplx::Host
    void post_message(uint16_t window, uint16_t msg, uint16_t wparam, int64_t lparam) override;
    int32_t send_message(uint16_t window, uint16_t msg, uint16_t wparam, int64_t lparam) override;
    void yield() override;
    midiplx::Presenter& presenter() override { return presenter_; }

    // Posted notices not yet taken.
    size_t pending_notices();

  private:
    void* allocate(size_t bytes);

    midiplx::RecordingPresenter presenter_;
    std::unique_ptr<midiplx::Manager> manager_;
    std::mutex mutex_;
    std::deque<ManagerNotice> posted_;
    std::map<uint16_t, SentNoticeHandler> handlers_;
    std::map<void*, std::unique_ptr<uint64_t[]>> blocks_;
    int allocations_ = 0;
    std::map<void*, int> allocation_number_;
};

} // namespace virella
