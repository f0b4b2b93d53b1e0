/*
 * Carries an instrument's settings between the fields a user edits, a track's settings and a
 * database record. The fields count ports from 1 and can leave channel, bank or patch unset;
 * tracks and records count ports from 0 and keep bank and patch one higher, so that 0 can mean
 * none. The writers narrow the numbers without checking them, so ranges have to be checked
 * beforehand.
 */
#include "tracksheet/instrument_apply.h"

#include <cstring>

namespace virella {

InstrumentField invalid_field(const InstrumentFields& f, int ports) {
    if (f.port < 1 || f.port > ports) return InstrumentField::port;
    if (f.channel && (*f.channel < 1 || *f.channel > 16)) return InstrumentField::channel;
    if (f.bank && (*f.bank < 0 || *f.bank > 16383)) return InstrumentField::bank;
    if (f.patch && (*f.patch < 0 || *f.patch > 127)) return InstrumentField::patch;
    return InstrumentField::none;
}

void apply_instrument(TrkInfo& t, const InstrumentFields& f) {
    std::memset(t.instrument, 0, sizeof t.instrument);
    std::memcpy(t.instrument, f.name.data(), std::min<size_t>(f.name.size(), kInstrumentNameMax));
    t.port = uint8_t(f.port - 1);
    // An unset channel, bank or patch leaves the track's own value in place; patch 127 is stored
    // as 128.
    if (f.channel) t.channel = uint8_t(*f.channel);
    if (f.bank) t.bank = uint16_t(*f.bank + 1);
    if (f.patch) t.patch = uint8_t(*f.patch + 1);
    t.bank_method = uint8_t(f.method);
}

InstrumentFields fields_of(const InstrumentRecord& r) {
    InstrumentFields f;
    f.name = record_name(r);
    f.port = r.port + 1;
    if (r.channel) f.channel = r.channel;
    if (r.bank) f.bank = r.bank - 1;
    if (r.patch) f.patch = r.patch - 1;
    f.method = r.bank_method;
    return f;
}

bool differs(const InstrumentRecord& r, const InstrumentFields& f) {
    const InstrumentFields g = fields_of(r);
    return g.port != f.port || g.channel != f.channel || g.bank != f.bank || g.patch != f.patch ||
           g.method != f.method;
}

void store_instrument(InstrumentRecord& r, const InstrumentFields& f) {
    set_record_name(r, f.name);
    r.port = uint16_t(f.port - 1);
    // Unlike a track, a record gets 0 for an unset value, which fields_of reads back as unset.
    r.channel = uint16_t(f.channel.value_or(0));
    r.bank = uint16_t(f.bank ? *f.bank + 1 : 0);
    r.patch = uint16_t(f.patch ? *f.patch + 1 : 0);
    r.bank_method = uint16_t(f.method);
}

} // namespace virella
