/*
 * Builds the table of drivers that a description file offers and marks those the settings file
 * already lists. load_table takes the key names first, then fills one entry per usable key, then
 * goes over the filled entries to overlay the installed numbers. The lists of names are read with
 * growing buffers, so long sections are not cut short at the first size tried.
 */
#include "driver_table.h"

#include "platform/module.h"
#include "platform/profile.h"

#include <cstring>
#include <strings.h>

namespace pxports {

namespace {

std::string profile_text(const char* section, const char* key, const char* def, int size,
                         const char* file) {
    // One byte more than size, so that size characters fit along with the closing zero.
    std::vector<char> buffer(size_t(size) + 1, 0);
    platform::get_profile_string(section, key, def, buffer.data(), size + 1, file);
    return buffer.data();
}

std::vector<std::string> split_list(const std::vector<char>& buffer) {
    std::vector<std::string> names;
    // Names lie end to end, each closed by a zero, and an empty name ends the list: "A\0B\0\0"
    // gives A and B.
    for (const char* p = buffer.data(); *p; p += std::strlen(p) + 1) names.emplace_back(p);
    return names;
}

// The profile's list of names, read into a buffer that grows until the list fits.
std::vector<std::string> name_list(const char* section, const char* file) {
    for (int size = 4096;; size *= 4) {
        std::vector<char> buffer(size_t(size), 0);
        const int n = platform::get_profile_string(section, nullptr, "", buffer.data(), size, file);
        // A count of size - 2 or more is taken as a cut-off list and retried with four times the
        // room: 4096, 16384 and so on. At 1 << 24 the result is accepted as it is, so the loop
        // ends.
        if (n < size - 2 || size >= (1 << 24)) return split_list(buffer);
    }
}

bool has_section(const char* section, const char* file) {
    for (int size = 4096;; size *= 4) {
        std::vector<char> buffer(size_t(size), 0);
        // With no section given, the profile call lists the section names instead of keys.
        const int n = platform::get_profile_string(nullptr, nullptr, "", buffer.data(), size, file);
        if (n < size - 2 || size >= (1 << 24)) {
            for (const std::string& name : split_list(buffer))
                if (strcasecmp(name.c_str(), section) == 0) return true;
            return false;
        }
    }
}

} // namespace

std::vector<std::string> section_keys(const char* section, const char* file) {
    return name_list(section, file);
}

const DriverEntry* DriverTable::by_name(const std::string& name) const {
    for (const DriverEntry& e : entries)
        if (!e.key.empty() && e.name == name) return &e;
    return nullptr;
}

const DriverEntry* DriverTable::by_key(const std::string& key) const {
    for (const DriverEntry& e : entries)
        if (!e.key.empty() && strcasecmp(e.key.c_str(), key.c_str()) == 0) return &e;
    return nullptr;
}

DriverEntry* DriverTable::by_key(const std::string& key) {
    // The cast is sound because this overload runs on a table that is not const, so the entry
    // found is not const either.
    return const_cast<DriverEntry*>(static_cast<const DriverTable*>(this)->by_key(key));
}

TableResult load_table(const std::string& inf_path, DriverTable& table) {
    table = DriverTable{};
    table.entries.resize(table_size);
    const char* inf = inf_path.c_str();
    const std::vector<std::string> keys = name_list("Ports", inf);
    table.keys_read = int(keys.size());
    // No keys can mean an empty section or none at all; the list of sections separates the two.
    if (keys.empty()) return has_section("Ports", inf) ? TableResult::empty : TableResult::corrupt;

    for (size_t i = 0; i < keys.size() && i < size_t(table_size); ++i) {
        const std::string& key = keys[i];
        if (!platform::is_bare_file_name(key)) {
            table.refused.push_back(key);
            continue;
        }
        const std::string value = profile_text("Ports", key.c_str(), "NONE", 80, inf);
        // "NONE" is the default passed in, so getting it back means there is no value, and the
        // entry stays free.
        if (value == "NONE") continue;
        // Uses the key's own index, so a skipped key leaves a gap: if key 1 is refused, key 2
        // still lands in entry 2.
        DriverEntry& e = table.entries[i];
        e.key = key;
        e.values = parse_port_values(value, &e.name);
        e.description = profile_text("Descriptions", key.c_str(), " ", 120, inf);
        e.extra_title = profile_text("ExtraTitle", key.c_str(), " ", 20, inf);
    }
    for (DriverEntry& e : table.entries) {
        if (e.key.empty()) continue;
        const std::string line =
            profile_text(ports_section, e.key.c_str(), "NONE", 120, settings_file);
        if (line == "NONE") continue;
        // Only the numbers are replaced; without the second argument the entry keeps the name from
        // the description file.
        e.values = parse_port_values(line);
        e.installed = true;
    }
    return TableResult::ok;
}

} // namespace pxports
