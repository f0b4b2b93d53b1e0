// A host that records every notice per window and every start-up dialog action, for tests and
// benchmarks that run the core in-process. Answers to sent notices and questions are programmable;
// yield() steps the test clock by default, so STARTMIDICLOCK's wait runs in virtual time.
#pragma once
#include "midiplx/core.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace midiplx {

struct Notice {
    uint16_t window;
    uint16_t msg;
    uint16_t wparam;
    int64_t lparam;
    bool sent; // send_message rather than post_message
    bool operator==(const Notice&) const = default;
};

class RecordingPresenter : public Presenter {
  public:
    struct Box {
        std::string text, caption;
        unsigned flags;
    };
    void create_dialog(uint16_t owner) override;
    void close_dialog() override;
    void set_item_text(int id, const std::string& text) override;
    void enable_owner(uint16_t owner, bool enable) override;
    int ask(const std::string& text, const std::string& caption, unsigned flags) override;
    void message_box(const std::string& text, const std::string& caption, unsigned flags) override;

    int answer = id_ok;           // what ask() returns
    std::vector<std::string> log; // "create 5", "text 200 Loading:", "close", ...
    std::vector<Box> questions, boxes;
    std::map<int, std::string> items; // last text per control
    bool dialog_open = false;
};

class RecordingHost : public Host {
  public:
    RecordingHost();
    void post_message(uint16_t window, uint16_t msg, uint16_t wparam, int64_t lparam) override;
    int32_t send_message(uint16_t window, uint16_t msg, uint16_t wparam, int64_t lparam) override;
    void yield() override;
    Presenter& presenter() override { return presenter_; }

    // Every notice for a window, in order; and those of one message number.
    std::vector<Notice> notices(uint16_t window) const;
    std::vector<Notice> notices(uint16_t window, uint16_t msg) const;
    std::vector<Notice> all() const;
    void clear();

    // The answer send_message gives for a message number (default 1).
    std::map<uint16_t, int32_t> answers;
    // Called by yield(); the default steps the test clock once.
    std::function<void()> on_yield;
    RecordingPresenter presenter_;

  private:
    mutable std::mutex mutex_;
    std::vector<Notice> notices_;
};

} // namespace midiplx
