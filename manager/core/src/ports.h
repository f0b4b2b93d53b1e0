// The loaded port drivers and the ports they registered, numbered by the manager in the order
// the drivers came: every port number a caller passes is checked here before a table is read.
#pragma once
#include "midiplx/types.h"

#include "drivers/portdriver.h"

#include <array>
#include <cstdint>
#include <string>

namespace midiplx {

struct DriverSlot {
    PORTDRIVER record{};
    std::string file;
};

struct PortRef {
    int16_t slot = 0;
    int16_t port = 0; // the driver's own number
};

struct InPortSettings {
    uint16_t filter = 0x00FF;
    uint8_t channel = 255;
    int8_t thru = -1;
    int16_t active = 1;
};

class PortTable {
  public:
    bool driver_installed(int16_t slot) const {
        return slot >= 0 && slot < MIDIPLX_MAX_DRIVERS && drivers_[slot].record.installed != 0;
    }
    DriverSlot& slot(int index) { return drivers_[index]; }

    int in_count() const { return in_count_; }
    int out_count() const { return out_count_; }
    bool in_exists(int port) const { return port >= 0 && port < in_count_; }
    bool out_exists(int port) const { return port >= 0 && port < out_count_; }
    // An output port whose driver is installed, so that bytes can be sent to it.
    bool out_usable(int port) const {
        return out_exists(port) && driver_installed(out_[port].slot);
    }
    // The port's place in its driver, and the driver's record; only for ports that exist.
    const PortRef& in(int port) const { return in_[port]; }
    const PortRef& out(int port) const { return out_[port]; }
    const PORTDRIVER& in_driver(int port) const { return drivers_[in_[port].slot].record; }
    const PORTDRIVER& out_driver(int port) const { return drivers_[out_[port].slot].record; }

    // Numbers the installed driver's ports after those already numbered, as far as the tables
    // reach; bind(manager number, driver's number) is called for each input port.
    template <class Bind> void add_ports(int16_t slot, Bind bind) {
        const PORTDRIVER& r = drivers_[slot].record;
        for (int16_t i = 0; i < r.in_port_count && in_count_ < MIDIPLX_MAX_PORTS; ++i) {
            in_[in_count_] = PortRef{slot, i};
            bind(int16_t(in_count_), i);
            ++in_count_;
        }
        for (int16_t i = 0; i < r.out_port_count && out_count_ < MIDIPLX_MAX_PORTS; ++i)
            out_[out_count_++] = PortRef{slot, i};
    }
    // Removes every installed driver (RemoveMIDIPort, then its library) and every port.
    void remove_all();

    // The settings of input ports 0..15, kept whether or not the port exists.
    InPortSettings& settings(int port) { return settings_[port]; }
    const InPortSettings& settings(int port) const { return settings_[port]; }
    void reset_settings(const InPortSettings& to) { settings_.fill(to); }

  private:
    std::array<DriverSlot, MIDIPLX_MAX_DRIVERS> drivers_{};
    std::array<PortRef, MIDIPLX_MAX_PORTS> in_{};
    std::array<PortRef, MIDIPLX_MAX_PORTS> out_{};
    int in_count_ = 0;
    int out_count_ = 0;
    std::array<InPortSettings, MIDIPLX_MAX_PORTS> settings_{};
};

} // namespace midiplx
