// The command line for scripted set-ups: each option changes or prints the keys the window
// edits, refusing what the window refuses with the same message.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace pxprefs {

enum class Command { none, settings, screenshot, screenshot_dialog, usage };

struct Invocation {
    Command command = Command::none;
    std::vector<std::string> args; // the settings options, or the screenshot's file names
};

// Sorts the arguments (without the program name): no argument runs the window.
Invocation parse_command_line(const std::vector<std::string>& args);

// Runs the settings options in order: --list, --devices, --set-tick N, --set-fastticks N,
// --multimedia on|off. Prints what each did; stops at the first refusal with its message on
// err. Returns the exit status: 0 done, 1 refused, 2 a word it does not know.
int run_settings(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

void print_usage(std::ostream& err);

} // namespace pxprefs
