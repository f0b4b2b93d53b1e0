// The start of a run: the distribution folder asked for until it holds a usable
// "PXPORTS.INF", and the table read from it.
#pragma once
#include "port_install.h"

namespace pxports {

enum class StartResult { ready, quit, corrupt };

// Asks for the folder (starting from session.source_dir), reads its description file and the
// settings file. A description file without drivers asks again; one without a "Ports" section
// is reported with "PXPORTS.INF must be corrupted or empty!" and ends the run.
StartResult start_session(Session& session, PortsUi& ui);

// Reads the description file of dir into the session's table without asking anything.
TableResult read_folder(Session& session, const std::string& dir);

} // namespace pxports
