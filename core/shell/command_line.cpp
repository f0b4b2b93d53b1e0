#include "command_line.h"

#include <cstdlib>

namespace virella {

std::string usage_text() {
    return "usage: virella [FILE]\n"
           "       virella --convert IN OUT [options]\n"
           "       virella --play FILE [--port N] [--wav OUT.wav]\n"
           "Converts between song files and Standard MIDI Files; a name containing \".MID\"\n"
           "(in any case) is a MIDI file, any other a song file.\n"
           "  --no-keep-tempo     import: tempo events do not change the song\n"
           "  --no-keep-meter     import: time signatures do not change the song\n"
           "  --selected-only     export: only the selected tracks\n"
           "  --no-save-tempo     export: leave out the tempo changes\n"
           "  --no-save-meter     export: leave out the meter changes\n"
           "Plays a song file or Standard MIDI File through the MIDI interface manager to its\n"
           "end, showing the song position; Ctrl+C stops it with every sounding note ended.\n"
           "  --port N            play: every track to output port N (0 is the first)\n"
           "  --wav OUT.wav       play: render the song into OUT.wav with the built-in\n"
           "                      synthesizer instead of sounding it\n";
}

CommandLine parse_command_line(const std::vector<std::string>& args) {
    CommandLine cl;
    std::vector<std::string> positional;
    bool convert = false, play = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--convert")
            convert = true;
        else if (a == "--play")
            play = true;
        else if (a == "--port") {
            char* end = nullptr;
            long n = i + 1 < args.size() ? std::strtol(args[i + 1].c_str(), &end, 10) : -1;
            if (i + 1 >= args.size() || *end || n < 0 || n > 15) {
                cl.mode = CommandLine::Mode::error;
                cl.error = "--port takes an output port number from 0 to 15";
                return cl;
            }
            cl.port = int(n);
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
            cl.mode = CommandLine::Mode::error;
            cl.error = "unknown option " + a;
            return cl;
        } else
            positional.push_back(a);
    }
    if (cl.mode == CommandLine::Mode::help) return cl;
    if (convert && play) {
        cl.mode = CommandLine::Mode::error;
        cl.error = "--convert and --play do not go together";
        return cl;
    }
    if (!cl.wav.empty() && !play) {
        cl.mode = CommandLine::Mode::error;
        cl.error = "--wav goes with --play";
        return cl;
    }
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
    if (convert) {
        if (positional.size() != 2) {
            cl.mode = CommandLine::Mode::error;
            cl.error = "--convert takes an input and an output file";
            return cl;
        }
        cl.mode = CommandLine::Mode::convert;
        cl.input = positional[0];
        cl.output = positional[1];
        return cl;
    }
    if (positional.size() > 1) {
        cl.mode = CommandLine::Mode::error;
        cl.error = "one song file at most";
        return cl;
    }
    if (!positional.empty()) cl.input = positional[0];
    return cl;
}

} // namespace virella
