/*
 * Takes the place of the manager's dialogs and message host in tests, answering at once and
 * writing down what was asked. The presenter logs its calls as text in call order, with questions
 * and boxes also kept whole. The host keeps posted and sent messages in one list under a mutex, in
 * order of arrival, with a flag that marks the sent ones.
 */
#include "midiplx/recording_host.h"

#include "platform/clock.h"

namespace midiplx {

void RecordingPresenter::create_dialog(uint16_t owner) {
    dialog_open = true;
    log.push_back("create " + std::to_string(owner));
}
void RecordingPresenter::close_dialog() {
    dialog_open = false;
    log.push_back("close");
}
void RecordingPresenter::set_item_text(int id, const std::string& text) {
    items[id] = text;
    log.push_back("text " + std::to_string(id) + " " + text);
}
void RecordingPresenter::enable_owner(uint16_t owner, bool enable) {
    log.push_back((enable ? "enable " : "disable ") + std::to_string(owner));
}
// Returns the answer the test set beforehand, so nothing waits for a user.
int RecordingPresenter::ask(const std::string& text, const std::string& caption, unsigned flags) {
    questions.push_back(Box{text, caption, flags});
    log.push_back("ask " + text);
    return answer;
}
void RecordingPresenter::message_box(const std::string& text, const std::string& caption,
                                     unsigned flags) {
    boxes.push_back(Box{text, caption, flags});
    log.push_back("box " + text);
}

// By default a yield steps the test clock, so code that yields while it waits for a timer moves
// virtual time on. A test may put its own function here or leave it empty.
RecordingHost::RecordingHost() : on_yield([] { platform::test_clock::step(); }) {}

void RecordingHost::post_message(uint16_t window, uint16_t msg, uint16_t wparam, int64_t lparam) {
    std::lock_guard<std::mutex> lock(mutex_);
    notices_.push_back(Notice{window, msg, wparam, lparam, false});
}

int32_t RecordingHost::send_message(uint16_t window, uint16_t msg, uint16_t wparam,
                                    int64_t lparam) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        notices_.push_back(Notice{window, msg, wparam, lparam, true});
    }
    // A message with no entry in answers gets 1; the notice is recorded either way.
    auto it = answers.find(msg);
    return it == answers.end() ? 1 : it->second;
}

void RecordingHost::yield() {
    if (on_yield) on_yield();
}

std::vector<Notice> RecordingHost::notices(uint16_t window) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Notice> out;
    for (const Notice& n : notices_)
        if (n.window == window) out.push_back(n);
    return out;
}

std::vector<Notice> RecordingHost::notices(uint16_t window, uint16_t msg) const {
    std::vector<Notice> out;
    // No lock is taken here because notices(window) takes it, and a std::mutex must not be locked
    // twice by one thread.
    for (const Notice& n : notices(window))
        if (n.msg == msg) out.push_back(n);
    return out;
}

std::vector<Notice> RecordingHost::all() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return notices_;
}

void RecordingHost::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    notices_.clear();
}

} // namespace midiplx
