// A key map edited in the dialogs changes the note that leaves the running service's port, as
// a JACK MIDI client we did not write hears it.
#include "dialog_driving.h"
#include "live_manager.h"
#include "setup_maps/key_map_dialog.h"
#include "setup_maps/output_mapping_dialog.h"
#include "testing/jack_peer.h"

#include <gtest/gtest.h>

namespace {

using namespace virella::setup;
using virella::test::MidiBytes;

// Whether the monitor heard a note-on of key on channel 1.
bool heard_note_on(const virella::test::JackPeer& jack, int key) {
    for (const MidiBytes& m : jack.messages())
        if (m.size() == 3 && m[0] == 0x90 && m[1] == key && m[2] > 0) return true;
    return false;
}

// Plays key on port 1, channel 1, until the monitor hears expect, or the deadline passes.
bool play_until_heard(const virella::test::JackPeer& jack, int16_t handle, int key, int expect) {
    return virella::test::wait_until(
        [&] {
            const uint8_t on[] = {0x90, uint8_t(key), 100}, off[] = {0x80, uint8_t(key), 0};
            STOREMIDIOUT(handle, on, 0);
            STOREMIDIOUT(handle, off, 0);
            return virella::test::wait_until([&] { return heard_note_on(jack, expect); },
                                             std::chrono::milliseconds(200));
        },
        std::chrono::seconds(10));
}

TEST(KeyMapThroughJack, AKeyMappedInTheEditorLeavesThePortAsItsNewNote) {
    virella::test::LiveManager live;
    ASSERT_TRUE(live.make_home("setup-maps-jack", virella::test::LiveManager::Port::jack));
    virella::test::JackPeer jack;
    std::string error;
    ASSERT_TRUE(jack.start("setup-maps-" + std::to_string(getpid()), live.base().string(), error))
        << error;
    ASSERT_NE(live.open(), 0) << MIDIMANAGERERROR();
    ASSERT_TRUE(play_until_heard(jack, live.handle(), 60, 60)) << "no note reached the monitor";

    MapSet maps;
    std::vector<QString> shown;
    MapDialogContext context{maps, [&](QWidget*, const QString& t) { shown.push_back(t); }};
    {
        // Key map 1 on port 1, channel 1.
        OutputMappingDialog assign(context);
        assign.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&assign));
        virella::test::click_line(virella::test::control<QListWidget>(&assign, "listbox 101"), 1);
        ASSERT_EQ(GETKEYMAP(0, 0), 0);
    }
    {
        // Key 60 of map 1 goes to note 67.
        KeyMapDialog edit(context, 0);
        edit.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
        virella::test::click_line(virella::test::control<QListWidget>(&edit, "listbox 100"), 60);
        virella::test::type_and_enter(virella::test::control<QLineEdit>(&edit, "edit 103"), "67");
        // A destination of 128 is refused and 67 stays.
        virella::test::type_and_enter(virella::test::control<QLineEdit>(&edit, "edit 103"), "128");
        ASSERT_EQ(shown.size(), 1u);
    }
    EXPECT_TRUE(play_until_heard(jack, live.handle(), 60, 67)) << "the mapped note was not heard";
    EXPECT_TRUE(play_until_heard(jack, live.handle(), 62, 62)) << "an unmapped key changed";

    live.close(HasFailure());
    jack.stop();
}

} // namespace
