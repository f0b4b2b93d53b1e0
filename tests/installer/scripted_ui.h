// An InstallUi that answers from queues and records what it was asked, for the run's tests.
#pragma once
#include <core/install_ui.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace installer_test {

using installer::Answer;
using installer::Buttons;
using installer::Message;

class ScriptedUi : public installer::InstallUi {
  public:
    bool meter_present = true;
    std::deque<std::optional<std::string>> welcome_answers, disk_answers;
    std::map<int, std::deque<Answer>> answers; // by message number
    bool start_succeeds = true;

    std::vector<std::string> events; // "welcome", "disk <label>", "message <n>", "readme", ...
    std::vector<std::string> texts;  // the text of each message, in order
    std::string readme;
    std::vector<std::string> started; // program, arguments..., then the working directory
    int progress_shows = 0;

    bool load_meter(const std::string&) override { return meter_present; }
    void set_app_name(const std::string& name) override { app_name = name; }
    std::optional<std::string> welcome(const std::string& proposed) override {
        events.push_back("welcome");
        proposed_dir = proposed;
        return take(welcome_answers);
    }
    std::optional<std::string> disk_prompt(const std::string& label, const std::string&) override {
        events.push_back("disk " + label);
        return take(disk_answers);
    }
    Answer message(Message id, const std::string& text, Buttons buttons) override {
        events.push_back("message " + std::to_string(int(id)));
        texts.push_back(text);
        auto& queue = answers[int(id)];
        if (!queue.empty() && ++calls < 200) {
            const Answer a = queue.front();
            queue.pop_front();
            return a;
        }
        // Unscripted questions end the run: Yes to the cancel question, Cancel or No elsewhere.
        if (buttons == Buttons::ok) return Answer::ok;
        if (id == installer::msg_confirm_cancel) return Answer::yes;
        return buttons == Buttons::yes_no ? Answer::no : Answer::cancel;
    }
    void show_progress(bool shown) override { progress_shows += shown; }
    void set_line(int control, const std::string& text) override { lines[control] = text; }
    void set_meter_total(int total) override { meter_total = total; }
    void set_meter_position(int position) override { meter_position = position; }
    bool cancel_requested() override {
        return cancel_after >= 0 && cancel_checks++ >= cancel_after;
    }
    void show_readme(const std::string& text) override {
        events.push_back("readme");
        readme = text;
    }
    bool start_program(const std::string& program, const std::vector<std::string>& args,
                       const std::string& dir) override {
        started = {program};
        started.insert(started.end(), args.begin(), args.end());
        started.push_back(dir);
        return start_succeeds;
    }

    std::string app_name, proposed_dir;
    std::map<int, std::string> lines;
    int meter_total = -1, meter_position = -1;
    int cancel_after = -1; // confirmed Cancel from this check on; -1 never
    int cancel_checks = 0;

  private:
    std::optional<std::string> take(std::deque<std::optional<std::string>>& q) {
        if (q.empty() || ++calls >= 200) return std::nullopt;
        auto a = q.front();
        q.pop_front();
        return a;
    }
    int calls = 0;
};

} // namespace installer_test
