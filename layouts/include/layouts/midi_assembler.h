// Turns a stream of MIDI bytes, one at a time, into the messages a device takes: short
// messages of up to 3 bytes and the bytes of system exclusive. The one place that knows the
// stream's rules:
//   - a channel status stays in force (running status) until another status byte other than a
//     real-time byte arrives;
//   - system common messages (0xF1..0xF7) end running status; 0xF1, 0xF2, 0xF3 and 0xF6 are
//     short messages of their own, the undefined 0xF4 and 0xF5 are dropped;
//   - real-time bytes (0xF8..0xFF) pass at once and disturb nothing around them;
//   - 0xF0 begins an exclusive that its data bytes continue and 0xF7 ends; any other status
//     byte ends it too (cut short);
//   - a data byte with no status in force is dropped.
// No allocation, no lock: safe on a receive or timer path, one assembler per stream.
#pragma once
#include "layouts/midi_length.h"

#include <cstddef>
#include <cstdint>

namespace layouts {

// What one byte did to the stream.
enum class MidiByte : uint8_t {
    pending,     // taken into a short message not yet complete
    message,     // completed a short message: message() and size()
    realtime,    // a real-time byte, to pass at once: message() holds it alone
    sysex_start, // 0xF0 began an exclusive
    sysex_data,  // a data byte of the exclusive in progress
    sysex_end,   // 0xF7 ended the exclusive in progress
    dropped,     // nothing to do: a stray data byte or 0xF7, an undefined 0xF4 or 0xF5
};

class MidiAssembler {
  public:
    MidiByte feed(uint8_t b) {
        cut_ = false;
        if (midi_is_realtime(b)) return complete_realtime(b);
        if (b >= 0x80) return status_byte(b);
        if (in_sysex_) return MidiByte::sysex_data;
        if (status_ == 0) return MidiByte::dropped;
        if (count_ == 0) count_ = 1; // running status: the status of the last message again
        collecting_[count_++] = b;
        if (count_ < length_) return MidiByte::pending;
        return complete(length_);
    }

    // Whether b belongs to system exclusive (its start, or its data or end while one is in
    // progress): the bytes a receiver needs its long-message buffer for.
    bool exclusive_byte(uint8_t b) const {
        return b == 0xF0 || (in_sysex_ && (b < 0x80 || b == 0xF7));
    }

    // The receiver turned down status byte b, which the sender then gives up: whatever b would
    // have begun is not in progress and running status ends, so that the data bytes that follow
    // are dropped rather than read under an earlier status (F0 10 20 F7 refused at its F0 must
    // not leave as 90 10 20 after a note-on). Data bytes, 0xF7 and real-time bytes are tried
    // again by the sender and change nothing here.
    void refuse(uint8_t b) {
        if (b < 0x80 || b == 0xF7 || midi_is_realtime(b)) return;
        reset();
    }

    // No status in force, no message or exclusive in progress.
    void reset() {
        status_ = 0;
        length_ = 0;
        count_ = 0;
        in_sysex_ = false;
        cut_ = false;
    }

    // The message the last byte completed (status first), or the real-time byte it passed.
    const uint8_t* message() const { return message_; }
    size_t size() const { return size_; }
    // The message packed low byte first, as a device's short-message call takes it.
    uint32_t packed() const {
        uint32_t p = 0;
        for (size_t i = 0; i < size_; ++i) p |= uint32_t(message_[i]) << (8 * i);
        return p;
    }
    bool in_sysex() const { return in_sysex_; }
    // Whether the last byte fed ended an exclusive that had no 0xF7.
    bool cut_sysex() const { return cut_; }

  private:
    MidiByte status_byte(uint8_t b) {
        cut_ = in_sysex_ && b != 0xF7;
        const bool ends = b == 0xF7 && in_sysex_;
        in_sysex_ = b == 0xF0;
        // Every status other than a channel status ends running status.
        status_ = 0;
        length_ = 0;
        count_ = 0;
        if (b == 0xF0) return MidiByte::sysex_start;
        if (b == 0xF7) return ends ? MidiByte::sysex_end : MidiByte::dropped;
        const int length = midi_message_length(b);
        if (length == 0) return MidiByte::dropped; // 0xF4, 0xF5
        collecting_[0] = b;
        if (length == 1) return complete(1); // 0xF6
        status_ = b;
        length_ = uint8_t(length);
        count_ = 1;
        return MidiByte::pending;
    }

    MidiByte complete(uint8_t length) {
        for (uint8_t i = 0; i < length; ++i) message_[i] = collecting_[i];
        size_ = length;
        count_ = 0;
        // System common messages end running status; a channel status stays in force.
        if (!midi_is_channel_status(collecting_[0])) {
            status_ = 0;
            length_ = 0;
        }
        return MidiByte::message;
    }

    MidiByte complete_realtime(uint8_t b) {
        message_[0] = b;
        size_ = 1;
        return MidiByte::realtime;
    }

    uint8_t collecting_[3] = {};
    uint8_t message_[3] = {};
    size_t size_ = 0;
    uint8_t status_ = 0; // the status in force, 0 for none
    uint8_t length_ = 0; // its message length, status included
    uint8_t count_ = 0;  // bytes collected of the message in progress; 0 after one completed
    bool in_sysex_ = false;
    bool cut_ = false;
};

} // namespace layouts
