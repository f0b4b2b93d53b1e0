// Loads a port driver by file name and binds its entry points by name, the way the manager
// does, so that the tests exercise the built library itself.
#pragma once
#include "drivers/portdriver.h"
#include "platform/module.h"

#include <string>

namespace drivers_test {

struct DriverModule {
    platform::ModuleHandle module = nullptr;
    std::string error;
    InstallMIDIPortProc install = nullptr;
    RemoveMIDIPortProc remove = nullptr;
    SendPortByteProc send = nullptr;
    SetSyncProc set_sync = nullptr;
    StripeTapeProc stripe_tape = nullptr;
    SetInCallBackProc set_in_callback = nullptr;
    ActivateInProc activate_in = nullptr;
    GetTruePortNameProc get_true_port_name = nullptr;

    bool load(const std::string& file) {
        module = platform::load_module(file, &error);
        if (!module) return false;
        install = bind<InstallMIDIPortProc>("InstallMIDIPort");
        remove = bind<RemoveMIDIPortProc>("RemoveMIDIPort");
        send = bind<SendPortByteProc>("SendPortByte");
        set_sync = bind<SetSyncProc>("SetSync");
        stripe_tape = bind<StripeTapeProc>("StripeTape");
        set_in_callback = bind<SetInCallBackProc>("SetInCallBack");
        activate_in = bind<ActivateInProc>("ActivateIn");
        get_true_port_name = bind<GetTruePortNameProc>("GetTruePortName");
        return install && remove && send && set_sync && set_in_callback && activate_in;
    }
    void unload() {
        if (module) platform::free_module(module);
        module = nullptr;
    }
    template <typename T> T bind(const char* name) {
        return reinterpret_cast<T>(platform::module_symbol(module, name));
    }
};

} // namespace drivers_test
