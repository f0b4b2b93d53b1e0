#include "device_wire.h"

#include "midiplx/types.h"
#include "mmsystem/mmsystem.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace midiplx::service {

namespace {

// Reassembles the byte stream into the device's short and long messages: running status,
// system common messages by their lengths, real-time bytes at once, system exclusive in
// pieces of at most 512 bytes.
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
        if (b >= 0xF8) return send_short(b);
        if (b == 0xF0) {
            sysex_.assign(1, b);
            status_ = 0;
            return;
        }
        if (b == 0xF7) {
            if (!sysex_.empty()) {
                sysex_.push_back(b);
                flush_sysex();
            }
            return;
        }
        if (b >= 0x80) {
            flush_sysex();
            status_ = b;
            count_ = 0;
            need_ = data_length(b);
            if (need_ == 0) {
                send_short(b);
                status_ = 0;
            }
            return;
        }
        if (!sysex_.empty()) {
            sysex_.push_back(b);
            if (sysex_.size() >= 512) flush_sysex();
            return;
        }
        if (!status_) return; // a data byte with nothing to belong to
        data_[count_++] = b;
        if (count_ < need_) return;
        send_short(uint32_t(status_) | uint32_t(data_[0]) << 8 |
                   uint32_t(need_ > 1 ? data_[1] : 0) << 16);
        count_ = 0;
        if (status_ >= 0xF0) status_ = 0; // running status holds for channel messages only
    }

  private:
    struct Long {
        MIDIHDR header{};
        std::vector<uint8_t> bytes;
    };
    // Data bytes of a status: the channel messages' rule, and the system common messages.
    static int data_length(uint8_t status) {
        if (const int data = midi_data_length(status); data >= 0) return data;
        return status == 0xF2 ? 2 : (status == 0xF1 || status == 0xF3) ? 1 : 0;
    }
    void send_short(uint32_t message) { midiOutShortMsg(out_, message); }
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
    uint8_t status_ = 0;
    int need_ = 0, count_ = 0;
    uint8_t data_[2] = {};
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
