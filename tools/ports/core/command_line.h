// The command line for scripted set-ups:
//   pxports --list [--source DIR]
//   pxports --add "IRQ, PORT, EXTRA[,NAME]" [--driver KEY] [--source DIR]
//   pxports --remove KEY [--delete-file]
//   pxports --install DIR NAME [--values "IRQ, PORT, EXTRA"] [--keep]
// Each prints what it did; a refusal prints its message on err and gives a non-zero status.
#pragma once
#include "port_install.h"

#include <ostream>
#include <string>
#include <vector>

namespace pxports {

// True when args (without the program name) ask for one of the commands above.
bool is_command(const std::vector<std::string>& args);

// Runs the command; returns the exit status.
int run_command(const std::vector<std::string>& args, Session& session, std::ostream& out,
                std::ostream& err);

} // namespace pxports
