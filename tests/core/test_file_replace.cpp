// Saving over a file: a read-only target is refused and stays as it was, a new file takes
// its mode from the umask, and writers on other threads never see the umask change.
#include "files/file_io.h"
#include "files/smf.h"
#include "files/songfile.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace virella;
using fixtures::Bytes;

namespace {

mode_t mode_of(const std::string& path) {
    // Zeroed first, so a failed stat yields mode 0 besides the reported failure.
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // Drops the file type and keeps the permission bits with the set-id and sticky bits.
    return st.st_mode & 07777;
}

// Counts the entries of one directory, without descending, so that a leftover file shows as a
// difference.
size_t files_in(const std::string& dir) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

TEST(FileReplace, AReadOnlyTargetIsRefusedAndKept) {
    const Song song = fixtures::rich_song();
    struct Case {
        const char* what;
        std::string name;
        std::function<FileResult(const std::string&)> save;
        Msg expected;
    };
    const std::vector<Case> cases = {
        {"song file", "RO.SNG", [&](const std::string& p) { return write_song_file(song, p); },
         Msg::write_problem},
        {"MIDI file", "RO.MID", [&](const std::string& p) { return export_smf_file(song, p, {}); },
         Msg::export_failed},
        {"comments file", "RO2.SNG",
         [&](const std::string& p) { return write_comments_file(song, p); }, Msg::write_problem},
    };
    const std::string dir = fixtures::temp_path("readonly");
    std::filesystem::create_directory(dir);
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.name;
        // The comments go to a companion file whose name comes from the song's path, so for that
        // case the file to protect is not the path handed to save.
        const std::string target = c.name == "RO2.SNG" ? comments_path(path) : path;
        fixtures::write_file(target, {'o', 'l', 'd'});
        // The directory itself stays writable, and renaming another file over the target would
        // need no more than that. The refusal therefore has to come from the target's own mode.
        ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
        const size_t before = files_in(dir);
        const FileResult r = c.save(path);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.first(), c.expected) << c.what;
        EXPECT_EQ(fixtures::read_file(target), (Bytes{'o', 'l', 'd'})) << c.what;
        EXPECT_EQ(mode_of(target), mode_t(0444)) << c.what;
        EXPECT_EQ(files_in(dir), before) << c.what << ": a temporary file was left";
        // Made writable again, the same save replaces it and keeps its mode.
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        EXPECT_TRUE(c.save(path).ok) << c.what;
        EXPECT_NE(fixtures::read_file(target), (Bytes{'o', 'l', 'd'})) << c.what;
        // The replaced file keeps 0640 from the old one instead of taking a mode from the umask.
        EXPECT_EQ(mode_of(target), mode_t(0640)) << c.what;
    }
}

TEST(FileReplace, ANewFileTakesItsModeFromTheUmask) {
    for (const mode_t mask : {mode_t(022), mode_t(027), mode_t(077)}) {
        const mode_t old = ::umask(mask);
        // The mask is part of the name, so each round saves to a file that does not exist yet; an
        // existing one would pass on its old mode.
        const std::string path = fixtures::temp_path("mode-" + std::to_string(mask) + ".bin");
        const uint8_t bytes[] = {1, 2, 3};
        const int err = write_file_replacing(path, bytes);
        // umask returns the mask it replaces, so this one call restores the old mask and shows
        // which one the save left behind. It runs before the checks because the mask is shared by
        // the whole process.
        const mode_t now = ::umask(old);
        EXPECT_EQ(err, 0);
        EXPECT_EQ(now, mask) << "the umask changed";
        // For the three masks this gives 0644, 0640 and 0600.
        EXPECT_EQ(mode_of(path), mode_t(0666 & ~mask));
    }
}

// Files created by another thread while new files are saved all get the umask's mode: the
// saves never set the umask, not even for a moment.
TEST(FileReplace, SavesOnOneThreadLeaveTheUmaskOfTheOthersAlone) {
    const mode_t old = ::umask(022);
    const std::string dir = fixtures::temp_path("umask-race");
    std::filesystem::create_directory(dir);
    std::atomic<bool> done{false};
    std::thread saver([&] {
        const uint8_t bytes[] = {7};
        // Each file is removed again, so the next save always creates a new one, the case in which
        // the umask decides the mode.
        for (int i = 0; i < 300; ++i) {
            const std::string p = dir + "/save" + std::to_string(i);
            write_file_replacing(p, bytes);
            ::unlink(p.c_str());
        }
        done = true;
    });
    int wrong = 0, made = 0;
    for (int i = 0; !done.load(); ++i) {
        const std::string p = dir + "/other" + std::to_string(i % 64);
        // O_EXCL makes sure the file is really created here, so its mode shows the umask in force
        // at that moment. The 64 names can be used again because each file is unlinked at once.
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd < 0) continue;
        struct stat st {};
        ::fstat(fd, &st);
        ::close(fd);
        ::unlink(p.c_str());
        ++made;
        // 0666 under the mask 022 is 0644; another value means the mask was different for a
        // moment.
        if ((st.st_mode & 0777) != 0644) ++wrong;
    }
    // The thread must be finished before the umask is put back.
    saver.join();
    ::umask(old);
    // Without at least one file made beside the saves, a count of zero wrong modes would prove
    // nothing.
    EXPECT_GT(made, 0);
    EXPECT_EQ(wrong, 0) << "of " << made << " files made beside the saves";
}

TEST(FileReplace, OneRuleForMidiFileNames) {
    // The rule looks for ".mid" in any letter case anywhere in the path, even in a directory's
    // name. "mid" fails for want of the dot, and "Song.Midi" passes because it contains ".Mid".
    const std::vector<std::pair<const char*, bool>> cases = {
        {"song.mid", true},    {"SONG.MID", true},  {"Song.Midi", true}, {"SONG.MID.SNG", true},
        {"/a.mid/song", true}, {"song.sng", false}, {"mid", false},      {"song.smf", false},
    };
    for (const auto& [name, midi] : cases) EXPECT_EQ(is_midi_file_name(name), midi) << name;
}

} // namespace
