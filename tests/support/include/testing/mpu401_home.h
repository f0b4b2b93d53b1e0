// What the in-process fixtures stand on: a temporary settings directory (VIRELLA_HOME) whose
// MPlxDemo.INI names pxmpu.so at 330h, the test clock, and an MPU-401 model at 330h, IRQ 9,
// whose wire ends in a capture.
#pragma once
#include <platform/midi_wire.h>
#include <platform/mpu401_model.h>

#include <memory>
#include <string>

namespace virella::test {

class Mpu401Home {
  public:
    Mpu401Home() = default;
    ~Mpu401Home() { tear_down(); }
    Mpu401Home(const Mpu401Home&) = delete;
    Mpu401Home& operator=(const Mpu401Home&) = delete;

    // Makes /tmp/<prefix>_XXXXXX and sets everything up; false when the directory cannot be
    // made. capture must outlive the model (until tear_down).
    bool set_up(const std::string& prefix, platform::Capture& capture);
    // Drops the model, resets the machine, stops the test clock and removes the directory.
    // Whatever uses the model or the manager must be gone before.
    void tear_down();
    const std::string& dir() const { return dir_; }

  private:
    std::string dir_;
    std::unique_ptr<platform::Mpu401Model> model_;
    bool up_ = false;
};

} // namespace virella::test
