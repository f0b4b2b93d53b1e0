// The two manager calls the Options dialogs and toggles use: reading a setting (INFOMIDI) and
// writing one (SETFLAGSMIDI). The program wires them to its manager link; tests to a table.
#pragma once
#include <cstdint>

namespace virella {

class ManagerSettings {
  public:
    virtual ~ManagerSettings() = default;
    virtual int32_t info(int16_t selector) = 0;
    virtual void set_flags(int16_t selector, uint16_t value) = 0;
};

} // namespace virella
