// A device model of a Key MIDIATOR (MS-101, MS-103, MS-124) on an 8250/16550 serial port.
//
// The UART: B data (divisor low with line control bit 7), B+1 interrupt enable (divisor high),
// B+2 interrupt identification (read; bit 0 set = none pending, and bits 6..7 set while a
// 16550's FIFO is on) / FIFO control (write), B+3 line control, B+4 modem control (bit 0 DTR,
// bit 1 RTS, bit 3 OUT2, which gates the IRQ onto the bus), B+5 line status (0x01 byte waiting,
// 0x20 and 0x40 transmitter empty), B+6 modem status (bit 6 RI, bit 7 DCD, low nibble deltas),
// B+7 scratch. The port lists itself in the BIOS table of serial ports while attached.
//
// The MIDIATOR speaks 7 data bits: a status byte is announced by three rising edges of DTR,
// RTS giving one bit at each (1, then bit 1 and bit 0 of the output port); the data register
// then carries its low 7 bits. Received bytes arrive as their low 7 bits with bit 7 on DCD.
// RI set means the interface cannot take a byte yet.
#pragma once
#include "platform/midi_wire.h"
#include "platform/portbus.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace platform {

struct MidiatorConfig {
    uint16_t base = 0x2F8;
    uint8_t irq = 3;
    int outputs = 4;         // MS-101: 1, MS-103: 3, MS-124: 4
    bool fifo = false;       // a 16550 whose FIFO was left on: identification reads 0xC1 idle
    bool stuck_busy = false; // RI stays set: the interface never takes a byte
};

class MidiatorModel : public PortDevice {
  public:
    MidiatorModel(const MidiatorConfig& config, MidiWire* out);
    ~MidiatorModel() override;
    MidiatorModel(const MidiatorModel&) = delete;
    MidiatorModel& operator=(const MidiatorModel&) = delete;
    bool attached() const { return attached_; }

    // MIDI arriving at the interface: each byte in turn reaches the receive register.
    void feed_input(const uint8_t* bytes, size_t count);
    // Every modem-control value written, in order.
    std::vector<uint8_t> modem_control_writes() const;
    uint16_t divisor() const;
    uint8_t line_control() const;
    const MidiatorConfig& config() const { return config_; }

    uint8_t port_read(uint16_t offset) override;
    void port_write(uint16_t offset, uint8_t value) override;

  private:
    void load_next(); // with the mutex held: the next waiting byte into the receive register
    bool interrupt_pending() const;
    void transmit(uint8_t value);
    MidiatorConfig config_;
    MidiWire* out_;
    mutable std::mutex mutex_;
    std::deque<uint8_t> input_;
    bool have_byte_ = false;
    uint8_t receive_ = 0;
    uint8_t ier_ = 0, lcr_ = 0, mcr_ = 0, scratch_ = 0;
    uint8_t msr_ = 0; // DCD and RI with the delta bits
    uint16_t divisor_ = 0;
    std::vector<uint8_t> mcr_writes_;
    std::vector<uint8_t> pulses_; // RTS at each DTR rising edge since the last data byte
    uint8_t output_port_ = 0;
    int bios_entry_ = -1;
    bool attached_ = false;
};

} // namespace platform
