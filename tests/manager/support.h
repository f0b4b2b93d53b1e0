// The manager's test fixture: a temporary Windows directory with its settings file, the test
// clock, a fresh machine, the fake drivers loaded by the test itself (so that their control
// blocks outlive the manager's use of them) and a recording host.
#pragma once
#include "fake_driver.h"
#include "midiplx/core.h"
#include "midiplx/recording_host.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace midiplx::test {

// A client-owned ring block: header, size data bytes and the spare byte.
class Ring {
  public:
    explicit Ring(uint16_t size) : words_((RINGBUF_BLOCK_SIZE(size) + 1) / 2, 0) {
        get()->size = size;
    }
    RINGBUF* get() { return reinterpret_cast<RINGBUF*>(words_.data()); }
    RINGBUF* operator->() { return get(); }
    uint8_t* data() { return ringbuf_data(get()); }
    size_t block_bytes() const {
        return RINGBUF_BLOCK_SIZE(reinterpret_cast<const RINGBUF*>(words_.data())->size);
    }
    // Appends raw bytes at the write index and publishes them.
    void put(std::initializer_list<uint8_t> bytes);
    std::vector<uint8_t> contents(); // bytes from read to write

  private:
    std::vector<uint16_t> words_;
};

// A little-endian 32-bit time stamp as four message bytes.
std::vector<uint8_t> le32(uint32_t v);

class ManagerTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes "MPlxDemo.INI" with the given text.
    void write_settings(const std::string& text);
    // Writes a [MIDIPlx.Ports] section naming the fake driver with these parameters.
    void settings_with_fake(const std::string& params = "2, 330, 0");
    void make_manager();
    // Opens a client with its own output ring (and input ring) of the given size.
    int16_t open_client(uint16_t window, int16_t flags, uint16_t out_size = 4096);
    // Replaces the started 6 ms timer with one of this period, so that clock ms are interrupts.
    void use_timer(int16_t period);
    // Steps the test clock n interrupts, stamping the fake driver's bytes with the step count.
    void step(int n = 1);
    // STARTMIDICLOCK, whose start delay runs in virtual time through the host's yield.
    int16_t start_clock(bool from_zero = true);
    // Bytes the fake driver accepted, optionally only those stamped in [from, to].
    std::vector<uint8_t> sent(uint32_t from = 0, uint32_t to = UINT32_MAX) const;
    std::vector<FakeSent> sent_records() const;
    void clear_sent();

    std::string dir_;
    RecordingHost host_;
    std::unique_ptr<Manager> manager_;
    FakeDriverControl* fake_ = nullptr;
    FakeDriverControl* fake2_ = nullptr;
    void* fake_module_ = nullptr;
    void* fake2_module_ = nullptr;
    uint32_t steps_ = 0;
    std::vector<std::unique_ptr<Ring>> rings_;
};

std::string hex(const std::vector<uint8_t>& bytes);

} // namespace midiplx::test
