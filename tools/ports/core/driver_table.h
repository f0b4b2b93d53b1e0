// The drivers a distribution folder offers ("PXPORTS.INF") and which of them have a line in the
// manager's settings file ("MIDIPlx.Ports" of "MPlxDemo.INI").
#pragma once
#include "port_values.h"

#include <string>
#include <vector>

namespace pxports {

constexpr int table_size = 30;
constexpr const char* inf_name = "PXPORTS.INF";
constexpr const char* settings_file = "MPlxDemo.INI";
constexpr const char* ports_section = "MIDIPlx.Ports";

struct DriverEntry {
    std::string key;         // the driver's file name; empty: a free entry
    std::string name;        // shown in the lists, up to 39 characters
    std::string description; // up to 120 characters
    std::string extra_title; // the label of the extra parameter, up to 20 characters
    PortValues values;
    bool installed = false;
};

enum class TableResult {
    ok,
    empty,   // the "Ports" section has no keys: ask for another folder
    corrupt, // no "Ports" section at all
};

struct DriverTable {
    std::vector<DriverEntry> entries; // table_size entries, free ones included
    std::vector<std::string> refused; // keys of the file that are not bare file names
    int keys_read = 0;                // keys the "Ports" section holds
    const DriverEntry* by_name(const std::string& name) const; // the first with that name
    const DriverEntry* by_key(const std::string& key) const;
    DriverEntry* by_key(const std::string& key);
};

// Reads the description file at inf_path, then the settings file's line of every driver it
// offers: a line found there gives the entry its numbers and marks it installed. Every key of
// "Ports" is read; the first table_size of them fill the table in order. A key that is not a
// bare file name leaves its entry free and is listed in refused.
TableResult load_table(const std::string& inf_path, DriverTable& table);

// The key names of a section of a profile file, however many there are.
std::vector<std::string> section_keys(const char* section, const char* file);

} // namespace pxports
