// Installing and removing drivers: the driver file copied (expanded) from the distribution
// folder into the driver directory, and the driver's line in "MIDIPlx.Ports".
#pragma once
#include "driver_table.h"

#include <optional>
#include <string>

namespace pxports {

// What an install or a removal asks of the person at the screen. The Qt program shows dialogs;
// the command line and the tests answer from their arguments.
class PortsUi {
  public:
    virtual ~PortsUi() = default;
    // A message with the caption "PXPORTS Error".
    virtual void error(const std::string& text) = 0;
    // A Yes/No question with the caption "PXPORTS"; true for Yes.
    virtual bool ask(const std::string& text) = 0;
    // Asks for a folder holding the file looking_for, starting from current; empty for Quit.
    virtual std::optional<std::string> ask_directory(const std::string& current,
                                                     const std::string& looking_for) = 0;
};

// The program's state for a run: the table and where files come from and go.
struct Session {
    std::string source_dir; // the distribution folder last accepted
    std::string driver_dir; // where drivers are installed and loaded from
    DriverTable table;
};

enum class CopyResult {
    copied,
    kept,      // the driver was there and the user kept it
    abandoned, // the user quit the folder question
    failed,    // reported to the user
};

// The file of the folder dir named name, or failing that one whose name differs only in case;
// empty when there is none.
std::string find_file(const std::string& dir, const std::string& name);

// Brings the driver's file into the driver directory: the compressed name (see
// lzexpand::compressed_name) is looked for in the source folder, then the plain name; while
// neither is there the user is asked for another folder. A driver already installed is
// replaced only when the user says so.
CopyResult copy_driver(Session& session, const DriverEntry& entry, PortsUi& ui);

enum class InstallResult {
    written,
    abandoned, // the user quit the folder question
    failed,    // reported to the user; no line written
};

// Copies the driver, then writes its line with these numbers and marks it installed. No line is
// written for a driver that did not arrive.
InstallResult install_driver(Session& session, DriverEntry& entry, const PortValues& values,
                             PortsUi& ui);

// Deletes the key's line and marks its entry not installed. A key that is not a bare file name
// is refused. False with why on failure.
bool remove_line(Session& session, const std::string& key, std::string& why);
// Deletes the driver's file from the driver directory (a missing file is no failure).
bool delete_driver_file(const Session& session, const std::string& key, std::string& why);

// Writes the key's line; refuses a key that is not a bare file name.
bool write_line(const std::string& key, const PortValues& values, std::string& why);

} // namespace pxports
