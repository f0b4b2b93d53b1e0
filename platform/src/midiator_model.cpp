/*
 * Emulates a serial adapter with eight UART registers that carries MIDI for several outputs in
 * 7-bit bytes. The missing top bit travels on the modem lines: outgoing, pulses of DTR and RTS
 * before a byte mark it as a status byte and choose its output; incoming, DCD shows the top bit of
 * the byte waiting. Registers, input queue and pulses are shared under mutex_, which is released
 * before the wire or the interrupt is called.
 */
#include "platform/midiator_model.h"

#include "platform/bios_data.h"
#include "platform/clock.h"

namespace platform {
namespace {

constexpr uint8_t lcr_dlab = 0x80;
constexpr uint8_t mcr_dtr = 0x01;
constexpr uint8_t mcr_rts = 0x02;
constexpr uint8_t mcr_out2 = 0x08;
constexpr uint8_t ier_received = 0x01;
constexpr uint8_t ier_modem = 0x08;
constexpr uint8_t lsr_ready = 0x01;
constexpr uint8_t lsr_empty = 0x60;
constexpr uint8_t msr_ri = 0x40;
constexpr uint8_t msr_dcd = 0x80;
constexpr uint8_t msr_delta_dcd = 0x08;
constexpr uint8_t iir_none = 0x01;
constexpr uint8_t iir_received = 0x04;
constexpr uint8_t iir_modem = 0x00;
constexpr uint8_t iir_fifo_on = 0xC0;

} // namespace

MidiatorModel::MidiatorModel(const MidiatorConfig& config, MidiWire* out)
    : config_(config), out_(out) {
    if (config_.stuck_busy) msr_ |= msr_ri;
    attached_ = attach_device(config_.base, 8, this);
    if (!attached_) return;
    for (int n = 0; n < bios_serial_ports; ++n) {
        // The first empty BIOS serial slot is claimed. Slots are 16-bit words, so slot 1 is at
        // offset 2; with none free the table stays as it was.
        if (read_bios_word(uint16_t(2 * n)) == 0) {
            write_bios_word(uint16_t(2 * n), config_.base);
            bios_entry_ = n;
            break;
        }
    }
}

MidiatorModel::~MidiatorModel() {
    detach_device(this);
    // The slot is cleared only while it still holds this base, so an entry written over it
    // survives.
    if (bios_entry_ >= 0 && read_bios_word(uint16_t(2 * bios_entry_)) == config_.base)
        write_bios_word(uint16_t(2 * bios_entry_), 0);
}

void MidiatorModel::feed_input(const uint8_t* bytes, size_t count) {
    bool raise;
    {
        std::lock_guard lock(mutex_);
        if (count == 0) return;
        input_.insert(input_.end(), bytes, bytes + count);
        if (!have_byte_) load_next();
        raise = (mcr_ & mcr_out2) && interrupt_pending();
    }
    // Raised after the lock is gone, because a handler's port reads take the same mutex.
    if (raise) raise_irq(config_.irq);
}

// Caller holds the mutex. 0x90 arrives as 0x10 with DCD set, and a following 0x3C drops DCD. Each
// change also sets the delta bit; a byte with the same top bit as the last sets none.
void MidiatorModel::load_next() {
    if (input_.empty()) return;
    const uint8_t byte = input_.front();
    input_.pop_front();
    receive_ = byte & 0x7F;
    have_byte_ = true;
    const uint8_t dcd = byte & msr_dcd;
    if ((msr_ & msr_dcd) != dcd) msr_ = uint8_t((msr_ & ~msr_dcd) | dcd | msr_delta_dcd);
}

bool MidiatorModel::interrupt_pending() const {
    return ((ier_ & ier_received) && have_byte_) || ((ier_ & ier_modem) && (msr_ & 0x0F));
}

std::vector<uint8_t> MidiatorModel::modem_control_writes() const {
    std::lock_guard lock(mutex_);
    return mcr_writes_;
}

uint16_t MidiatorModel::divisor() const {
    std::lock_guard lock(mutex_);
    return divisor_;
}

uint8_t MidiatorModel::line_control() const {
    std::lock_guard lock(mutex_);
    return lcr_;
}

uint8_t MidiatorModel::port_read(uint16_t offset) {
    std::lock_guard lock(mutex_);
    const bool dlab = lcr_ & lcr_dlab;
    switch (offset) {
    case 0: {
        if (dlab) return uint8_t(divisor_);
        // Saved first, since load_next overwrites the register with the following byte.
        const uint8_t byte = receive_;
        have_byte_ = false;
        load_next();
        return byte;
    }
    case 1:
        return dlab ? uint8_t(divisor_ >> 8) : ier_;
    case 2: {
        const uint8_t fifo = config_.fifo ? iir_fifo_on : 0;
        // Received data outranks a modem change when both are pending.
        if ((ier_ & ier_received) && have_byte_) return fifo | iir_received;
        if ((ier_ & ier_modem) && (msr_ & 0x0F)) return fifo | iir_modem;
        return fifo | iir_none;
    }
    case 3:
        return lcr_;
    case 4:
        return mcr_;
    case 5:
        return uint8_t(lsr_empty | (have_byte_ ? lsr_ready : 0));
    case 6: {
        const uint8_t status = msr_;
        msr_ &= 0xF0; // reading clears the deltas
        return status;
    }
    default:
        return scratch_;
    }
}

void MidiatorModel::port_write(uint16_t offset, uint8_t value) {
    std::unique_lock lock(mutex_);
    const bool dlab = lcr_ & lcr_dlab;
    switch (offset) {
    case 0:
        if (dlab) {
            divisor_ = uint16_t((divisor_ & 0xFF00) | value);
            return;
        }
        // transmit locks the same mutex itself.
        lock.unlock();
        transmit(value);
        return;
    case 1:
        if (dlab)
            divisor_ = uint16_t((divisor_ & 0x00FF) | value << 8);
        else
            ier_ = value & 0x0F;
        return;
    case 3:
        lcr_ = value;
        return;
    case 4:
        mcr_writes_.push_back(value);
        // Only a rising DTR counts as a pulse, and RTS in that same write gives its bit: 0x00 then
        // 0x03 records 1, 0x00 then 0x01 records 0.
        if ((value & mcr_dtr) && !(mcr_ & mcr_dtr)) pulses_.push_back(value & mcr_rts ? 1 : 0);
        mcr_ = value;
        return;
    case 7:
        scratch_ = value;
        return;
    default:
        return;
    }
}

void MidiatorModel::transmit(uint8_t value) {
    uint8_t port, byte;
    {
        std::lock_guard lock(mutex_);
        if (config_.stuck_busy) return;
        byte = value & 0x7F;
        // Three edges led by a 1 announce a status byte for the port the other two spell.
        if (pulses_.size() >= 3 && pulses_[pulses_.size() - 3] == 1) {
            const size_t n = pulses_.size();
            // Pulses 1, 1, 0 choose port 2, and a byte written as 0x10 goes out as 0x90. The port
            // stays chosen for data bytes that follow without pulses.
            output_port_ = uint8_t(pulses_[n - 2] << 1 | pulses_[n - 1]);
            byte |= 0x80;
        }
        pulses_.clear();
        port = output_port_;
        if (port >= config_.outputs) return; // no such socket on this model
    }
    if (out_) out_->byte_out(port, byte, now_ns());
}

} // namespace platform
