// Writes a few tiny inputs for each reader's fuzzer: seeds/<reader>/<name>.
#include "files/smf.h"
#include "files/songfile.h"
#include "fixtures.h"
#include "old_song.h"

#include <filesystem>

using namespace fixtures;

// Takes the output directory as its only argument and returns 2 otherwise. The folders are made
// first because the writes below go straight into them; existing ones are kept, so it can be run
// again.
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::filesystem::path root = argv[1];
    for (const char* d : {"smf", "songfile", "oldsong", "comments"})
        std::filesystem::create_directories(root / d);
    const auto put = [&](const char* dir, const char* name, const Bytes& b) {
        write_file((root / dir / name).string(), b);
    };
    // The second note has no status byte: after the delta 0x60, one quarter note at 96 ticks, 3E
    // 50 relies on running status.
    put("smf", "format0",
        cat({mthd(0, 1, 96),
             mtrk_of("00 C0 05 00 90 3C 64 60 3E 50 00 F0 03 01 02 F7 00 FF 2F 00")}));
    put("smf", "format1",
        cat({mthd(1, 2, 480), mtrk_of("00 FF 51 03 07 A1 20 00 FF 58 04 03 02 18 08 00 FF 2F 00"),
             mtrk_of("00 FF 03 01 41 00 B0 07 64 10 E0 00 40 00 FF 2F 00")}));
    // A delta that scales past the largest a file holds, and a first track holding music.
    put("smf", "long_gap",
        cat({mthd(0, 1, 96), mtrk_of("00 90 3C 64 FF FF FF 7F 80 3C 00 00 FF 2F 00")}));
    put("smf", "first_track_music",
        cat({mthd(1, 2, 96), mtrk_of("00 F0 05 7E 7F 09 01 F7 00 FF 51 03 07 A1 20 00 FF 2F 00"),
             mtrk_of("00 FF 20 01 03 00 C0 05 00 FF 2F 00")}));
    virella::Song far;
    // The gap is 268435457 ticks, two more than a four-byte variable-length delta can express.
    // DATA_END shares the last event's time, as no event may lie after it.
    far.patinfo[0].events = {{0x90, 0, 60, 1, 0},
                             {0x90, (1u << 28) + 1, 60, 0, 0},
                             {virella::DATA_END, (1u << 28) + 1, 0, 0, 0}};
    put("songfile", "long_gap", virella::write_song(far));
    virella::Song s = rich_song();
    put("songfile", "rich", virella::write_song(s));
    put("smf", "rich", virella::write_smf(s, {}));
    OldSong o;
    // Time comes first here, unlike in Event above.
    o.events[0] = {{0, 0x90, 60, 100}, {120, 0x80, 60, 0}, {480, 0xFC, 0, 0}};
    put("oldsong", "plain", o.build());
    o.marker = -240;
    o.resolution = 192;
    put("oldsong", "marked", o.build());
    put("songfile", "old", o.build());
    put("comments", "text", Bytes{'h', 'i', '\n'});
    return 0;
}
