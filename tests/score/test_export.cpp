// The LilyPond and MusicXML texts of small songs.
#include "track_builder.h"

#include <score/export.h>

#include <gtest/gtest.h>

namespace virella::score {
namespace {

using test::N;

// Builds a song whose notes are in pattern 0. The meter goes into both songinfo and the meter map,
// and the two have to agree. Each N gives start, length and pitch in ticks, 480 to the quarter.
Song song_of(std::initializer_list<N> notes, uint16_t key = 0, uint16_t beats = 4,
             uint16_t unit = 4) {
    Song song;
    song.songinfo.key = key;
    song.songinfo.meter_beats = beats;
    song.songinfo.meter_unit = unit;
    song.metermap.reset(beats, unit);
    song.patinfo[0].events = test::track_of(notes);
    return song;
}

// A resolution of 120 ticks makes a slot a sixteenth. The same options go to the score's builder
// and to the writer, so both work from one resolution.
std::string lily(const Song& song, bool relative = false) {
    ExportOptions o;
    o.relative_pitches = relative;
    o.line.resolution = 120;
    return lilypond_text(build_song_score(song, o.line), song, o);
}

std::string xml(const Song& song) {
    ExportOptions o;
    o.line.resolution = 120;
    return musicxml_text(build_song_score(song, o.line), song, o);
}

// The last note starts at 2400, which is 480 ticks into bar 2, and lasts 960. It is written as two
// tied quarters and not as one half, because a half may not start on beat 2.
TEST(LilyPond, NotesRestsTiesAndBarChecks) {
    const Song song = song_of(
        {N{0, 480, 60}, N{480, 480, 62}, N{960, 480, 64}, N{1440, 480, 65}, N{2400, 960, 69}});
    const std::string text = lily(song);
    EXPECT_NE(text.find("\\clef treble \\key c \\major"), std::string::npos) << text;
    EXPECT_NE(text.find("\\time 4/4 c'4 d'4 e'4 f'4 |"), std::string::npos) << text;
    // The half note on beat 2 of bar 2: two tied quarters after a quarter rest.
    EXPECT_NE(text.find("r4 a'4~ a'4 r4 |"), std::string::npos) << text;
    EXPECT_EQ(text.find("\\clef bass"), std::string::npos) << "no bass notes, no bass staff";
}

// The pitches are C4, G4, C5 and C3. The last one goes to the bass staff, so the treble has a rest
// on beat 4 and the bass has rests up to it.
TEST(LilyPond, RelativePitches) {
    const Song song = song_of({N{0, 480, 60}, N{480, 480, 67}, N{960, 480, 72}, N{1440, 480, 48}});
    const std::string text = lily(song, true);
    EXPECT_NE(text.find("\\relative c'"), std::string::npos);
    // c' to g (a fifth up) needs a mark; g to c (a fourth up) does not.
    EXPECT_NE(text.find("c4 g'4 c4 r4 |"), std::string::npos) << text;
    EXPECT_NE(text.find("\\clef bass"), std::string::npos);
    // The bass staff starts again from c'. Had it followed on from the treble's last c'', one
    // comma would have meant middle C and not C3.
    EXPECT_NE(text.find("r2 r4 c,4 |"), std::string::npos) << text; // C3 below c'
}

// In these rows keys 1 and 7 have one and seven sharps, while 8, 13 and 14 have one, six and seven
// flats. The octave mark follows the written letter and not the sound: pitch 71 as C flat is
// ces'', and pitch 60 as B sharp is bis with no mark.
TEST(LilyPond, KeysAndSpelling) {
    struct Case {
        uint16_t key;
        uint8_t pitch;
        const char* key_text;
        const char* note;
    };
    const Case cases[] = {
        {1, 66, "\\key g \\major", "fis'1 |"},     {8, 70, "\\key f \\major", "bes'1 |"},
        {13, 71, "\\key ges \\major", "ces''1 |"}, {7, 65, "\\key cis \\major", "eis'1 |"},
        {7, 60, "\\key cis \\major", "bis1 |"},    {14, 64, "\\key ces \\major", "fes'1 |"},
    };
    for (const Case& c : cases) {
        const std::string text = lily(song_of({N{0, 1920, c.pitch}}, c.key));
        EXPECT_NE(text.find(c.key_text), std::string::npos) << c.key_text;
        EXPECT_NE(text.find(c.note), std::string::npos) << c.note << "\n" << text;
    }
}

TEST(LilyPond, OverlappingNotesTakeTwoVoices) {
    // A held half note under two quarters: the quarters cannot share its voice.
    const Song song = song_of({N{0, 960, 64}, N{0, 480, 72}, N{480, 480, 74}});
    const std::string text = lily(song);
    EXPECT_NE(text.find("\\voiceOne"), std::string::npos) << text;
    EXPECT_NE(text.find("\\voiceTwo"), std::string::npos) << text;
    // The upper notes make up the first voice, which also carries the visible rest for the second
    // half of the bar.
    EXPECT_NE(text.find("c''4 d''4 r2 |"), std::string::npos) << text;
    // The second voice fills the same gap with the spacer s2, so the bar adds up without a second
    // rest being printed.
    EXPECT_NE(text.find("e'2 s2 |"), std::string::npos) << text;
}

TEST(LilyPond, ChordsAndMeterChanges) {
    Song song = song_of({N{0, 480, 60}, N{0, 480, 64}, N{0, 480, 67}, N{1920, 1440, 72}});
    // The entry gives the bar, then the meter: 3/4 from bar 2. The count has to go up with it for
    // the entry to be part of the map.
    song.metermap.entries[1] = MeterEntry{2, 3, 4};
    song.metermap.count = 2;
    const std::string text = lily(song);
    EXPECT_NE(text.find("<c' e' g'>4 r4 r2 |"), std::string::npos) << text;
    // 1440 ticks fill the 3/4 bar, and they are written as a half tied to a quarter.
    EXPECT_NE(text.find("\\time 3/4 c''2~ c''4 |"), std::string::npos) << text;
}

// Pitch 69 lasts 960 ticks from beat 2 and becomes two tied quarters. No piece is shorter than a
// quarter, so one division per quarter is enough and each piece has a duration of 1. Pitch 48 in
// bar 2 brings in the second staff.
TEST(MusicXml, AttributesNotesAndTies) {
    const Song song = song_of({N{480, 960, 69}, N{1920, 480, 61}, N{1920, 480, 48}}, 0, 4, 4);
    const std::string text = xml(song);
    EXPECT_NE(text.find("<score-partwise version=\"3.1\">"), std::string::npos);
    EXPECT_NE(text.find("<divisions>1</divisions>"), std::string::npos) << text;
    EXPECT_NE(text.find("<staves>2</staves>"), std::string::npos);
    EXPECT_NE(text.find("<clef number=\"2\"><sign>F</sign><line>4</line></clef>"),
              std::string::npos);
    EXPECT_NE(text.find("<time><beats>4</beats><beat-type>4</beat-type></time>"),
              std::string::npos);
    EXPECT_NE(text.find("<pitch><step>A</step><octave>4</octave></pitch><duration>1</duration>"
                        "<tie type=\"start\"/>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<tied type=\"stop\"/>"), std::string::npos);
    EXPECT_NE(text.find("<step>C</step><alter>1</alter><octave>4</octave>"), std::string::npos);
    EXPECT_NE(text.find("<accidental>sharp</accidental>"), std::string::npos);
    // The staves share one measure, so after the first staff the position goes back by the whole
    // bar, four quarters at one division each, before the second is written.
    EXPECT_NE(text.find("<backup><duration>4</duration></backup>"), std::string::npos);
    EXPECT_NE(text.find("<staff>2</staff>"), std::string::npos);
    EXPECT_NE(text.find("<measure number=\"2\">"), std::string::npos);
}

// A sixteenth is 120 of the quarter's 480 ticks, hence four divisions. The pitches run from C5 to
// F5, above the treble staff's middle line, so the stems point down.
TEST(MusicXml, BeamsAndDivisions) {
    // Four sixteenths: divisions 4, one beam from the first to the last.
    const Song song = song_of({N{0, 120, 72}, N{120, 120, 74}, N{240, 120, 76}, N{360, 120, 77}});
    const std::string text = xml(song);
    EXPECT_NE(text.find("<divisions>4</divisions>"), std::string::npos) << text;
    EXPECT_NE(text.find("<beam number=\"1\">begin</beam>"), std::string::npos) << text;
    EXPECT_NE(text.find("<beam number=\"1\">continue</beam>"), std::string::npos);
    EXPECT_NE(text.find("<beam number=\"1\">end</beam>"), std::string::npos);
    EXPECT_NE(text.find("<type>16th</type>"), std::string::npos);
    EXPECT_NE(text.find("<stem>down</stem>"), std::string::npos);
}

// The song tempo counts beats of the first meter's unit: LilyPond and the MusicXML metronome
// name that beat, and the MusicXML sound tempo is in quarter notes a minute.
TEST(ScoreTempo, TheBeatIsTheFirstMetersUnit) {
    struct Case {
        uint16_t beats, unit, tempo;
        const char* lily;
        const char* metronome;
        // The sound tempo is the song tempo times 4 / unit: 240 eighths give 120 quarters, 75
        // halves give 150, and 150 sixteenths give 37.5. The last two rows need the fraction kept,
        // since whole numbers would lose the .5.
        const char* sound;
    } cases[] = {
        {6, 8, 240, "\\tempo 8 = 240 ", "<beat-unit>eighth</beat-unit><per-minute>240<",
         "<sound tempo=\"120\"/>"},
        {4, 4, 100, "\\tempo 4 = 100 ", "<beat-unit>quarter</beat-unit><per-minute>100<",
         "<sound tempo=\"100\"/>"},
        {2, 2, 75, "\\tempo 2 = 75 ", "<beat-unit>half</beat-unit><per-minute>75<",
         "<sound tempo=\"150\"/>"},
        {3, 16, 150, "\\tempo 16 = 150 ", "<beat-unit>16th</beat-unit><per-minute>150<",
         "<sound tempo=\"37.5\"/>"},
        {12, 8, 181, "\\tempo 8 = 181 ", "<beat-unit>eighth</beat-unit><per-minute>181<",
         "<sound tempo=\"90.5\"/>"},
    };
    for (const Case& c : cases) {
        Song song = song_of({N{0, 480, 60}}, 0, c.beats, c.unit);
        song.songinfo.tempo = c.tempo;
        const std::string ly = lily(song), mx = xml(song);
        EXPECT_NE(ly.find(c.lily), std::string::npos) << ly;
        EXPECT_NE(mx.find(c.metronome), std::string::npos) << mx;
        EXPECT_NE(mx.find(c.sound), std::string::npos) << mx;
    }
}

// The ending is matched without regard to case, and just the last one counts, so "tune.ly.sng" is
// not a LilyPond name.
TEST(ScoreFiles, NamesAndErrors) {
    EXPECT_TRUE(is_lilypond_file_name("a/b.LY"));
    EXPECT_TRUE(is_musicxml_file_name("tune.MusicXML"));
    EXPECT_TRUE(is_musicxml_file_name("tune.xml"));
    EXPECT_FALSE(is_musicxml_file_name("tune.mid"));
    EXPECT_FALSE(is_lilypond_file_name("tune.ly.sng"));
    // A measure that cannot be shown at the asked resolution fails with string 88.
    Song song = song_of({N{0, 480, 60}}, 0, 9, 4);
    ExportOptions o;
    // A 9/4 bar has 9 * 480 = 4320 ticks, which at 30 ticks a slot makes 144 slots, more than the
    // 128 a line can hold.
    o.line.resolution = 30;
    std::string error;
    const std::string path = ::testing::TempDir() + "score_nine.ly";
    EXPECT_FALSE(export_score_file(song, path, o, error));
    EXPECT_EQ(error, std::string(kTooManySlotsText));
    // With 0 no fixed resolution is asked for, and the same song and path that failed at 30 can
    // now be exported.
    o.line.resolution = 0;
    // The text of the first failure is still in here and would satisfy the last check by itself.
    error.clear();
    EXPECT_TRUE(export_score_file(song, path, o, error)) << error;
    // The directory does not exist, so this failure comes from the file and not from the score. It
    // too must report a text.
    EXPECT_FALSE(export_score_file(song, ::testing::TempDir() + "no/such/dir/x.ly", o, error));
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace virella::score
