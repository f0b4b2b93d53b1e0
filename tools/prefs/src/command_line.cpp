/*
 * Lets a script read and change the same keys the window edits. parse_command_line only sorts the
 * words into a command and its arguments and touches no settings. run_settings then walks the
 * options from left to right, and each one takes effect before the next is looked at. Options that
 * set a key end in set_int, which checks the range, writes the key and echoes it.
 */
#include "command_line.h"

#include "mpc/mpc_devices.h"
#include "platform/profile.h"
#include "prefs_settings.h"

namespace pxprefs {

namespace {

constexpr int refused = 1, unknown = 2;

// The first three lines come through read_preferences, so a key outside its range is printed as
// the default in force, not as the text in the file.
void list(std::ostream& out) {
    const Preferences p = read_preferences();
    out << "[" << timer_section << "] Timing=" << p.ticks << "\n"
        << "[" << settings_section << "] FASTTICKS=" << p.fast << "\n"
        << "[" << timer_section << "] Multimedia=" << (p.multimedia ? 1 : 0) << "\n"
        << "[" << ports_section << "] " << mpc_driver_key << ": "
        << (multimedia_driver_configured() ? "set up" : "not set up") << "\n";
}

void list_side(std::ostream& out, bool input, const std::vector<pxmpc::DeviceEntry>& devices) {
    for (size_t n = 0; n < devices.size(); ++n) {
        out << (input ? "input " : "output ") << n << ": "
            << (devices[n].named ? devices[n].name : "(no name)");
        // The dialog has boxes for indices 0 to 9, so from index 10 on no key is looked up.
        if (n < size_t(max_shown_devices))
            out << (device_used(input, int(n)) ? " (used)" : " (excluded)") << "\n";
        else
            out << " (beyond the dialog's ten, used)\n";
    }
}

bool set_int(const char* section, const char* key, const std::string& text, int low, int high,
             const char* message, std::ostream& out, std::ostream& err) {
    const auto v = parse_in_range(text, low, high);
    // Nothing is written unless the whole text parses, so a refusal leaves the key as it was.
    if (!v) {
        err << message << "\n";
        return false;
    }
    if (!platform::write_profile_string(section, key, std::to_string(*v).c_str(), init_file)) {
        err << "Unable to write " << platform::profile_path(init_file) << "\n";
        return false;
    }
    out << "[" << section << "] " << key << "=" << *v << "\n";
    return true;
}

} // namespace

Invocation parse_command_line(const std::vector<std::string>& args) {
    Invocation inv;
    if (args.empty()) return inv;
    // The word count must match exactly. "--screenshot" without a file name falls through to the
    // settings options, where run_settings does not know it and returns 2.
    if (args[0] == "--screenshot" && args.size() == 2) return {Command::screenshot, {args[1]}};
    if (args[0] == "--screenshot-dialog" && args.size() == 3)
        return {Command::screenshot_dialog, {args[1], args[2]}};
    return {Command::settings, args};
}

int run_settings(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that ends the line without its value fails its test below and reaches the
        // usage branch.
        const bool has_value = i + 1 < args.size();
        if (a == "--list") {
            list(out);
        } else if (a == "--devices") {
            list_side(out, true, pxmpc::input_devices());
            list_side(out, false, pxmpc::output_devices());
        } else if (a == "--set-tick" && has_value) {
            if (!set_int(timer_section, "Timing", args[++i], min_ticks, max_ticks, tick_message,
                         out, err))
                return refused;
        } else if (a == "--set-fastticks" && has_value) {
            if (!set_int(settings_section, "FASTTICKS", args[++i], min_fast, max_fast, fast_message,
                         out, err))
                return refused;
        } else if (a == "--multimedia" && has_value) {
            const std::string& v = args[++i];
            if (v != "on" && v != "off") {
                err << "Use Multimedia Timer takes on or off.\n";
                return refused;
            }
            // The text is "1" or "0" by now, so the range check cannot refuse it and the empty
            // message is not shown.
            if (!set_int(timer_section, "Multimedia", v == "on" ? "1" : "0", 0, 1, "", out, err))
                return refused;
        } else {
            // Earlier options keep their effect: "--set-tick 8 --bogus" stores 8 and then returns
            // 2.
            print_usage(err);
            return unknown;
        }
    }
    return 0;
}

void print_usage(std::ostream& err) {
    err << "Usage: pxprefs [--list] [--devices] [--set-tick 1-20] [--set-fastticks 2-10]\n"
           "               [--multimedia on|off]\n"
           "       pxprefs --screenshot OUT.png\n"
           "       pxprefs --screenshot-dialog DEVICES OUT.png\n";
}

} // namespace pxprefs
