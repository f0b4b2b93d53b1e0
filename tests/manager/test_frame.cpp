// Start-up, driver loading, clients and shut-down.
#include "support.h"

#include "platform/module.h"
#include "platform/portbus.h"

#include <cstring>
#include <filesystem>

namespace midiplx::test {
namespace {

using Frame = ManagerTest;

// Pairs the text after the equals sign in a driver's settings line with the three numbers the
// driver must receive. The first is signed while the other two are unsigned, so a written -1 in
// third place has to arrive as 0xFFFF.
struct ParamCase {
    const char* params;
    int16_t p1;
    uint16_t p2, p3;
};

class DriverParams : public ManagerTest, public ::testing::WithParamInterface<ParamCase> {};

// The settings are written before the client opens because that first open starts the manager,
// which reads them and installs the driver.
TEST_P(DriverParams, ReachInstallMIDIPort) {
    settings_with_fake(GetParam().params);
    ASSERT_NE(open_client(5, CF_TICKTIME), 0);
    EXPECT_EQ(fake_->install_calls, 1);
    EXPECT_EQ(fake_->p1, GetParam().p1);
    EXPECT_EQ(fake_->p2, GetParam().p2);
    EXPECT_EQ(fake_->p3, GetParam().p3);
    // Text that can't be read as numbers is no error: "garbage" still installs the driver, with
    // three zeros and no message box.
    EXPECT_TRUE(host_.presenter_.boxes.empty());
}

// The second number is read as hexadecimal and the third as decimal: "3f8, 12" gives 0x3F8 and 12.
// Commas and spaces both separate, a run of them counts as one, and a leading x is skipped, so "
// -7,,x1F zz" gives -7, 0x1F and 0. Missing numbers become zero.
INSTANTIATE_TEST_SUITE_P(
    Strings, DriverParams,
    ::testing::Values(ParamCase{"2, 330, 0", 2, 0x330, 0}, ParamCase{"2, 33a", 2, 0x33A, 0},
                      ParamCase{"  -7,,x1F zz", -7, 0x1F, 0}, ParamCase{"9 300 1", 9, 0x300, 1},
                      ParamCase{"2, 3f8, 12", 2, 0x3F8, 12},
                      ParamCase{"5,FFFF,-1", 5, 0xFFFF, 0xFFFF}, ParamCase{"garbage", 0, 0, 0}));

TEST_F(Frame, StartUpShowsItsDialogAndInstallsTheSystemTimer) {
    settings_with_fake();
    ASSERT_EQ(open_client(5, CF_TICKTIME), MIDIPLX_HANDLE_BASE);
    EXPECT_TRUE(manager_->initialised());
    // The order matters as much as the text: the client's window 5 is disabled before the driver
    // is loaded and enabled again once the timer is in, just before the dialog closes.
    std::vector<std::string> expected = {"create 5",
                                         "text 200 Setting up Ports",
                                         "disable 5",
                                         "text 100 fakedrv.so",
                                         "text 200 Loading:",
                                         "text 100 Setup Information",
                                         "text 200 Installing:",
                                         "text 100 System Timer (6)",
                                         "enable 5",
                                         "close"};
    EXPECT_EQ(host_.presenter_.log, expected);
    EXPECT_EQ(manager_->INFOMIDI(MS_INPORTCOUNT), 1);
    EXPECT_EQ(manager_->INFOMIDI(MS_OUTPORTCOUNT), 2);
    // The input was routed to the manager's callback and activated.
    EXPECT_NE(fake_->callback, nullptr);
    EXPECT_EQ(fake_->callback_ports[0], 0);
    EXPECT_EQ(fake_->last_activate_flag, 1);
    // Interrupt 8 now runs the tick; the system clock is chained first after 54 interrupts,
    // then every 55 / 6 = 9.
    uint32_t bios = platform::bios_tick_count();
    step(53);
    EXPECT_EQ(platform::bios_tick_count() - bios, 0u);
    // One more interrupt makes 54 and gives the first clock tick, nine more give the second at 63,
    // and the last eight stop at 71, one short of the third at 72.
    step(1 + 9 + 8);
    EXPECT_EQ(platform::bios_tick_count() - bios, 2u);
    // The version is packed as 2 in each 16-bit half, 0x00020002.
    EXPECT_EQ(manager_->INFOMIDI(MS_VERSION), 2 | (2 << 16));
}

// Ports are numbered across drivers in settings order. The first driver has two inputs and two
// outputs, so the second starts at input 2 and output 2, and its three outputs are 2 to 4.
TEST_F(Frame, EveryPortsKeyLoadsIntoItsOwnSlotWithPortsContinuing) {
    fake_->in_ports = 2;
    fake2_->out_ports = 3;
    write_settings("[MIDIPlx.Ports]\nfakedrv.so=1\nfakedrv2.so=2\n");
    open_client(5, CF_TICKTIME);
    EXPECT_EQ(manager_->INFOMIDI(MS_INPORTCOUNT), 3);
    EXPECT_EQ(manager_->INFOMIDI(MS_OUTPORTCOUNT), 5);
    // The port a driver is told to pass to the callback is the manager's number, not its own: the
    // second driver's first input is 2.
    EXPECT_EQ(fake_->callback_ports[1], 1);
    EXPECT_EQ(fake2_->callback_ports[0], 2);
    // Output port 3 is the second driver's port 1.
    manager_->SENDMIDIBYTE(0x42, 3);
    ASSERT_EQ(fake2_->sent_count, 1);
    EXPECT_EQ(fake2_->sent[0].port, 1);
    // Names: from the record, else from GetTruePortName with the driver's port number.
    char name[16] = {};
    // The last argument picks outputs with 0 and inputs with 1. A name from the record returns the
    // port number asked for, while the names fetched from the driver here return 100 plus the
    // driver's own port: output 3 is its port 1, hence 101.
    EXPECT_EQ(manager_->GETMIDIPORTNAME(name, 1, 0), 1);
    EXPECT_STREQ(name, "Fake Port");
    EXPECT_EQ(manager_->GETMIDIPORTNAME(name, 3, 0), 101);
    EXPECT_STREQ(name, "Fake Out");
    EXPECT_EQ(manager_->GETMIDIPORTNAME(name, 2, 1), 100);
    EXPECT_STREQ(name, "Fake In");
    // Outputs end at 4, so asking for 5 must fail with -1 and leave the caller's buffer as it was;
    // the fill makes a stray write visible.
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(manager_->GETMIDIPORTNAME(name, 5, 0), -1);
    EXPECT_EQ(name[0], 'x');

    // Closing the last client shuts the manager down, which removes each driver exactly once.
    manager_->CLOSEMIDI(MIDIPLX_HANDLE_BASE);
    EXPECT_FALSE(manager_->initialised());
    EXPECT_EQ(fake_->remove_calls, 1);
    EXPECT_EQ(fake2_->remove_calls, 1);
}

TEST_F(Frame, PortNameCopiesExactlyFifteenBytes) {
    // Fourteen letters and the terminating zero make fifteen bytes, the whole of what may be
    // copied. Callers can therefore pass a 16-byte buffer, and byte 15 must keep its fill.
    std::memcpy(fake_->name, "ABCDEFGHIJKLMN", 15);
    settings_with_fake();
    open_client(5, CF_TICKTIME);
    char name[20];
    std::memset(name, '#', sizeof name);
    EXPECT_EQ(manager_->GETMIDIPORTNAME(name, 0, 0), 0);
    EXPECT_STREQ(name, "ABCDEFGHIJKLMN");
    EXPECT_EQ(name[15], '#');
}

// A settings text with one driver that can't be set up, and the exact message that must name its
// key and parameters.
struct BadDriverCase {
    const char* settings;
    const char* message;
};

class BadDriver : public ManagerTest, public ::testing::WithParamInterface<BadDriverCase> {};

TEST_P(BadDriver, IsReportedAndTheManagerRunsWithoutPorts) {
    // This matters for the plain fakedrv.so case, where the driver is found but declines; the
    // other cases name different drivers.
    fake_->refuse_install = 1;
    write_settings(GetParam().settings);
    int16_t handle = open_client(5, CF_TICKTIME);
    // A failed driver doesn't fail the open: the client gets its handle and the manager stays up
    // with no ports.
    ASSERT_NE(handle, 0);
    ASSERT_EQ(host_.presenter_.boxes.size(), 1u);
    EXPECT_EQ(host_.presenter_.boxes[0].text, GetParam().message);
    EXPECT_EQ(host_.presenter_.boxes[0].caption, "MIDI Plexor Setup Error");
    EXPECT_EQ(host_.presenter_.boxes[0].flags, mb_system_modal | mb_icon_error);
    EXPECT_TRUE(manager_->initialised());
    EXPECT_EQ(manager_->INFOMIDI(MS_INPORTCOUNT), 0);
    EXPECT_EQ(manager_->INFOMIDI(MS_OUTPORTCOUNT), 0);
    const uint8_t note[3] = {0x90, 60, 100};
    // Sending to a port that has no driver still returns 1, though nothing reaches the fake, so
    // the result can't be used to tell whether a port exists.
    EXPECT_EQ(manager_->SENDMIDIMESSAGE(3, note, 0), 1);
    EXPECT_EQ(fake_->sent_count, 0);
    EXPECT_EQ(manager_->OPENMIDI(1, 6, CF_IMMEDIATE, nullptr, nullptr), handle + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, BadDriver,
    ::testing::Values(
        BadDriverCase{"[MIDIPlx.Ports]\nnosuchdriver.so=2, 330, 0\n",
                      "Couldn't Setup Port Driver nosuchdriver.so with parameters 2, 330, 0"},
        BadDriverCase{"[MIDIPlx.Ports]\nfakedrv_noentry.so=2, 330\n",
                      "Couldn't Setup Port Driver fakedrv_noentry.so with parameters 2, 330"},
        BadDriverCase{"[MIDIPlx.Ports]\nfakedrv.so=9\n", // refuses to install
                      "Couldn't Setup Port Driver fakedrv.so with parameters 9"},
        BadDriverCase{"[MIDIPlx.Ports]\nfakedrv2.so=\n",
                      "Couldn't Setup Port Driver fakedrv2.so with parameters "}));

// A key is a file name in the driver directory: a path to the very same driver is refused.
TEST_F(Frame, DriverKeyThatIsAPathIsRefused) {
    // Both keys lead to the file that loads under its plain name elsewhere in these tests, so a
    // refusal can only come from the form of the key.
    const std::filesystem::path absolute =
        std::filesystem::absolute(platform::driver_directory() + "/fakedrv.so");
    const std::filesystem::path relative =
        std::filesystem::relative(absolute, std::filesystem::current_path());
    // Guards the test itself: without a step up to a parent directory the relative key wouldn't
    // exercise that form.
    ASSERT_NE(relative.string().find(".."), std::string::npos);
    for (const std::string& key : {relative.string(), absolute.string()}) {
        write_settings("[MIDIPlx.Ports]\n" + key + "=2, 330, 0\n");
        // The settings are read at start-up, so the old manager must go before the next key is
        // tried. The boxes are cleared to make the count of one hold for each key.
        manager_.reset();
        host_.presenter_.boxes.clear();
        ASSERT_NE(open_client(5, CF_TICKTIME), 0);
        EXPECT_EQ(fake_->install_calls, 0) << key;
        ASSERT_EQ(host_.presenter_.boxes.size(), 1u) << key;
        EXPECT_EQ(host_.presenter_.boxes[0].text,
                  "Couldn't Setup Port Driver " + key + " with parameters 2, 330, 0");
        EXPECT_EQ(manager_->INFOMIDI(MS_OUTPORTCOUNT), 0);
    }
}

// With no ports section the user is asked whether to go on. OK completes start-up without ports,
// and the second client finds the manager running, so the question isn't repeated.
TEST_F(Frame, NoPortsAsksOnceAndOkRunsWithoutPorts) {
    write_settings("[MIDIPlx.Timer]\nMultimedia=0\n");
    ASSERT_NE(open_client(5, CF_TICKTIME), 0);
    ASSERT_EQ(host_.presenter_.questions.size(), 1u);
    EXPECT_EQ(host_.presenter_.questions[0].text,
              "You need to run PXPORTS\nto setup your MIDI Interface.\nIf you continue MIDI I/O "
              "won't work.");
    EXPECT_EQ(host_.presenter_.questions[0].flags, unsigned(mb_okcancel | mb_icon_question));
    EXPECT_TRUE(manager_->initialised());
    EXPECT_EQ(manager_->INFOMIDI(MS_OUTPORTCOUNT), 0);
    open_client(6, CF_IMMEDIATE);
    EXPECT_EQ(host_.presenter_.questions.size(), 1u);
}

// Cancel stops start-up but the client keeps its slot and handle. As the manager isn't
// initialised, the next open runs start-up again and asks a second time, after which both clients
// count.
TEST_F(Frame, CancelFailsStartUpButRegistersTheClientAndTheNextOpenRetries) {
    host_.presenter_.answer = id_cancel;
    int16_t first = open_client(5, CF_TICKTIME);
    EXPECT_EQ(first, MIDIPLX_HANDLE_BASE);
    EXPECT_FALSE(manager_->initialised());
    // The dialog must be taken down on the cancelled path too.
    EXPECT_EQ(host_.presenter_.log.back(), "close");
    host_.presenter_.answer = id_ok;
    EXPECT_EQ(open_client(6, CF_IMMEDIATE), first + 1);
    EXPECT_TRUE(manager_->initialised());
    EXPECT_EQ(host_.presenter_.questions.size(), 2u);
    EXPECT_EQ(manager_->INFOMIDI(MS_CLIENTCOUNT), 2);
}

// A handle is the base plus the slot number, and there are sixteen slots. With all taken, open
// returns 0; closing the eighth leaves slot 7 as the one free place, so the next open gets that
// same handle.
TEST_F(Frame, SeventeenthOpenFailsUntilOneCloses) {
    settings_with_fake();
    make_manager();
    std::vector<int16_t> handles;
    for (int i = 0; i < 16; ++i)
        handles.push_back(manager_->OPENMIDI(1, 10, CF_IMMEDIATE, nullptr, nullptr));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(handles[i], MIDIPLX_HANDLE_BASE + i);
    EXPECT_EQ(manager_->OPENMIDI(1, 10, CF_IMMEDIATE, nullptr, nullptr), 0);
    EXPECT_EQ(manager_->INFOMIDI(MS_CLIENTCOUNT), 16);
    manager_->CLOSEMIDI(handles[7]);
    EXPECT_EQ(manager_->OPENMIDI(1, 10, CF_IMMEDIATE, nullptr, nullptr), handles[7]);
}

TEST_F(Frame, SetupWindowKeepsTheManagerUpAfterTheLastClient) {
    settings_with_fake();
    make_manager();
    // Registering a setup window is enough to start the manager, with no client open.
    manager_->SETSETUPMIDI(77);
    EXPECT_TRUE(manager_->initialised());
    int16_t h = manager_->OPENMIDI(1, 5, CF_TICKTIME, nullptr, nullptr);
    // The notice to the setup window carries the new client's window, 5, not its handle.
    EXPECT_EQ(host_.notices(77, PXM_CLIENTOPENED),
              (std::vector<Notice>{{77, PXM_CLIENTOPENED, 5, 0, false}}));
    manager_->CLOSEMIDI(h);
    EXPECT_TRUE(manager_->initialised());
    EXPECT_EQ(fake_->remove_calls, 0);
    // Passing 0 withdraws the window. With no client left either, nothing holds the manager up, so
    // this call shuts it down and removes the driver.
    manager_->SETSETUPMIDI(0);
    EXPECT_FALSE(manager_->initialised());
    EXPECT_EQ(fake_->remove_calls, 1);
}

TEST_F(Frame, UnknownHandlesChangeNothing) {
    settings_with_fake();
    int16_t h = open_client(5, CF_TICKTIME);
    // Covers zero, negative and very large values as well as h + 1, the slot next to the open one
    // that nobody has claimed.
    for (int16_t bad :
         {int16_t(0), int16_t(-1), int16_t(31), int16_t(h + 1), int16_t(48), int16_t(32767)}) {
        manager_->CLOSEMIDI(bad);
        manager_->CLOCKACKMIDI(bad);
        EXPECT_EQ(manager_->OUTBUFFERSTATUS(bad), -1);
        EXPECT_EQ(manager_->INBUFFERSTATUS(bad), -1);
        EXPECT_EQ(manager_->GETMIDIMESSAGEINLENGTH(bad), 0);
        const uint8_t msg[3] = {0x90, 60, 100};
        EXPECT_EQ(manager_->STOREMIDIOUT(bad, msg, 0, 3), 0);
        // The ring passed is a real one, so the handle alone is the reason for the refusal.
        EXPECT_EQ(manager_->SETMIDITEMPOMAP(bad, rings_[0]->get()), 0);
    }
    EXPECT_TRUE(manager_->client_open(h));
    EXPECT_EQ(manager_->INFOMIDI(MS_CLIENTCOUNT), 1);
    // A good handle can also report -1 here, so that value alone doesn't mark a handle as unknown.
    EXPECT_EQ(manager_->OUTBUFFERSTATUS(h), -1);
}

// While one manager is up, a second still hands out a handle but doesn't initialise, and the
// driver isn't installed twice.
TEST_F(Frame, OnlyOneManagerStartsAtATime) {
    settings_with_fake();
    open_client(5, CF_TICKTIME);
    RecordingHost other_host;
    Manager other(other_host);
    EXPECT_NE(other.OPENMIDI(1, 9, CF_IMMEDIATE, nullptr, nullptr), 0);
    EXPECT_FALSE(other.initialised());
    EXPECT_EQ(fake_->install_calls, 1);
}

TEST_F(Frame, WepShutsDownAndFreesEverySlot) {
    settings_with_fake();
    open_client(5, CF_TICKTIME);
    // Shuts down even though a client is still open, and releases that client's slot along with
    // the drivers.
    manager_->WEP(0);
    EXPECT_FALSE(manager_->initialised());
    EXPECT_EQ(fake_->remove_calls, 1);
    EXPECT_FALSE(manager_->client_open(MIDIPLX_HANDLE_BASE));
    // A manager started after this one's shut-down gets the drivers again.
    manager_.reset();
    make_manager();
    open_client(5, CF_TICKTIME);
    // The fake outlives the managers, so its count runs on: one install for each of the two.
    EXPECT_EQ(fake_->install_calls, 2);
}

} // namespace
} // namespace midiplx::test

namespace midiplx::test {
namespace {

#ifdef MIDIPLX_HAVE_MMSYSTEM
TEST_F(Frame, MultimediaTimerWhenTheSettingsAskForIt) {
    write_settings("[MIDIPlx.Ports]\nfakedrv.so=1\n[MIDIPlx.Timer]\nMultimedia=1\n");
    open_client(5, CF_TICKTIME);
    ASSERT_TRUE(manager_->multimedia_timer());
    EXPECT_EQ(host_.presenter_.items[hello_detail], "Multimedia Timer (6)");
    // Start-up already installed a timer, so a second install returns 0 until that one is removed.
    EXPECT_EQ(manager_->MIDIINSTALLTIMER(6, 0), 0); // one timer at a time
    ASSERT_EQ(start_clock(), 1);
    // Ten interrupts of 6 ms make 60 ms. Once the timer is removed, further steps must leave the
    // time at 60.
    step(10);
    EXPECT_EQ(manager_->INFOMIDI(MS_MSECTIME), 60);
    manager_->MIDIREMOVETIMER();
    step(10);
    EXPECT_EQ(manager_->INFOMIDI(MS_MSECTIME), 60);
}
#endif

TEST_F(Frame, TimerPeriodsWithoutAnIntervalTimerCountAreRefused) {
    settings_with_fake();
    open_client(5, CF_TICKTIME);
    // The timer from start-up has to go first, or the installs below would meet a timer already in
    // place, and the valid period couldn't be accepted.
    manager_->MIDIREMOVETIMER();
    // The PC interval timer counts at about 1,193,182 Hz in 16 bits, at most 65,536 counts. 54 ms
    // needs about 64,432 and fits; 55 ms needs about 65,625 and doesn't. Zero and negative periods
    // give no usable count.
    for (int16_t period : {int16_t(0), int16_t(-3), int16_t(55), int16_t(1000)})
        EXPECT_EQ(manager_->MIDIINSTALLTIMER(period, 0), 0);
    EXPECT_EQ(manager_->MIDIINSTALLTIMER(20, 0), 1);
    ASSERT_EQ(start_clock(), 1);
    // Three interrupts at the new 20 ms period make 60 ms, which shows that the clock follows the
    // installed period and not the earlier one.
    step(3);
    EXPECT_EQ(manager_->INFOMIDI(MS_MSECTIME), 60);
}

} // namespace
} // namespace midiplx::test
