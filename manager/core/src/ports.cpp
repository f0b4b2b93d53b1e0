/*
 * Unloads the installed drivers: RemoveMIDIPort, where present, runs before its library is freed,
 * then the slot and port counts are cleared.
 */
#include "ports.h"

#include "platform/module.h"

namespace midiplx {

void PortTable::remove_all() {
    for (DriverSlot& d : drivers_) {
        if (!d.record.installed) continue;
        if (d.record.RemoveMIDIPort) d.record.RemoveMIDIPort();
        d.record.installed = 0;
        if (d.record.library) platform::free_module(d.record.library);
        d = DriverSlot{};
    }
    in_count_ = out_count_ = 0;
}

} // namespace midiplx
