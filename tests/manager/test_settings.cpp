// The settings block: INFOMIDI, SETFLAGSMIDI and the notices they post; the input-port exports.
#include "support.h"

namespace midiplx::test {
namespace {

using Settings = ManagerTest;

TEST_F(Settings, StoredSelectorsNotifyEveryClientWithFlagsAndTheSetupWindow) {
    settings_with_fake();
    make_manager();
    manager_->SETSETUPMIDI(90);
    open_client(5, CF_TICKTIME);
    open_client(6, CF_IMMEDIATE);
    open_client(7, 0); // no flags: no broadcasts
    // Drops whatever opening the clients posted, so the counts below belong to the one setting.
    host_.clear();
    manager_->SETFLAGSMIDI(MS_METRONOTE, 0xFFFF);
    // The notice carries the selector and then the new value.
    Notice n5{5, PXM_SETTING, MS_METRONOTE, 0xFFFF, false};
    EXPECT_EQ(host_.notices(5), (std::vector<Notice>{n5}));
    EXPECT_EQ(host_.notices(6).size(), 1u);
    EXPECT_TRUE(host_.notices(7).empty());
    EXPECT_EQ(host_.notices(90).size(), 1u);
    // 16-bit settings read back zero-extended, on/off settings sign-extended.
    EXPECT_EQ(manager_->INFOMIDI(MS_METRONOTE), 0xFFFF);
    manager_->SETFLAGSMIDI(MS_METRONOME, 0xFFFF);
    EXPECT_EQ(manager_->INFOMIDI(MS_METRONOME), -1);
    // Read-only and unknown selectors store nothing and notify nothing.
    host_.clear();
    // Selectors that must refuse a write; the value 3 differs from the port count of 2 checked
    // below, so a store there would show.
    for (int16_t sel : {0, 1, 2, 6, 7, 35, 37, 38, 40, 50, 98}) manager_->SETFLAGSMIDI(sel, 3);
    EXPECT_TRUE(host_.all().empty());
    EXPECT_EQ(manager_->INFOMIDI(MS_OUTPORTCOUNT), 2);
    // An unknown selector reads as 0, not as an error value.
    EXPECT_EQ(manager_->INFOMIDI(50), 0);
}

// Opening a client comes first, and the values are those in force right after it.
TEST_F(Settings, StartUpValuesAndDerivedSettings) {
    settings_with_fake();
    open_client(5, CF_TICKTIME);
    struct Expect {
        int16_t sel;
        int32_t value;
    };
    for (Expect e :
         {Expect{MS_THRU, 1}, Expect{MS_BPM, 120}, Expect{MS_BEATSPERBAR, 4},
          Expect{MS_METROCHANNEL, 9}, Expect{MS_METRONOTE, 37}, Expect{MS_METROVELOCITY, 80},
          Expect{MS_ACCENTVELOCITY, 127}, Expect{MS_METROLENGTH, 20}, Expect{MS_FFMULTIPLIER, 2},
          Expect{MS_FASTFORWARD, 1}, Expect{MS_TICKSPERBEAT, 480}, Expect{MS_METRODEVICE, 1},
          Expect{MS_CLIENTCOUNT, 1}})
        EXPECT_EQ(manager_->INFOMIDI(e.sel), e.value) << "selector " << e.sel;
    manager_->SETFLAGSMIDI(MS_COUNTINBEATS, 3);
    EXPECT_EQ(manager_->INFOMIDI(MS_COUNTINBEATS), 3);
    manager_->SETFLAGSMIDI(MS_TICKSPERBEAT, 240);
    // Three beats of 480 are 1440 ticks, which would be only 6 beats of 240. The expected 7 means
    // that the length kept is longer than the bare product.
    EXPECT_EQ(manager_->INFOMIDI(MS_COUNTINBEATS), 7); // the length is kept in ticks
    // Only the low byte of the value is kept.
    manager_->SETFLAGSMIDI(MS_OFFSETMINUTES, 0x1234);
    EXPECT_EQ(manager_->INFOMIDI(MS_OFFSETMINUTES), 0x34);
    manager_->SETFLAGSMIDI(MS_FFMULTIPLIER, 5);
    // The value passed, 0, is not what gets stored: selecting fast forward takes over the
    // multiplier, 5, and selecting normal speed further down reads back as 1.
    manager_->SETFLAGSMIDI(MS_FASTFORWARD, 0);
    EXPECT_EQ(manager_->INFOMIDI(MS_FASTFORWARD), 5);
    manager_->SETFLAGSMIDI(MS_NORMALSPEED, 0);
    EXPECT_EQ(manager_->INFOMIDI(MS_NORMALSPEED), 1);
    manager_->SETFLAGSMIDI(MS_LASTERROR, 9);
    // The 9 must not become the last error; a client cannot plant a code of its own.
    EXPECT_EQ(manager_->INFOMIDI(MS_LASTERROR), 0);
}

// A refusal is still announced, but the notice carries the mode in force, 0, and not the requested
// 2, so a client that shows the setting can fall back to the true one.
TEST_F(Settings, SyncModeIsStoredOnlyWhenTheDriverAcceptsIt) {
    settings_with_fake();
    open_client(5, CF_TICKTIME);
    fake_->set_sync_result = 0;
    host_.clear();
    manager_->SETFLAGSMIDI(MS_SYNCMODE, 2);
    EXPECT_EQ(fake_->sync_calls, 1);
    EXPECT_EQ(manager_->INFOMIDI(MS_SYNCMODE), 0);
    EXPECT_EQ(host_.notices(5, PXM_SETTING),
              (std::vector<Notice>{{5, PXM_SETTING, MS_SYNCMODE, 0, false}}));
    fake_->set_sync_result = 1;
    manager_->SETFLAGSMIDI(MS_SYNCMODE, 1);
    EXPECT_EQ(manager_->INFOMIDI(MS_SYNCMODE), 1);
    EXPECT_EQ(manager_->STARTMIDICLOCK(1), 0); // only in internal mode
}

// The message box comes in addition to the usual setting notice, not in its place.
TEST_F(Settings, StripingWithoutStripeTapeIsReported) {
    settings_with_fake();
    open_client(5, CF_TICKTIME);
    host_.clear();
    manager_->SETFLAGSMIDI(MS_STRIPE, 1);
    ASSERT_EQ(host_.presenter_.boxes.size(), 1u);
    EXPECT_EQ(host_.presenter_.boxes[0].text, "This Interface Driver doesn't Support SMPTE!");
    EXPECT_EQ(host_.presenter_.boxes[0].caption, "MIDI Plexor");
    EXPECT_EQ(host_.notices(5, PXM_SETTING).size(), 1u);
}

TEST_F(Settings, InputPortSettingsAreKeptAndAnnounced) {
    fake_->in_ports = 2;
    settings_with_fake();
    open_client(5, CF_TICKTIME);
    host_.clear();
    manager_->SETMIDIINFILTERS(1, 0x00FE);
    manager_->SETMIDIINCHANNEL(0, 3);
    // Off is kept as 255, and both the read-back and the notice show that value instead of the 40
    // passed in.
    manager_->SETMIDIINCHANNEL(1, 40); // above 15: off
    EXPECT_EQ(manager_->GETMIDIINFILTERS(1), 0x00FE);
    EXPECT_EQ(manager_->GETMIDIINCHANNEL(0), 3);
    EXPECT_EQ(manager_->GETMIDIINCHANNEL(1), 255);
    EXPECT_EQ(manager_->GETMIDIINTHRU(0), 0);
    EXPECT_EQ(manager_->SETMIDIINTHRU(0, 16), -1); // no such output: thru off
    EXPECT_EQ(manager_->GETMIDIINTHRU(0), -1);
    EXPECT_EQ(manager_->ACTIVATEMIDIINPUT(1, 0), 0);
    EXPECT_EQ(fake_->last_activate_port, 1);
    EXPECT_EQ(manager_->ISMIDIINPUTACTIVE(1), 0);
    // Inputs are active from the start, and switching port 1 off leaves port 0 alone.
    EXPECT_EQ(manager_->ISMIDIINPUTACTIVE(0), 1);
    // The last number of each notice packs the port into the low word and the new value into the
    // high word: filters 0xFE on port 1 give 0x00FE0001. Thru off, -1, travels as 0xFFFF, and the
    // ll suffix keeps that shift from overflowing an int.
    std::vector<Notice> expected = {{5, PXM_SETTING, PXS_INFILTERS, 1 | (0xFE << 16), false},
                                    {5, PXM_SETTING, PXS_INCHANNEL, 0 | (3 << 16), false},
                                    {5, PXM_SETTING, PXS_INCHANNEL, 1 | (255 << 16), false},
                                    {5, PXM_SETTING, PXS_INTHRU, 0 | (0xFFFFll << 16), false},
                                    {5, PXM_SETTING, PXS_INACTIVE, 1, false}};
    // The whole list is compared in order, so it also proves that the getters and
    // ISMIDIINPUTACTIVE post nothing.
    EXPECT_EQ(host_.notices(5), expected);
    // Ports that do not exist.
    for (int16_t port : {int16_t(-1), int16_t(2), int16_t(16), int16_t(300)}) {
        // The getters answer -1 for a missing port, while the two activity calls answer 0, the
        // same as for an inactive one.
        EXPECT_EQ(manager_->GETMIDIINFILTERS(port), -1);
        EXPECT_EQ(manager_->GETMIDIINCHANNEL(port), -1);
        EXPECT_EQ(manager_->GETMIDIINTHRU(port), -1);
        EXPECT_EQ(manager_->ISMIDIINPUTACTIVE(port), 0);
        EXPECT_EQ(manager_->ACTIVATEMIDIINPUT(port, 1), 0);
    }
    // Bytes from the driver reach the client's ring: status, port, time, data.
    for (uint8_t b : {0x90, 60, 100}) fake_->callback(b, 0);
    // One record of 1 status, 1 port, 4 time and 2 data bytes makes 8. This count is the plain
    // number of bytes, without the one less that OUTBUFFERSTATUS gives.
    EXPECT_EQ(manager_->INBUFFERSTATUS(MIDIPLX_HANDLE_BASE), 8);
    EXPECT_EQ(manager_->GETMIDIMESSAGEINLENGTH(MIDIPLX_HANDLE_BASE), 8);
}

TEST_F(Settings, ThruToADriverThatForbidsItIsRefused) {
    // Must be set before the client opens, because start-up already asks for a thru destination.
    fake_->no_thru = 1;
    settings_with_fake();
    open_client(5, CF_TICKTIME);
    // Start-up's destination 0 is refused as well: no thru; it is returned unchanged.
    EXPECT_EQ(manager_->GETMIDIINTHRU(0), -1);
    // Output 1 exists on this driver, so the -1 comes from the driver's ban and not from the range
    // check.
    EXPECT_EQ(manager_->SETMIDIINTHRU(0, 1), -1);
    EXPECT_EQ(manager_->GETMIDIINTHRU(0), -1);
}

} // namespace
} // namespace midiplx::test
