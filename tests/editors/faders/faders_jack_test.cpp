// The faders against the real manager service and a JACK peer: a fader dragged to its top and
// to its bottom is heard by jack_midi_dump, a client we did not write, as controller 7 at 127
// and at 0.
#include "fader_drag.h"
#include "faders_view.h"
#include "testing/jack_peer.h"
#include "testing/live_frame.h"
#include "testing/private_home.h"

#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using Bytes = virella::test::MidiBytes;

// Compares whole messages, status byte included, so the same value on another channel or
// controller does not count.
bool heard(const std::vector<Bytes>& got, const Bytes& message) {
    return std::find(got.begin(), got.end(), message) != got.end();
}

// The process id in the directory and in the JACK name keeps runs at the same time apart.
TEST(FadersThroughJack, AFaderAtTheTopAndAtTheBottomIsHeardAt127AndAt0) {
    fs::path base = fs::temp_directory_path() / ("virella-faders-jack-" + std::to_string(getpid()));
    ASSERT_TRUE(virella::test::make_private_home(base));
    virella::test::write_jack_only_settings(base / "home");
    virella::test::JackPeer jack;
    std::string error;
    ASSERT_TRUE(jack.start("virella-faders-" + std::to_string(getpid()), base.string(), error))
        << error;
    {
        // The inner block makes the frame go away before jack.stop() is called.
        virella::test::LiveFrame live(base / "home");
        virella::Frame& frame = live.frame;
        ASSERT_TRUE(frame.start(QString())) << live.presenter.first_shown();
        ASSERT_TRUE(frame.command(1116));
        virella::FadersView* faders = nullptr;
        for (virella::ViewWindow* v : frame.views())
            if (auto* f = qobject_cast<virella::FadersView*>(v)) faders = f;
        ASSERT_NE(faders, nullptr);
        faders->parentWidget()->showMaximized();
        // The drag works from pixel positions, so the maximised layout must have given the fader
        // its height first.
        ASSERT_TRUE(QTest::qWaitFor([&] { return faders->fader(4)->height() > 100; }, 5000));
        QScrollBar& bar = *faders->fader(4);
        // A target 50 pixels above the bar pushes the thumb to its upper end. Fader 4 counts from
        // 0 and sends on channel 5, hence status 0xB4.
        virella::test::drag_fader_thumb(bar, -50);
        const Bytes top{0xB4, 0x07, 127}, bottom{0xB4, 0x07, 0};
        EXPECT_TRUE(QTest::qWaitFor([&] { return heard(jack.messages(), top); }, 5000))
            << "the fader at its top was not heard";
        virella::test::drag_fader_thumb(bar, bar.height() + 50);
        EXPECT_TRUE(QTest::qWaitFor([&] { return heard(jack.messages(), bottom); }, 5000))
            << "the fader at its bottom was not heard";
        const auto got = jack.messages();
        // Compares the first arrival of each message, so a 0 sent before the first 127 fails here
        // too.
        EXPECT_LT(std::find(got.begin(), got.end(), top) - got.begin(),
                  std::find(got.begin(), got.end(), bottom) - got.begin());
        frame.close();
    }
    jack.stop();
    // After a failure the directory stays, with the files of the run in it.
    if (!HasFailure()) fs::remove_all(base);
}

} // namespace
