/*
 * Keeps instrument records in memory, loads and saves them as raw fixed-size structs, and chooses
 * the paths to read and write. Names live in a bounded character field and go through the two
 * record-name helpers. Records marked deleted are passed over by lookup, listing and saving.
 */
#include "instruments/instrument_db.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace virella {

namespace {

// The size test comes first because std::equal reads b for the full length of a. The casts matter
// because tolower is undefined for negative char values.
bool same_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

DbResult open_failure(const std::string& path, int error) {
    return {false, error, std::string(std::strerror(error)) + ": " + path};
}

} // namespace

std::string record_name(const InstrumentRecord& r) {
    const size_t n = strnlen(r.name, kInstrumentNameMax);
    return std::string(r.name, n);
}

// Clearing the whole field first leaves no bytes of a longer old name, since save() writes the
// struct as it is. Longer names are cut.
void set_record_name(InstrumentRecord& r, std::string_view name) {
    std::memset(r.name, 0, sizeof r.name);
    std::memcpy(r.name, name.data(), std::min<size_t>(name.size(), kInstrumentNameMax));
}

// The result has at most 12 characters, which with a NUL fills kDbNameSize. "Studio Rack One" has
// no dot in its first 12 characters, so it becomes "Studio Ra.db".
std::string database_file_name(std::string_view name) {
    std::string n(name.substr(0, 12));
    if (!n.empty() && n.find('.') == std::string::npos) n = n.substr(0, 9) + ".db";
    return n;
}

DbResult InstrumentDb::load(const std::string& path) {
    records_.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        // A file that does not exist counts as an empty database and gives the same result as a
        // successful load.
        if (errno == ENOENT) return {};
        return open_failure(path, errno);
    }
    InstrumentRecord r;
    errno = 0;
    while (std::fread(&r, sizeof r, 1, f) == 1) {
        // The file's bytes may fill the name field to its end, so the terminator is forced.
        r.name[sizeof r.name - 1] = '\0';
        r.deleted = 0;
        // Inserting at the front reverses the file order, so find() meets the later of two equal
        // names first.
        records_.insert(records_.begin(), r);
    }
    const bool failed = std::ferror(f) != 0;
    // Taken before fclose, which may change errno; EIO stands in when the read set none.
    const int error = errno ? errno : EIO;
    std::fclose(f);
    if (failed) {
        // A failed read leaves the list empty rather than partly filled.
        records_.clear();
        return open_failure(path, error);
    }
    return {};
}

DbResult InstrumentDb::save(const std::string& path) const {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return open_failure(path, errno);
    bool ok = true;
    for (InstrumentRecord r : records_) {
        if (r.deleted) continue;
        r.deleted = 0;
        ok = ok && std::fwrite(&r, sizeof r, 1, f) == 1;
    }
    // fclose stands first so that it runs even after a failed write, and its own failure to flush
    // buffered data also counts.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) return open_failure(path, ENOSPC);
    return {};
}

// The pointer leads into records_, so it must not be kept across load(), which empties the list.
InstrumentRecord* InstrumentDb::find(std::string_view name) {
    for (InstrumentRecord& r : records_)
        if (!r.deleted && same_ignoring_case(record_name(r), name)) return &r;
    return nullptr;
}

std::vector<std::string> InstrumentDb::sorted_names() const {
    std::vector<std::string> names;
    for (const InstrumentRecord& r : records_)
        if (!r.deleted) names.push_back(record_name(r));
    // Plain byte order, unlike find(): "Zither" sorts before "alto".
    std::sort(names.begin(), names.end());
    return names;
}

// The copy in config_dir wins over the one in data_dir. When neither exists the config path is
// returned. The error_code overloads make a failed check count as absent instead of throwing.
std::string InstrumentPlaces::read_path(std::string_view name) const {
    const std::string own = write_path(name);
    std::error_code ec;
    if (std::filesystem::exists(own, ec) || data_dir.empty()) return own;
    const std::string installed = data_dir + "/" + std::string(name);
    return std::filesystem::exists(installed, ec) ? installed : own;
}

std::string InstrumentPlaces::write_path(std::string_view name) const {
    return config_dir + "/" + std::string(name);
}

} // namespace virella
