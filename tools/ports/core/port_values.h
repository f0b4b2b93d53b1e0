// The three numbers of a driver's line: how "PXPORTS.INF" and "MPlxDemo.INI" write them, how
// they are read back, and the checks on what the user types for them.
#pragma once
#include "layouts/ports_line.h"

#include <cstdint>
#include <optional>
#include <string>

namespace pxports {

// Interrupt, port address and extra parameter, as InstallMIDIPort takes them.
using PortValues = layouts::PortsLine;

// An interrupt of this value means the driver needs no setup dialog.
constexpr int16_t no_setup = 999;

// Reads "interrupt, port, extra[,name]": fields split at commas and spaces, the first and third
// decimal, the second hexadecimal; a missing field reads 0. When name is given it receives the
// text after the single delimiter that ends the third field, up to 39 characters.
PortValues parse_port_values(const std::string& text, std::string* name = nullptr);

// Splits text as parse_port_values reads it: the three number fields (missing ones empty) and
// the display name.
void split_port_text(const std::string& text, std::string (&fields)[3], std::string& name);

// The line written into "MIDIPlx.Ports": "%d, %X, %d".
std::string format_port_line(const PortValues& values);

// Checks the three texts of the setup dialog: the interrupt and the extra parameter as signed
// decimal numbers, the port address as a hexadecimal one, each fitting sixteen bits. On refusal
// the result is empty and why holds the message for the user.
std::optional<PortValues> check_setup_texts(const std::string& interrupt, const std::string& port,
                                            const std::string& extra, std::string& why);

} // namespace pxports
