// An hour of a fractional-tempo file played by the manager under the test clock: at every
// interrupt the song position is where the file's own time puts it, within the band of the
// steps the import added.
#include "files/smf.h"
#include "support.h"
#include "tempo_files.h"

#include <ostream>

namespace midiplx::test {
namespace {

using virella::test::FileTime;
using virella::test::TempoAt;

struct HourCase {
    const char* name;
    std::vector<TempoAt> tempos;
    int64_t bound_us;
};

constexpr uint32_t kHour95 = 60 * 95 * 480; // ticks of an hour near 95 BPM

void PrintTo(const HourCase& c, std::ostream* os) {
    *os << c.name;
}

class FractionalHour : public ManagerTest, public ::testing::WithParamInterface<HourCase> {};

TEST_P(FractionalHour, PositionsStayWithinTheBand) {
    const HourCase& c = GetParam();
    virella::Song song;
    const uint32_t end = kHour95 + 95 * 480; // the song runs on past the hour played
    ASSERT_TRUE(virella::import_smf(song, virella::test::tempo_file(c.tempos, end), {}).ok);
    write_settings("[MIDIPlx.Ports]\nfakedrv.so=1\n[MIDIPlx.Timer]\nMultimedia=0\n");
    const int16_t handle = open_client(5, CF_TICKTIME);
    use_timer(6);
    ASSERT_EQ(manager_->SETMIDITEMPOMAP(handle, &song.conductor.buffer()->header), 1);
    const FileTime file(c.tempos);
    ASSERT_EQ(start_clock(), 1);
    const int64_t bound480 = c.bound_us * 1000 * 480;
    const int interrupts = 3600000 / 6;
    for (int k = 1; k <= interrupts; ++k) {
        step(1);
        const int64_t ms = int64_t(k) * 6;
        ASSERT_EQ(manager_->INFOMIDI(MS_MSECTIME), ms);
        // The tick reached at ms: the file's time of it at most ms + bound, of the next tick
        // more than ms - bound.
        const uint32_t ticks = uint32_t(manager_->INFOMIDI(MS_TICKTIME));
        const int64_t now480 = ms * 1000000 * 480;
        ASSERT_LE(file.ns480(ticks), now480 + bound480) << "interrupt " << k << ", tick " << ticks;
        ASSERT_GT(file.ns480(ticks + 1), now480 - bound480) << "interrupt " << k;
    }
    manager_->STOPMIDICLOCK();
}

INSTANTIATE_TEST_SUITE_P(
    Hour, FractionalHour,
    ::testing::Values(
        // An hour at 95.087 BPM: the budget widens the band to about a millisecond.
        HourCase{"Tempo631000", {{0, 631000}}, 1200},
        // A change every four beats through six tempos, as in the playback benchmark.
        HourCase{"Cycle",
                 virella::test::cycle({857143, 631000, 461538, 652174, 500001, 731707},
                                      kHour95 + 95 * 480),
                 1200}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace midiplx::test
