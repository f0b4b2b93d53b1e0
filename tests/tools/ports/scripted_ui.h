// Answers the installer's questions from a script and records what it was shown.
#pragma once
#include "core/port_install.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace pxports_test {

class ScriptedUi : public pxports::PortsUi {
  public:
    void error(const std::string& text) override { errors.push_back(text); }
    bool ask(const std::string& text) override {
        questions.push_back(text);
        return answer_yes;
    }
    std::optional<std::string> ask_directory(const std::string&,
                                             const std::string& looking_for) override {
        looked_for.push_back(looking_for);
        if (folders.empty()) return std::nullopt;
        std::string dir = folders.front();
        folders.pop_front();
        return dir;
    }

    bool answer_yes = true;
    std::deque<std::string> folders; // answers to the folder question; none left: Quit
    std::vector<std::string> errors, questions, looked_for;
};

} // namespace pxports_test
