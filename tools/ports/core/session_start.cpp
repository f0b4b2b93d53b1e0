/*
 * Asks for a folder, reads its description file into the session's table, and lets the result
 * decide between going on, asking again and giving up.
 */
#include "session_start.h"

namespace pxports {

TableResult read_folder(Session& session, const std::string& dir) {
    session.source_dir = dir;
    const std::string inf = find_file(dir, inf_name);
    if (inf.empty()) {
        // Without the file the table becomes table_size blank entries, so no drivers of an earlier
        // folder stay in it.
        session.table = DriverTable{};
        session.table.entries.resize(table_size);
        return TableResult::corrupt;
    }
    return load_table(inf, session.table);
}

StartResult start_session(Session& session, PortsUi& ui) {
    for (;;) {
        std::optional<std::string> dir = ui.ask_directory(session.source_dir, inf_name);
        if (!dir) return StartResult::quit;
        switch (read_folder(session, *dir)) {
        case TableResult::ok:
            return StartResult::ready;
        case TableResult::empty:
            // Continues the outer loop; source_dir is now the folder just read, so the next
            // question starts there.
            continue;
        case TableResult::corrupt:
            ui.error("PXPORTS.INF must be corrupted or empty!");
            return StartResult::corrupt;
        }
    }
}

} // namespace pxports
