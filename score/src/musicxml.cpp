// The score as MusicXML 3.1 partwise: a part per track with one or two staves, the divisions
// the model's grid needs, a voice per line of notes that overlap.
#include "music.h"

#include "score/export.h"

#include <algorithm>
#include <numeric>
#include <sstream>

namespace virella::score {

namespace {

constexpr const char* kSteps = "CDEFGAB";
// Indexed by value type, shortest first, in the same order as the durations of the LilyPond
// writer.
constexpr const char* kTypes[kValueTypes] = {"64th",    "32nd", "16th", "eighth",
                                             "quarter", "half", "whole"};
// Indexed by the Accidental value of the pitch, so the order must match that enum.
constexpr const char* kAccidentals[3] = {"natural", "sharp", "flat"};

// The beat the song tempo counts: the first meter's unit.
uint16_t tempo_unit(const Song& song) {
    const uint16_t unit = song.metermap.entries[0].unit;
    // The bit test keeps powers of two only; a unit such as 6, or one above 32, falls back to a
    // quarter, so unit_name and quarter_tempo work from the same beat.
    return unit >= 1 && unit <= 32 && (unit & (unit - 1)) == 0 ? unit : 4;
}

// The metronome's name of a beat unit (1, 2, 4, 8, 16, 32).
const char* unit_name(uint16_t unit) {
    switch (unit) {
    case 1:
        return "whole";
    case 2:
        return "half";
    case 8:
        return "eighth";
    case 16:
        return "16th";
    case 32:
        return "32nd";
    default:
        return "quarter";
    }
}

// The sound's tempo is in quarter notes per minute whatever the meter.
double quarter_tempo(const Song& song) {
    // A tempo of 120 counted in eighths (unit 8) gives 120 * 4 / 8 = 60 quarters. tempo_unit never
    // returns 0, so the division is sound.
    return double(song.songinfo.tempo) * 4.0 / double(tempo_unit(song));
}

std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            // XML 1.0 forbids most control characters even when escaped, so bytes below 0x20 are
            // dropped. The cast keeps UTF-8 bytes from counting as negative.
            if (static_cast<unsigned char>(c) >= 0x20) out += c;
        }
    }
    return out;
}

struct Part {
    // Points into the score passed to musicxml_text, which must outlive the part.
    const TrackScore* track;
    std::vector<StaffMusic> staves; // one or two
};

// Ticks per division: the largest that divides every length and place the parts hold.
uint32_t ticks_per_division(const std::vector<Part>& parts, uint16_t ppq) {
    // Starting from ppq makes the divisions per quarter a whole number too. With ppq 480 and
    // nothing finer than eighths on eighth places, the result is 240 and a quarter has 2
    // divisions.
    uint32_t g = ppq;
    for (const Part& p : parts)
        for (const StaffMusic& s : p.staves)
            for (const MeasureMusic& m : s.measures) {
                g = std::gcd(g, m.ticks);
                for (const auto& voice : m.voices)
                    for (const Item& it : voice) g = std::gcd(std::gcd(g, it.ticks), it.offset);
            }
    return g == 0 ? 1 : g;
}

void write_item(std::ostringstream& out, const Item& it, size_t voice, size_t staff,
                uint32_t per_div, const ExportOptions& opt) {
    // Exact, because per_div divides the ticks of every item in the document.
    const uint32_t duration = it.ticks / per_div;
    // A spacer moves the time position on without drawing a rest, so later notes of the voice
    // still fall in the right place.
    if (it.rest && it.spacer) {
        out << "      <forward><duration>" << duration << "</duration><voice>" << voice
            << "</voice><staff>" << staff << "</staff></forward>\n";
        return;
    }
    const size_t count = it.rest ? 1 : it.pitches.size();
    // One note element per pitch. The elements inside it must keep this order, which the MusicXML
    // DTD prescribes.
    for (size_t i = 0; i < count; ++i) {
        out << "      <note>";
        // The chord element makes the note start together with the one before it, so only the
        // first pitch of a chord advances the time.
        if (i > 0) out << "<chord/>";
        if (it.rest) {
            out << "<rest/>";
        } else {
            const Pitch& p = it.pitches[i];
            out << "<pitch><step>" << kSteps[p.letter] << "</step>";
            if (p.alter != 0) out << "<alter>" << p.alter << "</alter>";
            out << "<octave>" << p.octave << "</octave></pitch>";
        }
        out << "<duration>" << duration << "</duration>";
        // tie is for playback and the tied element in the notations below is for the drawn curve;
        // a note in the middle of a tie chain gets both stop and start.
        if (!it.rest && it.tie_out[i]) out << "<tie type=\"start\"/>";
        if (!it.rest && it.tied_in(i)) out << "<tie type=\"stop\"/>";
        out << "<voice>" << voice << "</voice>";
        // A rest of no single value has type -1; it is written with its duration alone.
        if (it.type >= 0) out << "<type>" << kTypes[it.type] << "</type>";
        if (it.dotted) out << "<dot/>";
        if (!it.rest && it.pitches[i].accidental_shown)
            out << "<accidental>" << kAccidentals[it.pitches[i].accidental] << "</accidental>";
        if (!it.rest && it.stem != 0) out << "<stem>" << (it.stem > 0 ? "up" : "down") << "</stem>";
        out << "<staff>" << staff << "</staff>";
        // The beam mark belongs to the whole chord, so its first note alone carries it.
        if (opt.beams && i == 0 && it.beam != BeamMark::none) {
            // Indexed by BeamMark, so the order must match that enum; none is excluded by the test
            // above.
            static const char* kMarks[4] = {"", "begin", "continue", "end"};
            out << "<beam number=\"1\">" << kMarks[int(it.beam)] << "</beam>";
        }
        if (!it.rest && (it.tie_out[i] || it.tied_in(i))) {
            out << "<notations>";
            if (it.tied_in(i)) out << "<tied type=\"stop\"/>";
            if (it.tie_out[i]) out << "<tied type=\"start\"/>";
            out << "</notations>";
        }
        out << "</note>\n";
    }
}

// The first measure writes the full set; later calls come at a meter change and write only the
// time. The elements follow the order the DTD asks for: divisions, key, time, staves, clef.
void write_attributes(std::ostringstream& out, const Part& part, const MeasureMusic& m, bool first,
                      uint32_t per_div, const Song& song) {
    out << "      <attributes>";
    if (first) {
        // Divisions per quarter note: ppq 480 with 240 ticks per division gives 2.
        out << "<divisions>" << song.songinfo.resolution / per_div << "</divisions>";
        out << "<key><fifths>" << key_fifths(uint8_t(song.songinfo.key)) << "</fifths></key>";
    }
    out << "<time><beats>" << m.beats << "</beats><beat-type>" << m.unit << "</beat-type></time>";
    if (first) {
        if (part.staves.size() > 1) out << "<staves>" << part.staves.size() << "</staves>";
        for (size_t s = 0; s < part.staves.size(); ++s) {
            const bool treble = part.staves[s].kind == StaffKind::treble;
            out << "<clef number=\"" << s + 1 << "\"><sign>" << (treble ? "G" : "F")
                << "</sign><line>" << (treble ? 2 : 4) << "</line></clef>";
        }
    }
    out << "</attributes>\n";
}

} // namespace

std::string musicxml_text(const std::vector<TrackScore>& score, const Song& song,
                          const ExportOptions& opt) {
    const uint16_t ppq = song.songinfo.resolution;
    std::vector<Part> parts;
    for (const TrackScore& t : score) {
        Part p{&t, {}};
        StaffMusic treble = staff_music(t, StaffKind::treble, ppq);
        StaffMusic bass = staff_music(t, StaffKind::bass, ppq);
        // The treble staff is kept when neither staff has notes, so each part has at least one and
        // staves[0] below always exists.
        if (treble.has_notes || !bass.has_notes) p.staves.push_back(std::move(treble));
        if (bass.has_notes) p.staves.push_back(std::move(bass));
        parts.push_back(std::move(p));
    }
    // One division size serves all parts, so it can be found only after every staff has been
    // built.
    const uint32_t per_div = ticks_per_division(parts, ppq);

    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
           "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 3.1 Partwise//EN\" "
           "\"http://www.musicxml.org/dtds/partwise.dtd\">\n"
           "<score-partwise version=\"3.1\">\n";
    if (!opt.title.empty())
        out << "  <work><work-title>" << escaped(opt.title) << "</work-title></work>\n";
    out << "  <identification><encoding><software>Virella</software></encoding>"
           "</identification>\n  <part-list>\n";
    for (size_t i = 0; i < parts.size(); ++i) {
        // The ids P1, P2 and so on must agree between this list and the part elements below, so
        // both loops number by the same index.
        const TrackScore& t = *parts[i].track;
        const std::string name = t.name.empty() ? "Track " + std::to_string(t.track + 1) : t.name;
        out << "    <score-part id=\"P" << i + 1 << "\"><part-name>" << escaped(name)
            << "</part-name></score-part>\n";
    }
    out << "  </part-list>\n";
    for (size_t i = 0; i < parts.size(); ++i) {
        const Part& part = parts[i];
        out << "  <part id=\"P" << i + 1 << "\">\n";
        // Both staves come from the same track's measures, so the first staff's count and meters
        // hold for the second as well.
        const size_t measures = part.staves[0].measures.size();
        for (size_t m = 0; m < measures; ++m) {
            const MeasureMusic& first = part.staves[0].measures[m];
            out << "    <measure number=\"" << m + 1 << "\">\n";
            const bool meter_changed = m == 0 ||
                                       first.beats != part.staves[0].measures[m - 1].beats ||
                                       first.unit != part.staves[0].measures[m - 1].unit;
            if (meter_changed) write_attributes(out, part, first, m == 0, per_div, song);
            // The tempo is written once, at the start of the first part. The metronome mark counts
            // the meter's beat while the sound element counts quarters, so the two numbers can
            // differ.
            if (m == 0 && i == 0)
                out << "      <direction placement=\"above\"><direction-type><metronome>"
                       "<beat-unit>"
                    << unit_name(tempo_unit(song)) << "</beat-unit><per-minute>"
                    << song.songinfo.tempo
                    << "</per-minute></metronome></direction-type><sound tempo=\""
                    << quarter_tempo(song) << "\"/></direction>\n";
            bool first_voice = true;
            size_t voice_number = 0;
            for (size_t s = 0; s < part.staves.size(); ++s) {
                const MeasureMusic& mm = part.staves[s].measures[m];
                for (size_t v = 0; v < mm.voices.size(); ++v) {
                    // Numbers run on across the staves and count silent voices too, so a voice
                    // keeps its number in every measure of the part.
                    ++voice_number;
                    const auto& items = mm.voices[v];
                    // A further voice with nothing but rests in this measure is left out; the
                    // first voice of each staff is written even then, so an empty measure shows
                    // its rests.
                    const bool silent = v > 0 && std::all_of(items.begin(), items.end(),
                                                             [](const Item& x) { return x.rest; });
                    if (silent) continue;
                    // MusicXML writes voices one after another, so each voice after the first must
                    // go back to the start of the measure. This counts on staff_music having
                    // padded the voice before it with rests to the measure's end.
                    if (!first_voice)
                        out << "      <backup><duration>" << mm.ticks / per_div
                            << "</duration></backup>\n";
                    first_voice = false;
                    for (const Item& it : items)
                        write_item(out, it, voice_number, s + 1, per_div, opt);
                }
            }
            out << "    </measure>\n";
        }
        out << "  </part>\n";
    }
    out << "</score-partwise>\n";
    return out.str();
}

} // namespace virella::score
