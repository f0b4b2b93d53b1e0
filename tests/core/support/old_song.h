// A writer of the older song format, field by field, for tests and fuzz seeds.
#pragma once
#include "fixtures.h"
#include "model/tables.h"

#include <optional>
#include <vector>

namespace fixtures {

using virella::MeterEntry;

// Takes seven bytes in the file: the time as four, then the three single bytes.
struct OldEvent {
    uint32_t time;
    uint8_t status, data1, data2;
};
// Takes nine bytes in the file, since build adds a zero word after the value.
struct OldConductor {
    uint32_t time;
    uint8_t kind;
    uint16_t value;
};

// Writes a file of the older format field by field.
struct OldSong {
    std::optional<int16_t> marker; // none: the first word is the tempo
    uint16_t tempo = 120, beats = 4, unit = 4;
    // build reads one value for each of the 64 tracks, so a replacement needs at least 64.
    std::vector<uint8_t> pan = std::vector<uint8_t>(64, 65);
    std::vector<std::vector<OldEvent>> events =
        std::vector<std::vector<OldEvent>>(64, {{0, 0xFC, 0, 0}});
    // Lets a test declare counts that disagree with the events really written; needs 64 values
    // when set.
    std::vector<uint16_t> counts; // overrides the event counts when set
    std::vector<OldConductor> conductor = {{0, 1, 120}, {0, 8, 0}};
    std::vector<MeterEntry> meters = {{1, 4, 4}};
    uint16_t resolution = 480;
    uint16_t mtc[4] = {10, 20, 30, 5};

    Bytes build() const {
        Bytes b;
        // Words go out low byte first, and w32 sends the low word first, so 480 as 32 bits is E0
        // 01 00 00.
        const auto w16 = [&](uint16_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); };
        const auto w32 = [&](uint32_t v) { w16(uint16_t(v)), w16(uint16_t(v >> 16)); };
        if (marker) w16(uint16_t(*marker));
        w16(tempo);
        w16(beats);
        w16(unit);
        for (uint16_t v : {4, 0, 1, 5, 1, 0, 0, 0}) w16(v); // lead-ins, echo, overdub, rewind...
        w32(960);
        w32(1920);
        w16(3); // key
        w16(0), w16(1), w16(1), w16(1), w16(0), w16(1), w16(0), w16(0);
        for (int i = 0; i < 16; ++i) w16(1);
        b.insert(b.end(), 8, 0);
        for (int t = 0; t < 64; ++t) {
            // Each track has a fixed record of 170 bytes, zero wherever nothing is set below.
            Bytes rec(170, 0);
            rec[0] = 0;
            rec[4] = 1;
            rec[6] = 3;
            rec[8] = t == 5; // selected in the file
            rec[12] = pan[t];
            rec[18] = 11;
            rec[20] = 'T';
            rec[21] = uint8_t('a' + t % 26);
            rec[40] = uint8_t(t + 1);
            b.insert(b.end(), rec.begin(), rec.end());
        }
        for (int t = 0; t < 64; ++t) {
            w32(0);
            w16(counts.empty() ? uint16_t(events[t].size()) : counts[t]);
        }
        b.insert(b.end(), 205, 0);
        w16(uint16_t(conductor.size()));
        for (const OldConductor& c : conductor) {
            w32(c.time);
            b.push_back(c.kind);
            w16(c.value);
            w16(0);
        }
        for (const auto& track : events)
            for (const OldEvent& e : track) {
                w32(e.time);
                b.insert(b.end(), {e.status, e.data1, e.data2});
            }
        w16(uint16_t(meters.size()));
        // Eleven zero bytes per meter come first; the real bar, beats and unit follow as a
        // separate run.
        b.insert(b.end(), 11 * meters.size(), 0);
        for (const MeterEntry& m : meters) w16(m.bar), w16(m.beats), w16(m.unit);
        for (int i = 0; i < 32; ++i) w16(i == 3 ? 4 : 0); // one old bank slot of 4 bytes
        // Each of the 32 slots takes 13 bytes plus its data, so slot 3 takes 17 and the whole run
        // 420.
        for (int i = 0; i < 32; ++i) b.insert(b.end(), 13 + (i == 3 ? 4 : 0), 0x55);
        w16(resolution);
        // The tail grows as the marker falls: -120 adds the 32 bytes, -211 the single byte too,
        // and -240 also the four mtc words. Without a marker the value counts as -100 and the file
        // ends at the resolution.
        const int m = marker.value_or(-100);
        if (m <= -120) b.insert(b.end(), 32, 0xAB);
        if (m <= -211) b.push_back(0);
        if (m <= -240)
            for (uint16_t v : mtc) w16(v);
        return b;
    }
};

} // namespace fixtures
