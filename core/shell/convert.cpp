#include "convert.h"

#include "files/songfile.h"

#include <algorithm>
#include <cctype>

namespace virella {

bool is_midi_file_name(const std::string& name) {
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return upper.find(".MID") != std::string::npos;
}

static void report(const FileResult& r, std::ostream& err) {
    for (const Notice& n : r.notices) err << "virella: " << n.text << '\n';
}

int run_convert(const CommandLine& cl, std::ostream& err) {
    Song song;
    const bool midi_in = is_midi_file_name(cl.input);
    FileResult in =
        midi_in ? import_smf_file(song, cl.input, cl.import) : read_song_file(song, cl.input);
    report(in, err);
    if (!in.ok) return 1;
    if (!midi_in) report(read_comments_file(song, cl.input), err);

    const bool midi_out = is_midi_file_name(cl.output);
    FileResult out =
        midi_out ? export_smf_file(song, cl.output, cl.exports) : write_song_file(song, cl.output);
    report(out, err);
    if (!out.ok) return 1;
    if (!midi_out && song.comments[0] != 0) {
        const FileResult c = write_comments_file(song, cl.output);
        report(c, err);
        if (!c.ok) return 1;
    }
    return 0;
}

} // namespace virella
