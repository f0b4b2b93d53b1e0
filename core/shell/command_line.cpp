#include "command_line.h"

namespace virella {

std::string usage_text() {
    return "usage: virella [FILE]\n"
           "       virella --convert IN OUT [options]\n"
           "Converts between song files and Standard MIDI Files; a name containing \".MID\"\n"
           "(in any case) is a MIDI file, any other a song file.\n"
           "  --no-keep-tempo     import: tempo events do not change the song\n"
           "  --no-keep-meter     import: time signatures do not change the song\n"
           "  --selected-only     export: only the selected tracks\n"
           "  --no-save-tempo     export: leave out the tempo changes\n"
           "  --no-save-meter     export: leave out the meter changes\n";
}

CommandLine parse_command_line(const std::vector<std::string>& args) {
    CommandLine cl;
    std::vector<std::string> positional;
    bool convert = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--convert")
            convert = true;
        else if (a == "--help" || a == "-h")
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
