#include "device_wire.h"

#include "layouts/midi_assembler.h"
#include "mmsystem/mmsystem.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace midiplx::service {

namespace {

// Hands the byte stream to the device as its short and long messages, assembled by the shared
// rules; system exclusive goes in pieces of at most 512 bytes, and one cut short by another
// status byte goes as far as it came.
class DeviceWire : public platform::MidiWire {
  public:
    explicit DeviceWire(HMIDIOUT out) : out_(out) {}
    ~DeviceWire() override {
        midiOutReset(out_);
        reap(true);
        midiOutClose(out_);
    }

    void byte_out(uint8_t, uint8_t b, uint64_t) override {
        std::lock_guard lock(mutex_);
        const layouts::MidiByte kind = assembler_.feed(b);
        if (assembler_.cut_sysex()) flush_sysex();
        switch (kind) {
        case layouts::MidiByte::message:
        case layouts::MidiByte::realtime:
            midiOutShortMsg(out_, assembler_.packed());
            break;
        case layouts::MidiByte::sysex_start:
            sysex_.assign(1, b);
            break;
        case layouts::MidiByte::sysex_data:
            sysex_.push_back(b);
            if (sysex_.size() >= 512) flush_sysex();
            break;
        case layouts::MidiByte::sysex_end:
            sysex_.push_back(b);
            flush_sysex();
            break;
        case layouts::MidiByte::pending:
        case layouts::MidiByte::dropped:
            break;
        }
    }

  private:
    struct Long {
        MIDIHDR header{};
        std::vector<uint8_t> bytes;
    };
    void flush_sysex() {
        if (sysex_.empty()) return;
        reap(false);
        auto& l = in_flight_.emplace_back();
        l.bytes.swap(sysex_);
        l.header.data = l.bytes.data();
        l.header.buffer_length = uint32_t(l.bytes.size());
        if (midiOutPrepareHeader(out_, &l.header, sizeof l.header) != MMSYSERR_NOERROR ||
            midiOutLongMsg(out_, &l.header, sizeof l.header) != MMSYSERR_NOERROR) {
            midiOutUnprepareHeader(out_, &l.header, sizeof l.header);
            in_flight_.pop_back();
        }
        sysex_.clear();
    }
    // Hands back the buffers the device has finished with (all of them when closing).
    void reap(bool all) {
        while (!in_flight_.empty() && (all || (in_flight_.front().header.flags & MHDR_DONE))) {
            midiOutUnprepareHeader(out_, &in_flight_.front().header, sizeof(MIDIHDR));
            in_flight_.pop_front();
        }
    }

    HMIDIOUT out_;
    std::mutex mutex_;
    layouts::MidiAssembler assembler_;
    std::vector<uint8_t> sysex_;
    std::deque<Long> in_flight_;
};

} // namespace

std::unique_ptr<platform::MidiWire> open_device_wire(const std::string& device,
                                                     std::string& error) {
    const uint32_t count = midiOutGetNumDevs();
    for (uint32_t id = 0; id < count; ++id) {
        MIDIOUTCAPS caps{};
        if (midiOutGetDevCaps(id, &caps, sizeof caps) != MMSYSERR_NOERROR) continue;
        // Device names are cut to MAXPNAMELEN - 1 characters: a cut name matches the longer one.
        const std::string name = caps.name;
        const bool cut = name.size() == MAXPNAMELEN - 1 && device.rfind(name, 0) == 0;
        if (name.empty() || !(name == device || name.rfind(device, 0) == 0 || cut)) continue;
        HMIDIOUT out = nullptr;
        if (midiOutOpen(&out, id, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
            error = "the MIDI device \"" + std::string(caps.name) + "\" does not open";
            return nullptr;
        }
        return std::make_unique<DeviceWire>(out);
    }
    error = "there is no MIDI device \"" + device + "\"";
    return nullptr;
}

} // namespace midiplx::service
