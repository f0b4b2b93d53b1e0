// The score as LilyPond input: a piano staff (or one staff) per track, one voice per line of
// notes that overlap, a bar check after every measure.
#include "music.h"

#include "score/export.h"

#include <numeric>
#include <sstream>

namespace virella::score {

namespace {

constexpr const char* kLetters = "cdefgab";
// Indexed by value type, shortest first: 0 is a 64th, 4 a quarter, 6 a whole note.
constexpr const char* kDurations[kValueTypes] = {"64", "32", "16", "8", "4", "2", "1"};
// Indexed by the song key: 0 is C, 1 to 7 add sharps and 8 to 14 add flats, the same order that
// key_fifths decodes.
constexpr const char* kTonic[15] = {"c", "g",   "d",   "a",   "e",   "b",   "fis", "cis",
                                    "f", "bes", "ees", "aes", "des", "ges", "ces"};

// The beat the song tempo counts: the first meter's unit.
uint16_t tempo_unit(const Song& song) {
    const uint16_t unit = song.metermap.entries[0].unit;
    // unit & (unit - 1) is zero for powers of two: 8 & 7 is 0, but 6 & 5 is 4. A unit that is no
    // power of two, or lies outside 1..32, counts as a quarter.
    return unit >= 1 && unit <= 32 && (unit & (unit - 1)) == 0 ? unit : 4;
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        // The backslash keeps a quote or backslash inside the LilyPond string. Bytes below 0x20
        // are dropped; the unsigned cast lets UTF-8 bytes through, which would be negative where
        // char is signed.
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
    return out + '"';
}

// Writes pitches absolutely, or relative to the previous one (\relative c').
class PitchWriter {
  public:
    explicit PitchWriter(bool relative) : relative_(relative) {}

    // Ties are marked per note: in a chord each ~ follows its pitch inside the brackets, and the
    // one duration comes after them. pitches and ties run in parallel. Calls must follow the order
    // of the output, because in relative mode each name becomes a reference for later ones.
    std::string chord(const std::vector<Pitch>& pitches, const std::vector<bool>& ties,
                      const std::string& duration) {
        std::string out;
        if (pitches.size() == 1) {
            out = name(pitches[0], true) + duration + (ties[0] ? "~" : "");
            return out;
        }
        out = "<";
        for (size_t i = 0; i < pitches.size(); ++i) {
            if (i > 0) out += ' ';
            out += name(pitches[i], i == 0);
            if (ties[i]) out += '~';
        }
        return out + ">" + duration;
    }

  private:
    std::string name(const Pitch& p, bool first_of_chord) {
        std::string out(1, kLetters[p.letter]);
        if (p.alter > 0)
            for (int i = 0; i < p.alter; ++i) out += "is";
        if (p.alter < 0)
            for (int i = 0; i < -p.alter; ++i) out += "es";
        // Counted in letters, not semitones, so an alteration never changes the octave marks.
        const int diatonic = p.octave * 7 + p.letter;
        int marks = p.octave - 3; // c' is middle C
        if (relative_) {
            // In relative mode LilyPond measures the first note of a chord from the first note of
            // the chord before, and the other notes from the note just before them.
            const int from = first_of_chord ? chord_reference_ : previous_;
            const int d = diatonic - from;
            // The interval is reduced to -3..3, where LilyPond puts an unmarked letter, and the
            // rest is whole octaves. From c' (28) to g' (32) d is 4, nearest becomes -3 and marks
            // is 1; to f' (31) d is 3 and no mark is needed.
            int nearest = ((d % 7) + 7) % 7;
            if (nearest > 3) nearest -= 7;
            marks = (d - nearest) / 7;
            previous_ = diatonic;
            if (first_of_chord) chord_reference_ = diatonic;
        }
        out += std::string(size_t(marks > 0 ? marks : 0), '\'');
        out += std::string(size_t(marks < 0 ? -marks : 0), ',');
        return out;
    }

    bool relative_;
    int previous_ = 4 * 7;        // c'
    int chord_reference_ = 4 * 7; // the first note of the previous chord
};

std::string duration_text(const Item& it, uint16_t ppq) {
    if (it.type >= 0) return std::string(kDurations[it.type]) + (it.dotted ? "." : "");
    // A length of no single value: a whole note scaled by ticks / (4 ppq).
    const uint32_t whole = 4u * ppq;
    // With ppq 480, a rest of 720 ticks has g = 240 and is written 1*3/8.
    const uint32_t g = std::gcd(it.ticks, whole);
    return "1*" + std::to_string(it.ticks / g) + "/" + std::to_string(whole / g);
}

void write_voice(std::ostringstream& out, const StaffMusic& staff, size_t v, const Song& song,
                 const ExportOptions& opt, bool first_staff) {
    const uint16_t ppq = song.songinfo.resolution;
    out << "      \\new Voice {";
    if (opt.relative_pitches) out << " \\relative c'";
    out << " {\n        ";
    if (staff.voices > 1) {
        static const char* kVoice[4] = {"\\voiceOne", "\\voiceTwo", "\\voiceThree", "\\voiceFour"};
        // The voice commands set opposing stem directions, so they are written only when voices
        // share the staff.
        out << (v < 4 ? kVoice[v] : "\\oneVoice") << ' ';
    }
    // Clef and key hold for the whole staff, so its first voice alone writes them; the tempo goes
    // into the first staff of the score only.
    if (v == 0) {
        out << (staff.kind == StaffKind::treble ? "\\clef treble " : "\\clef bass ");
        const uint8_t key = uint8_t(song.songinfo.key < 15 ? song.songinfo.key : 0);
        out << "\\key " << kTonic[key] << " \\major ";
        // The song tempo counts beats of the first meter's unit.
        if (first_staff)
            out << "\\tempo " << tempo_unit(song) << " = " << song.songinfo.tempo << ' ';
    }
    out << "\n";
    // Each voice opens its own \relative block, so it needs a writer that starts again from c'.
    PitchWriter pitches(opt.relative_pitches);
    // Zero matches no real meter, so the first measure writes its \time.
    uint16_t beats = 0, unit = 0;
    for (const MeasureMusic& m : staff.measures) {
        out << "        ";
        if (m.beats != beats || m.unit != unit) {
            out << "\\time " << m.beats << '/' << m.unit << ' ';
            beats = m.beats;
            unit = m.unit;
        }
        for (const Item& it : m.voices[v]) {
            const std::string d = duration_text(it, ppq);
            if (it.rest)
                out << (it.spacer ? "s" : "r") << d << ' ';
            else
                out << pitches.chord(it.pitches, it.tie_out, d) << ' ';
        }
        out << "|\n";
    }
    out << "      } }\n";
}

void write_staff(std::ostringstream& out, const StaffMusic& staff, const Song& song,
                 const ExportOptions& opt, bool first_staff) {
    out << "    \\new Staff <<\n";
    for (size_t v = 0; v < staff.voices; ++v) write_voice(out, staff, v, song, opt, first_staff);
    out << "    >>\n";
}

} // namespace

std::string lilypond_text(const std::vector<TrackScore>& score, const Song& song,
                          const ExportOptions& opt) {
    std::ostringstream out;
    out << "\\version \"2.24.0\"\n\\header {\n";
    if (!opt.title.empty()) out << "  title = " << quoted(opt.title) << '\n';
    out << "  tagline = ##f\n}\n\n\\score {\n  <<\n";
    bool first = true;
    for (const TrackScore& t : score) {
        const StaffMusic treble = staff_music(t, StaffKind::treble, song.songinfo.resolution);
        const StaffMusic bass = staff_music(t, StaffKind::bass, song.songinfo.resolution);
        const bool both = treble.has_notes && bass.has_notes;
        const std::string name = t.name.empty() ? "Track " + std::to_string(t.track + 1) : t.name;
        out << "  \\new " << (both ? "PianoStaff" : "StaffGroup")
            << " \\with { instrumentName = " << quoted(name) << " } <<\n";
        // A track without notes still gets a treble staff of rests; one with bass notes only gets
        // just the bass staff.
        if (treble.has_notes || !bass.has_notes) {
            write_staff(out, treble, song, opt, first);
            first = false;
        }
        if (bass.has_notes) {
            write_staff(out, bass, song, opt, first);
            first = false;
        }
        out << "  >>\n";
    }
    out << "  >>\n  \\layout { }\n  \\midi { }\n}\n";
    return out.str();
}

} // namespace virella::score
