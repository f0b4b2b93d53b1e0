// The two striping dialogs: "StripeDial" picks the frame rate, output level and the start and
// stop times; "StatusDial" stripes and shows where the interface has got to.
#include "mtp_io.h"

#include "platform/driver_dialog.h"
#include "platform/portbus.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// Runs the two modal steps of striping a tape. STRIPEPROC loads driver.stripe into its controls
// and writes it back once both times pass their checks; STATUSPROC then sends those settings,
// polls the port on a timer and shows the position that the reader assembles. The settings must be
// chosen before the status dialog starts, since it sends whatever driver.stripe holds. Success
// travels back through status_ok rather than through the dialog's own result.
extern "C" int STRIPEPROC(platform::DialogWindow* window, int message, int id);
extern "C" int STATUSPROC(platform::DialogWindow* window, int message, int id);

namespace pxmtp {
namespace {

using platform::ControlKind;

// Each group uses consecutive ids, so first + n is the control for index n: 203 is rate 3, and 412
// is the stop time's seconds.
constexpr int rate_first = 200;
constexpr int level_first = 101;
constexpr int start_first = 400;
constexpr int stop_first = 410;
constexpr int stripe_button = 1;
constexpr int exit_button = 2;
// These numbers repeat ids of the level buttons, which works because the two sets belong to
// different dialogs.
constexpr int position_text = 101;
constexpr int rate_text = 102;
constexpr int level_text = 103;
constexpr uint32_t status_period_ms = 200;
// Ten bytes are one whole time message; the cap lets a timer tick end even when input never
// pauses.
constexpr int bytes_per_tick = 10;
// Indexed by StripeSettings::rate. Drop frame also counts to 30, because it skips frame numbers at
// some minutes and leaves the highest one at 29.
constexpr int frames_per_second[4] = {24, 25, 30, 30};
const char* const rate_names[4] = {"24 fps", "25 fps", "30 Drop frame", "30 Non-Drop"};
const char* const level_names[5] = {"+3", "+0", "-3", "-6", "-9"};

// Written by STATUSPROC and read by stripe_with_status after the dialog closes.
bool status_ok = false;

platform::DialogTemplate stripe_template() {
    platform::DialogTemplate t;
    t.name = "StripeDial";
    t.caption = "Stripe SMPTE";
    for (int n = 0; n < 4; ++n)
        t.controls.push_back({rate_first + n, ControlKind::radio, rate_names[n], 1});
    for (int n = 0; n < 5; ++n)
        t.controls.push_back({level_first + n, ControlKind::radio, level_names[n], 2});
    for (int n = 0; n < 4; ++n) {
        t.controls.push_back({start_first + n, ControlKind::edit, ""});
        t.controls.push_back({stop_first + n, ControlKind::edit, ""});
    }
    t.controls.push_back({stripe_button, ControlKind::button, "&Stripe"});
    t.controls.push_back({exit_button, ControlKind::button, "&Exit"});
    t.cancel_id = exit_button;
    return t;
}

platform::DialogTemplate status_template() {
    platform::DialogTemplate t;
    t.name = "StatusDial";
    t.caption = "SMPTE Striping Status";
    t.controls.push_back({-1, ControlKind::text, "Frame Rate :"});
    t.controls.push_back({rate_text, ControlKind::text, ""});
    t.controls.push_back({-1, ControlKind::text, "VU Level :"});
    t.controls.push_back({level_text, ControlKind::text, ""});
    t.controls.push_back({-1, ControlKind::text, "Current Position :"});
    t.controls.push_back({position_text, ControlKind::text, ""});
    t.controls.push_back({exit_button, ControlKind::button, "Cancel"});
    t.cancel_id = exit_button;
    return t;
}

// A field's number; -1 when it is not one (refused like a value out of range).
int field(platform::DialogWindow* w, int id) {
    const std::string text = w->text(id);
    // Four characters at most keep the value within 9999, so neither strtol nor the cast to int
    // can overflow.
    if (text.empty() || text.size() > 4) return -1;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Text left over after the digits, as in "12a", leaves end short of the terminator and is
    // refused.
    return (*end == 0 && v >= 0) ? int(v) : -1;
}

void show_time(platform::DialogWindow* w, int first, const Time& t) {
    const int v[4] = {t.hours, t.minutes, t.seconds, t.frames};
    for (int n = 0; n < 4; ++n) w->set_text(first + n, std::to_string(v[n]));
}

struct Check {
    int id;
    int max;
};

// Reads one time's fields in order; the first failure is shown and stops the reading.
bool read_time(platform::DialogWindow* w, int first, const char* which, int rate, Time& out) {
    const std::string w_ = which;
    // The frame limit follows the rate being chosen: 23 for rate 0, 24 for rate 1, 29 for the
    // other two.
    const Check checks[4] = {
        {first, 23}, {first + 1, 59}, {first + 2, 59}, {first + 3, frames_per_second[rate] - 1}};
    const std::string messages[4] = {
        w_ + " Hours must be between 0 and 23", w_ + " Minutes must be between 0 and 59",
        w_ + " Seconds must be between 0 and 59", w_ + " Frames are set too high"};
    int v[4];
    for (int n = 0; n < 4; ++n) {
        v[n] = field(w, checks[n].id);
        if (v[n] < 0 || v[n] > checks[n].max) {
            w->message_box(messages[n], "Error", platform::box_icon_error);
            return false;
        }
    }
    // Drop-frame time code has no frames 0 and 1 at the start of a minute but each tenth.
    if (rate == 2 && v[2] == 0 && v[1] % 10 != 0 && v[3] < 2) {
        // At rate 2, 01:01:00:01 ends here, while 01:10:00:00 passes because 10 % 10 is 0.
        w->message_box(w_ + " Frames 0 and 1 do not exist at this minute in 30 Drop frame", "Error",
                       platform::box_icon_error);
        return false;
    }
    // Written only after every check, so a refused time leaves the caller's value as it was.
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

// Gives the index of the first checked button, or the fallback when none of the group is checked.
int checked_index(platform::DialogWindow* w, int first, int count, int fallback) {
    for (int n = 0; n < count; ++n)
        if (w->checked(first + n)) return n;
    return fallback;
}

// Full time-code messages F0 7F 7F 01 01 hh mm ss ff F7, assembled across timer ticks.
struct FullFrameReader {
    uint8_t bytes[10] = {};
    int count = 0;
    // Returns true only on the byte that completes a message. F0 restarts the count even in the
    // middle of one; a byte that doesn't fit its place discards what was collected: the header
    // must match, the four time bytes must be below 0x80, and the tenth must be F7.
    bool take(uint8_t b, Time& out) {
        static constexpr uint8_t head[5] = {0xF0, 0x7F, 0x7F, 0x01, 0x01};
        if (b == 0xF0) count = 0;
        if (count < 5 ? b != head[count] : (count < 9 ? b >= 0x80 : b != 0xF7)) {
            count = 0;
            return false;
        }
        bytes[count++] = b;
        if (count < 10) return false;
        count = 0;
        // The hours byte also carries the frame rate above its low five bits, so 0x61 gives hour
        // 1.
        out = {bytes[5] & 0x1F, bytes[6], bytes[7], bytes[8]};
        return true;
    }
} reader;

} // namespace

bool ask_stripe_settings() {
    return platform::driver_ui().run_dialog(stripe_template(), STRIPEPROC) == 1;
}

bool stripe_with_status() {
    // Cleared first, so a result from an earlier striping can't be returned.
    status_ok = false;
    platform::driver_ui().run_dialog(status_template(), STATUSPROC);
    return status_ok;
}

} // namespace pxmtp

using namespace pxmtp;

extern "C" int STRIPEPROC(platform::DialogWindow* w, int message, int id) {
    StripeSettings& s = driver.stripe;
    if (message == platform::dialog_init) {
        w->set_checked(rate_first + s.rate, true);
        w->set_checked(level_first + s.level, true);
        show_time(w, start_first, s.start);
        show_time(w, stop_first, s.stop);
        return 1;
    }
    if (message != platform::dialog_command) return 0;
    if (id == exit_button) {
        w->end(0);
        return 1;
    }
    if (id != stripe_button) return 0;
    // The rate is read before the times because their frame limit and the drop-frame rule depend
    // on it.
    const int rate = checked_index(w, rate_first, 4, s.rate);
    Time start, stop;
    // A refused time returns without ending the dialog, so the user can correct it; the stored
    // settings are still untouched.
    if (!read_time(w, start_first, "Start", rate, start)) return 1;
    if (!read_time(w, stop_first, "Stop", rate, stop)) return 1;
    // Both times are valid from here on, so the settings change together or not at all.
    s.rate = rate;
    s.level = checked_index(w, level_first, 5, s.level);
    s.start = start;
    s.stop = stop;
    w->end(1);
    return 1;
}

extern "C" int STATUSPROC(platform::DialogWindow* w, int message, int id) {
    StripeSettings& s = driver.stripe;
    if (message == platform::dialog_init) {
        w->set_text(rate_text, rate_names[s.rate]);
        // Each level step is 3 lower: level 0 gives 3, level 1 gives 0 and level 4 gives -9.
        w->set_text(level_text, std::to_string(3 - 3 * s.level));
        // Drops a partial message left from an earlier run, which would otherwise be joined to new
        // bytes.
        reader.count = 0;
        // If the command isn't taken, the dialog ends before the timer starts and status_ok stays
        // false.
        if (!send_stripe(s, driver.sync_port.load())) {
            w->end(0);
            return 1;
        }
        status_ok = true;
        w->start_timer(status_period_ms);
        return 1;
    }
    if (message == platform::dialog_timer) {
        // Polled: the interface's interrupt is off while it stripes.
        for (int n = 0; n < bytes_per_tick && byte_waiting(); ++n) {
            Time t;
            if (!reader.take(platform::inp(driver.base), t)) continue;
            s.position = t;
            char text[16];
            std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", t.hours, t.minutes, t.seconds,
                          t.frames);
            w->set_text(position_text, text);
        }
        return 1;
    }
    if (message == platform::dialog_command && id == exit_button) {
        // A failed stop turns the whole run into a failure, though the dialog still closes.
        if (!send_stop_striping(driver.sync_port.load())) status_ok = false;
        w->stop_timer();
        w->end(1);
        return 1;
    }
    return 0;
}
