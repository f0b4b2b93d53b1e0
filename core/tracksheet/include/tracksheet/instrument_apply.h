// What the Instruments dialog's OK does with its fields: the range checks, the tracks' new
// settings and the database record, without the dialog.
#pragma once
#include "instruments/instrument_db.h"
#include "model/song.h"

#include <optional>
#include <string>
#include <vector>

namespace virella {

struct InstrumentFields {
    std::string name;
    int port = 1;                            // 1-based
    std::optional<int> channel, bank, patch; // nothing when the field is disabled
    int method = 0;
};

enum class InstrumentField { none, port, channel, bank, patch };
// The first field out of its range: port 1..ports, channel 1..16, bank 0..16383, patch 0..127.
InstrumentField invalid_field(const InstrumentFields& f, int output_ports);
// The fields onto one track: a disabled field leaves the track's value alone.
void apply_instrument(TrkInfo& t, const InstrumentFields& f);
// The record's values as the dialog shows them, and whether they differ from the fields.
InstrumentFields fields_of(const InstrumentRecord& r);
bool differs(const InstrumentRecord& r, const InstrumentFields& f);
void store_instrument(InstrumentRecord& r, const InstrumentFields& f);

} // namespace virella
