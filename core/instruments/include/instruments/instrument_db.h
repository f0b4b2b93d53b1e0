// The instrument database: named instruments, each a port, channel, bank, patch and bank-select
// method, stored as a file of 71-byte records and nothing else. In memory the records form a
// list: loading puts each record in front of those read before it, saving writes list order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace virella {

inline constexpr int kInstrumentNameMax = 20; // characters; the field holds them and a NUL

#pragma pack(push, 1)
struct InstrumentRecord {
    char name[21] = {};
    uint16_t port = 0;    // 0-based output port
    uint16_t channel = 0; // 0 none, 1..16
    uint16_t patch = 0;   // 0 none, 1..128 for programs 0..127
    uint16_t bank = 0;    // 0 none, 1..16384 for banks 0..16383
    uint16_t deleted = 0; // only while the dialog is open; 0 in the file
    uint16_t bank_method = 0;
    uint8_t unused[36] = {}; // kept as read
    uint16_t next = 0;       // the in-memory link of the original; meaningless in the file
};
#pragma pack(pop)

static_assert(sizeof(InstrumentRecord) == 71);
static_assert(offsetof(InstrumentRecord, port) == 21 && offsetof(InstrumentRecord, channel) == 23);
static_assert(offsetof(InstrumentRecord, patch) == 25 && offsetof(InstrumentRecord, bank) == 27);
static_assert(offsetof(InstrumentRecord, deleted) == 29);
static_assert(offsetof(InstrumentRecord, bank_method) == 31);
static_assert(offsetof(InstrumentRecord, unused) == 33 && offsetof(InstrumentRecord, next) == 69);

std::string record_name(const InstrumentRecord& r);
// Stores up to 20 characters of name, NUL-padded.
void set_record_name(InstrumentRecord& r, std::string_view name);

// The outcome of reading or writing a database file. error is the errno of a failed open;
// text is the file-error box's "%s: %s" (the error's description, then the path).
struct DbResult {
    bool ok = true;
    int error = 0;
    std::string text;
};

// The database's file name as the song stores it: at most 12 characters, ".db" appended when
// the name has no extension.
std::string database_file_name(std::string_view name);

class InstrumentDb {
  public:
    // Replaces the records by the file's. A missing file gives an empty database and ok; any
    // other failure leaves the database empty and reports it. A trailing partial record is
    // ignored.
    DbResult load(const std::string& path);
    // Writes every record not marked deleted, in list order, with the mark cleared.
    DbResult save(const std::string& path) const;
    void clear() { records_.clear(); }

    std::vector<InstrumentRecord>& records() { return records_; }
    const std::vector<InstrumentRecord>& records() const { return records_; }
    // The first record whose name equals name, letter case ignored; nullptr when none.
    InstrumentRecord* find(std::string_view name);
    // Names of the records not marked deleted, sorted.
    std::vector<std::string> sorted_names() const;

  private:
    std::vector<InstrumentRecord> records_;
};

// Where the database is read and written: a copy the user saved in the configuration
// directory wins over the installed one; saves always go to the configuration directory.
struct InstrumentPlaces {
    std::string config_dir;
    std::string data_dir;
    std::string read_path(std::string_view name) const;
    std::string write_path(std::string_view name) const;
};

} // namespace virella
