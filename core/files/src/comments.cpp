// The comments file: the raw comment text beside the song, up to 1024 bytes, no header.
#include "files/file_io.h"
#include "files/songfile.h"

#include <cctype>
#include <cerrno>
#include <cstring>

namespace virella {

std::string comments_path(const std::string& song_path) {
    const size_t slash = song_path.rfind('/');
    const size_t dot = song_path.rfind('.');
    // A dot before the last slash belongs to a directory: "/a.b/song" has no extension and becomes
    // "/a.b/song.TXT".
    const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string base = has_ext ? song_path.substr(0, dot) : song_path;
    bool lower = false;
    if (has_ext)
        for (size_t i = dot + 1; i < song_path.size(); ++i)
            lower = lower || std::islower(static_cast<unsigned char>(song_path[i]));
    return base + (lower ? ".txt" : ".TXT");
}

FileResult read_comments(Song& song, std::span<const uint8_t> bytes) {
    // Clearing first keeps the tail of a longer earlier text from showing after a shorter one. A
    // file of 1024 bytes or more fills the array and may leave no terminating zero.
    song.comments.fill(0);
    if (!bytes.empty())
        std::memcpy(song.comments.data(), bytes.data(), std::min<size_t>(bytes.size(), 1024));
    FileResult r;
    r.ok = true;
    return r;
}

FileResult read_comments_file(Song& song, const std::string& song_path) {
    const std::string path = comments_path(song_path);
    std::vector<uint8_t> bytes;
    if (const int err = read_file_head(path, bytes, 1024); err != 0) {
        FileResult r;
        // Every failure returns before read_comments(), so the song keeps the comments it had.
        r.ok = err == ENOENT; // no comments file: nothing happens
        if (!r.ok) r.add(Msg::file_error, file_error_text(err, path));
        return r;
    }
    return read_comments(song, bytes);
}

FileResult write_comments_file(const Song& song, const std::string& song_path) {
    const std::string path = comments_path(song_path);
    const auto* text = reinterpret_cast<const uint8_t*>(song.comments.data());
    // All 1024 bytes are written, including the zeros after a short text, so the file's size does
    // not depend on the text's length.
    if (const int err = write_file_replacing(path, std::span<const uint8_t>(text, 1024));
        err != 0) {
        // ok keeps its default of false; the general write message comes before the one naming the
        // cause.
        FileResult r;
        r.add(Msg::write_problem);
        r.add(Msg::file_error, file_error_text(err, path));
        return r;
    }
    FileResult r;
    r.ok = true;
    return r;
}

} // namespace virella
