/*
 * Turns the program's arguments into a CommandLine that says what to run and on which files. One
 * pass over the arguments collects options, mode switches and file names, so their order rarely
 * matters. Afterwards the combination is checked, the mode is set and the names are assigned.
 * Problems are returned as the error mode with a message, and nothing is printed or opened here.
 */
#include "command_line.h"

#include <cstdlib>

namespace virella {

// The ranges and spellings in this text are typed by hand and not taken from the parsers. Changing
// a limit there, such as strength 1..100 in quantize_fields, means changing it here too.
std::string usage_text() {
    return "usage: virella [FILE]\n"
           "       virella --convert IN OUT [options]\n"
           "       virella --play FILE [--port N] [--wav OUT.wav]\n"
           "       virella --apply \"OPERATION FIELD=VALUE ...\" [--apply ...] IN OUT [options]\n"
           "Converts between song files and Standard MIDI Files; a name containing \".MID\"\n"
           "(in any case) is a MIDI file, any other a song file. An OUT ending in \".ly\" or\n"
           "\".musicxml\" (or \".xml\") is the song's notation, every track with notes on a\n"
           "treble and a bass staff, as LilyPond input or MusicXML 3.1.\n"
           "  --no-keep-tempo     import: tempo events do not change the song\n"
           "  --no-keep-meter     import: time signatures do not change the song\n"
           "  --selected-only     export: only the selected tracks\n"
           "  --no-save-tempo     export: leave out the tempo changes\n"
           "  --no-save-meter     export: leave out the meter changes\n"
           "Plays a song file or Standard MIDI File through the MIDI interface manager to its\n"
           "end, showing the song position; Ctrl+C stops it with every sounding note ended.\n"
           "  --port N            play: every track to output port N (0 is the first)\n"
           "  --wav OUT.wav       play: render the song into OUT.wav with the built-in\n"
           "                      synthesizer instead of sounding it\n"
           "Edits a song file or Standard MIDI File without a display: each --apply runs one\n"
           "operation, in the order given, and OUT is written only when all of them ran.\n"
           "  quantize [grid=32|32t|16|16t|8|8t|4|4t|2|2t|1] [other=TICKS] [strength=1..100]\n"
           "           [method=coherent|on-only|duration]\n"
           "  swing [percent=1..250] [beat=half|quarter|eighth]\n"
           "  humanize [velocity=0..30] [position=0..120] [duration=0..120] [seed=N]\n"
           "  slide [bars=0..999] [beats=N] [ticks=N] [forward|reverse]\n"
           "  length [time=0..999] [duration=0..999]      (percent)\n"
           "  rechannel channel=1..16\n"
           "  retrograde\n"
           "  transpose amount=-127..127 | pitch=NOTE | from=NOTE..NOTE to=NOTE..NOTE\n"
           "  remap from=ccN|aftertouch|pitchbend to=ccN|aftertouch|pitchbend\n"
           "  copy | cut | clear | delete\n"
           "  paste [at=BAR:BEAT:TICK] [repeats=1..999] [merge]\n"
           "NOTE is a note name in the song's key (C3 is key 60) or a key number 0..127.\n"
           "  --tracks 1,3-5      the tracks to act on (default every track with events)\n"
           "  --region B:B:T-B:B:T  a region, both ends included; the end may be \"end\";\n"
           "                      repeatable (default the whole song)\n"
           "  --filter \"WORD ...\" the events to act on: kind=all|notes|aftertouch|\n"
           "                      keyaftertouch|pitchbend|program|controller|sysex;\n"
           "                      FIELD=N, FIELD!=N, FIELD<N, FIELD>N, FIELD=LO..HI (inside),\n"
           "                      FIELD!=LO..HI (outside) for FIELD data1 (key, note,\n"
           "                      controller, program), data2 (velocity, value), duration\n"
           "                      or channel; beats=FROM..TO window=TICKS near those beats\n";
}

CommandLine parse_command_line(const std::vector<std::string>& args) {
    CommandLine cl;
    std::vector<std::string> positional;
    // Only noted during the loop and judged after it, so --play may stand before or after its file
    // name.
    bool convert = false, play = false;
    // Some branches move i themselves to skip a value they have used. After "--" the remaining
    // arguments are all file names, and i is set to the end so that the loop stops.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--convert")
            convert = true;
        else if (a == "--play")
            play = true;
        else if (a == "--apply" || a == "--tracks" || a == "--region" || a == "--filter") {
            // The next argument is taken as the value whatever it looks like, even if it starts
            // with a dash. A missing or empty one is an error.
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                cl.mode = CommandLine::Mode::error;
                cl.error = a + " takes a value";
                return cl;
            }
            // Operations, track lists and regions are kept one by one in the order given. Repeated
            // --filter values are joined with a blank into one text, so parse_filter sees them as
            // a single list of words.
            const std::string& v = args[++i];
            if (a == "--apply")
                cl.apply.push_back(v);
            else if (a == "--tracks")
                cl.tracks.push_back(v);
            else if (a == "--region")
                cl.regions.push_back(v);
            else
                cl.filter += (cl.filter.empty() ? "" : " ") + v;
        } else if (a == "--port") {
            char* end = nullptr;
            // Without a next argument strtol is not called and end stays null. The size test in
            // the next line therefore has to come before *end is read. A value with trailing
            // characters such as "3x" stops at the x and is refused, as is 16.
            long n = i + 1 < args.size() ? std::strtol(args[i + 1].c_str(), &end, 10) : -1;
            if (i + 1 >= args.size() || *end || n < 0 || n > 15) {
                cl.mode = CommandLine::Mode::error;
                cl.error = "--port takes an output port number from 0 to 15";
                return cl;
            }
            cl.port = int(n);
            // Skips the number, which would otherwise be taken for a file name.
            ++i;
        } else if (a == "--wav") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                cl.mode = CommandLine::Mode::error;
                cl.error = "--wav takes the name of the WAV file to write";
                return cl;
            }
            cl.wav = args[++i];
        } else if (a == "--help" || a == "-h")
            cl.mode = CommandLine::Mode::help;
        else if (a == "--no-keep-tempo")
            cl.import.keep_tempo = false;
        else if (a == "--no-keep-meter")
            cl.import.keep_meter = false;
        else if (a == "--selected-only")
            cl.exports.selected_only = true;
        else if (a == "--no-save-tempo")
            cl.exports.tempo = false;
        else if (a == "--no-save-meter")
            cl.exports.meter = false;
        else if (a == "--")
            positional.insert(positional.end(), args.begin() + i + 1, args.end()), i = args.size();
        else if (a.size() > 1 && a[0] == '-') {
            // Reached by words that start with a dash and match no option. A single "-" is too
            // short for this test and counts as a file name.
            cl.mode = CommandLine::Mode::error;
            cl.error = "unknown option " + a;
            return cl;
        } else
            positional.push_back(a);
    }
    // Help skips the checks below, so it works along with options that do not fit together. An
    // argument error met in the loop has already returned, even when --help came first.
    if (cl.mode == CommandLine::Mode::help) return cl;
    // There is no separate switch for this mode: one --apply value is enough to select it.
    const bool apply = !cl.apply.empty();
    // Ruled out first, because the next message names --play whenever convert is false.
    if (convert && play) {
        cl.mode = CommandLine::Mode::error;
        cl.error = "--convert and --play do not go together";
        return cl;
    }
    if (apply && (convert || play)) {
        cl.mode = CommandLine::Mode::error;
        cl.error = std::string("--apply and ") + (convert ? "--convert" : "--play") +
                   " do not go together";
        return cl;
    }
    // Refused, not ignored, so that nobody believes a conversion was limited to some tracks or
    // regions.
    if (!apply && (!cl.tracks.empty() || !cl.regions.empty() || !cl.filter.empty())) {
        cl.mode = CommandLine::Mode::error;
        cl.error = "--tracks, --region and --filter go with --apply";
        return cl;
    }
    if (!cl.wav.empty() && !play) {
        cl.mode = CommandLine::Mode::error;
        cl.error = "--wav goes with --play";
        return cl;
    }
    // Playing reads one file and has no output name; a WAV file to render into comes from --wav.
    if (play) {
        if (positional.size() != 1) {
            cl.mode = CommandLine::Mode::error;
            cl.error = "--play takes one song file or MIDI file";
            return cl;
        }
        cl.mode = CommandLine::Mode::play;
        cl.input = positional[0];
        return cl;
    }
    // The checks above leave at most one of the two set, so testing convert alone is enough to
    // choose the message and the mode. The first name is the input and the second the output.
    if (convert || apply) {
        if (positional.size() != 2) {
            cl.mode = CommandLine::Mode::error;
            cl.error = std::string(convert ? "--convert" : "--apply") +
                       " takes an input and an output file";
            return cl;
        }
        cl.mode = convert ? CommandLine::Mode::convert : CommandLine::Mode::apply;
        cl.input = positional[0];
        cl.output = positional[1];
        return cl;
    }
    // No mode switch was given: the mode keeps its initial value, and the single file name is
    // optional. With none, input stays as CommandLine initialised it.
    if (positional.size() > 1) {
        cl.mode = CommandLine::Mode::error;
        cl.error = "one song file at most";
        return cl;
    }
    if (!positional.empty()) cl.input = positional[0];
    return cl;
}

} // namespace virella
