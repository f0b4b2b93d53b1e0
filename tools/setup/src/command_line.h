// The setup program's command line: scripted set-ups that act on the running manager and end,
// and the screenshots that render a window without waiting for a user.
#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace virella::setup {

struct Action {
    enum Kind { load_keymap, metronome, sync, store } kind;
    QString value;
};

struct CommandLine {
    std::vector<Action> actions;
    QString screenshot;        // --screenshot OUT.png
    QString screenshot_dialog; // --screenshot-dialog NAME OUT.png: NAME
    QString error;             // a text for the user when the line is not understood
};

CommandLine parse_command_line(const QStringList& arguments); // without the program name

// Runs the actions in order against the manager, printing what each did; stops at the first
// refusal, printing its message on standard error. The exit code: 0, or 1 after a refusal.
int run_actions(const std::vector<Action>& actions);

} // namespace virella::setup
