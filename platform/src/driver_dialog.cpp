#include "platform/driver_dialog.h"

#include "platform/clock.h"
#include "platform/profile.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace platform {

// One open dialog under a script: its controls' state, its timer and its end.
class ScriptedDialog : public DialogWindow {
  public:
    ScriptedDialog(ScriptedUi& ui, const DialogTemplate& t) : ui_(ui), template_(t) {
        for (const DialogControl& c : t.controls) state_[c.id] = {c.text, false};
    }
    void set_text(int id, const std::string& text) override {
        state_[id].text = text;
        std::lock_guard lock(ui_.mutex_);
        ui_.texts_[{template_.name, id}].push_back(text);
    }
    std::string text(int id) const override {
        auto i = state_.find(id);
        return i == state_.end() ? std::string() : i->second.text;
    }
    void set_checked(int id, bool on) override {
        const DialogControl* c = control(id);
        if (on && c && c->kind == ControlKind::radio)
            for (const DialogControl& other : template_.controls)
                if (other.kind == ControlKind::radio && other.group == c->group)
                    state_[other.id].checked = false;
        state_[id].checked = on;
    }
    bool checked(int id) const override {
        auto i = state_.find(id);
        return i != state_.end() && i->second.checked;
    }
    void message_box(const std::string& text, const std::string& caption, unsigned flags) override {
        ui_.message_box(text, caption, flags);
    }
    void start_timer(uint32_t period_ms) override { timer_ms_ = period_ms; }
    void stop_timer() override { timer_ms_ = 0; }
    void end(int result) override {
        ended_ = true;
        result_ = result;
    }

    int run(DialogProc procedure, const std::string& script) {
        procedure(this, dialog_init, 0);
        std::istringstream steps(script);
        std::string step;
        while (!ended_ && std::getline(steps, step, ';')) perform(procedure, step);
        if (!ended_) procedure(this, dialog_command, template_.cancel_id);
        return ended_ ? result_ : template_.cancel_id;
    }

  private:
    struct State {
        std::string text;
        bool checked;
    };
    const DialogControl* control(int id) const {
        for (const DialogControl& c : template_.controls)
            if (c.id == id) return &c;
        return nullptr;
    }
    void perform(DialogProc procedure, const std::string& step) {
        std::istringstream words(step);
        std::string verb;
        int id = 0;
        if (!(words >> verb)) return;
        if (verb == "tick") {
            int count = 1;
            words >> count;
            for (int n = 0; n < count && !ended_ && timer_ms_; ++n) {
                if (test_clock::enabled())
                    test_clock::advance_ms(timer_ms_);
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(timer_ms_));
                procedure(this, dialog_timer, 0);
            }
            return;
        }
        if (!(words >> id)) return;
        if (verb == "set") {
            std::string rest;
            std::getline(words, rest);
            const size_t first = rest.find_first_not_of(' ');
            state_[id].text = first == std::string::npos ? std::string() : rest.substr(first);
        } else if (verb == "check") {
            set_checked(id, true);
        } else if (verb == "press") {
            procedure(this, dialog_command, id);
        }
    }

    ScriptedUi& ui_;
    const DialogTemplate& template_;
    std::map<int, State> state_;
    uint32_t timer_ms_ = 0;
    bool ended_ = false;
    int result_ = 0;
};

namespace {

std::atomic<DriverUi*> host{nullptr};

ScriptedUi& default_ui() {
    static ScriptedUi* ui = new ScriptedUi(true, default_dialog_script_path());
    return *ui;
}

} // namespace

DriverUi& driver_ui() {
    DriverUi* ui = host.load();
    return ui ? *ui : default_ui();
}

void set_driver_ui(DriverUi* ui) {
    host.store(ui);
}

std::string default_dialog_script_path() {
    const char* env = std::getenv("VIRELLA_DIALOGS");
    if (env && *env) return env;
    return profile_path("dialogs.ini");
}

ScriptedUi::ScriptedUi(bool echo, std::string script_file)
    : echo_(echo), script_file_(std::move(script_file)) {}

void ScriptedUi::set_script(const std::string& dialog, const std::string& steps) {
    std::lock_guard lock(mutex_);
    scripts_[dialog] = steps;
}

std::string ScriptedUi::script_for(const std::string& dialog) const {
    {
        std::lock_guard lock(mutex_);
        auto i = scripts_.find(dialog);
        if (i != scripts_.end()) return i->second;
    }
    if (script_file_.empty()) return {};
    char steps[1024];
    get_profile_string("Dialogs", dialog.c_str(), "", steps, sizeof steps, script_file_.c_str());
    return steps;
}

int ScriptedUi::run_dialog(const DialogTemplate& dialog, DialogProc procedure) {
    {
        std::lock_guard lock(mutex_);
        runs_.push_back(dialog.name);
    }
    ScriptedDialog window(*this, dialog);
    return window.run(procedure, script_for(dialog.name));
}

void ScriptedUi::message_box(const std::string& text, const std::string& caption, unsigned flags) {
    if (echo_) std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::lock_guard lock(mutex_);
    boxes_.push_back({text, caption, flags});
}

std::vector<ScriptedUi::Box> ScriptedUi::boxes() const {
    std::lock_guard lock(mutex_);
    return boxes_;
}

std::vector<std::string> ScriptedUi::dialogs_run() const {
    std::lock_guard lock(mutex_);
    return runs_;
}

std::vector<std::string> ScriptedUi::texts(const std::string& dialog, int id) const {
    std::lock_guard lock(mutex_);
    auto i = texts_.find({dialog, id});
    return i == texts_.end() ? std::vector<std::string>() : i->second;
}

void ScriptedUi::clear() {
    std::lock_guard lock(mutex_);
    boxes_.clear();
    runs_.clear();
    texts_.clear();
}

} // namespace platform
