// Start-up and shut-down: the thru ring, the port drivers named in "MIDIPlx.Ports", the
// start-up settings and the timer.
#include "state.h"

#include "layouts/ports_line.h"
#include "platform/module.h"
#include "platform/profile.h"

#include <cstring>
#include <vector>

namespace midiplx {

namespace {

constexpr const char* settings_file = "MPlxDemo.INI";
constexpr const char* setup_caption = "MIDI Plexor Setup Error";

// The key names of a section as a list (the profile's double-NUL-terminated form).
std::vector<std::string> key_list(const char* buffer) {
    std::vector<std::string> keys;
    for (const char* p = buffer; *p; p += std::strlen(p) + 1) keys.emplace_back(p);
    return keys;
}

template <class T> T entry(platform::ModuleHandle m, const char* name) {
    return reinterpret_cast<T>(platform::module_symbol(m, name));
}

} // namespace

bool ManagerState::load_driver(const std::string& file, const std::string& params, int slot) {
    if (params.empty()) return false;
    // A key names a file in the driver directory (or the one this user installed in the
    // configuration's system folder) and nothing else: no path, no search elsewhere.
    if (!platform::is_bare_file_name(file)) return false;
    // The line as the port installer writes it: "%d, %X, %d" (interrupt, port, extra).
    const layouts::PortsLine p = layouts::read_ports_line(params);
    platform::ModuleHandle module = platform::load_module(platform::driver_path(file));
    if (!module) return false;
    DriverSlot& d = ports.slot(slot);
    d = DriverSlot{};
    d.file = file;
    PORTDRIVER& r = d.record;
    r.library = module;
    r.InstallMIDIPort = entry<InstallMIDIPortProc>(module, "InstallMIDIPort");
    r.RemoveMIDIPort = entry<RemoveMIDIPortProc>(module, "RemoveMIDIPort");
    r.SendPortByte = entry<SendPortByteProc>(module, "SendPortByte");
    r.StripeTape = entry<StripeTapeProc>(module, "StripeTape");
    r.SetSync = entry<SetSyncProc>(module, "SetSync");
    r.SetInCallBack = entry<SetInCallBackProc>(module, "SetInCallBack");
    r.ActivateIn = entry<ActivateInProc>(module, "ActivateIn");
    // A driver that cannot be installed or cannot send is no driver.
    if (!r.InstallMIDIPort || !r.SendPortByte) {
        platform::free_module(module);
        d = DriverSlot{};
        return false;
    }
    int16_t installed = r.InstallMIDIPort(p.interrupt, p.port, uint16_t(p.extra), &r);
    if (!installed) {
        platform::free_module(module);
        d = DriverSlot{};
        return false;
    }
    r.installed = installed;
    r.port_name[PORTDRIVER_NAME_SIZE - 1] = 0;
    if (!r.port_name[0]) r.GetTruePortName = entry<GetTruePortNameProc>(module, "GetTruePortName");
    ports.add_ports(int16_t(slot), [&](int16_t number, int16_t own) {
        if (r.SetInCallBack) r.SetInCallBack(&midiplx_store_in_bytes, number, own);
    });
    return true;
}

void ManagerState::apply_startup_settings() {
    ff_multiplier = 2;
    count_in_length = 0;
    sync_mode = sync_port = 0;
    frame_rate = preroll = 0;
    std::memset(offset, 0, sizeof offset);
    metro_device = 1;
    thru_on = 1;
    count_in = metronome = accent = mtc_thru = follow_start_stop = send_clock = 0;
    for (int i = 0; i < ports.in_count(); ++i)
        ports.settings(i) = InPortSettings{0x00FF, 255, default_thru(), 1};
    if (load_key_map_file())
        for (int p = 0; p < ports.out_count(); ++p)
            std::memset(key_assign[p], MIDIPLX_MAP_NONE, 16);
    if (load_prog_map_file())
        for (int p = 0; p < ports.out_count(); ++p)
            std::memset(prog_assign[p], MIDIPLX_MAP_NONE, 16);
    restore_setup_file();
}

bool ManagerState::start_up(uint16_t owner) {
    if (!claim_active(this)) return false; // another manager of this process is started
    starting = true;
    Presenter& ui = host.presenter();
    std::memset(hanging, 0, sizeof hanging);
    clear_assignments();
    reset_input_ports();
    thru.allocate(MIDIPLX_THRU_RING_SIZE);

    char keys[512];
    platform::get_profile_string("MIDIPlx.Ports", nullptr, "NONE", keys, sizeof keys,
                                 settings_file);
    unlocked([&] {
        ui.create_dialog(owner);
        ui.set_item_text(hello_stage, "Setting up Ports");
        ui.enable_owner(owner, false);
    });
    dialog_open = true;
    auto finish_dialog = [&] {
        dialog_open = false;
        unlocked([&] {
            ui.enable_owner(owner, true);
            ui.close_dialog();
        });
    };

    if (std::strcmp(keys, "NONE") == 0) {
        int answer = unlocked([&] {
            return ui.ask("You need to run PXPORTS\nto setup your MIDI Interface.\nIf you "
                          "continue MIDI I/O won't work.",
                          setup_caption, mb_okcancel | mb_icon_question);
        });
        if (answer == id_cancel) {
            finish_dialog();
            thru.release();
            starting = false;
            release_active(this);
            return false;
        }
    } else {
        std::vector<std::string> files = key_list(keys);
        int slot = 0;
        for (const std::string& file : files) {
            if (slot >= MIDIPLX_MAX_DRIVERS) break;
            char value[80];
            platform::get_profile_string("MIDIPlx.Ports", file.c_str(), "NONE", value, sizeof value,
                                         settings_file);
            unlocked([&] { ui.set_item_text(hello_detail, file); });
            std::string params = value;
            if (!load_driver(file, params, slot)) {
                std::string text =
                    "Couldn't Setup Port Driver " + file + " with parameters " + params;
                unlocked(
                    [&] { ui.message_box(text, setup_caption, mb_system_modal | mb_icon_error); });
            }
            ++slot;
        }
    }

    unlocked([&] {
        ui.set_item_text(hello_stage, "Loading:");
        ui.set_item_text(hello_detail, "Setup Information");
    });
    apply_startup_settings();
    // The period and the fast-forward multiplier the preferences program stored (6 ms and 2
    // without them).
    if (!install_timer(read_timer_settings(), 1)) {
        unlocked([&] {
            ui.message_box("Couldn't Set up the Timer!", setup_caption,
                           mb_system_modal | mb_icon_error);
        });
    }
    for (int16_t port = 0; port < MIDIPLX_MAX_PORTS; ++port)
        activate_input(port, ports.settings(port).active);
    finish_dialog();
    starting = false;
    return true;
}

void ManagerState::shut_down() {
    remove_timer();
    // Nothing sounds on once the manager has gone: the drivers are still there to end it.
    release_hanging_notes();
    ports.remove_all();
    thru.release();
    initialised_ = false;
    release_active(this);
}

} // namespace midiplx
