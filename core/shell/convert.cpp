/*
 * Converts a song between two files, with the format on each side chosen from its file name alone.
 * run_convert passes one local Song through read_input and then write_output. Each half prints its
 * notices to err and returns false on failure, which becomes exit code 1.
 */
#include "convert.h"

#include "files/file_io.h"
#include "files/songfile.h"
#include "score/export.h"

#include <new>

namespace virella {

static void report(const FileResult& r, std::ostream& err) {
    for (const Notice& n : r.notices) err << "virella: " << n.text << '\n';
}

bool read_input(Song& song, const CommandLine& cl, std::ostream& err) {
    const bool midi_in = is_midi_file_name(cl.input);
    FileResult in =
        midi_in ? import_smf_file(song, cl.input, cl.import) : read_song_file(song, cl.input);
    report(in, err);
    if (!in.ok) return false;
    // The comments are read from a separate file located by the same name. Its notices are printed
    // but its result is not tested, so the song still loads when its comments do not.
    if (!midi_in) report(read_comments_file(song, cl.input), err);
    return true;
}

// A notation file: the song's score as LilyPond or MusicXML, the same model the staff shows.
static bool write_score(const Song& song, const CommandLine& cl, std::ostream& err) {
    std::string error;
    if (score::export_score_file(song, cl.output, score::ExportOptions{}, error)) return true;
    err << "virella: " << error << '\n';
    return false;
}

bool write_output(const Song& song, const CommandLine& cl, std::ostream& err) {
    // Notation names are tested first, since any name that is not a MIDI name goes to the song
    // file writer below.
    if (score::is_lilypond_file_name(cl.output) || score::is_musicxml_file_name(cl.output))
        return write_score(song, cl, err);
    const bool midi_out = is_midi_file_name(cl.output);
    FileResult out =
        midi_out ? export_smf_file(song, cl.output, cl.exports) : write_song_file(song, cl.output);
    report(out, err);
    if (!out.ok) return false;
    // With no comment text no comments file is written; with text, a failure to write it fails the
    // whole output.
    if (!midi_out && song.comments[0] != 0) {
        const FileResult c = write_comments_file(song, cl.output);
        report(c, err);
        if (!c.ok) return false;
    }
    return true;
}

static int convert(const CommandLine& cl, std::ostream& err) {
    Song song;
    if (!read_input(song, cl, err)) return 1;
    return write_output(song, cl, err) ? 0 : 1;
}

int run_convert(const CommandLine& cl, std::ostream& err) {
    try {
        return convert(cl, err);
    } catch (const std::bad_alloc&) {
        report(failure(Msg::out_of_memory), err);
        return 1;
    }
}

} // namespace virella
