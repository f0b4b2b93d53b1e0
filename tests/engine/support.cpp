/*
 * Builds the engine over an in-process link and turns captured bytes into text that tests can
 * compare. A test sets up its song, calls open() and then play(), which drives the manager by
 * asking for notices until the stop button is shown. The capture index taken right after the start
 * divides the setup bytes, read by before_start(), from those read by played().
 */
#include "support.h"

#include <platform/clock.h>
#include <platform/portbus.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace virella::test {

Event ev(uint8_t status, uint32_t time, uint8_t d1, uint8_t d2) {
    return Event{status, time, d1, d2, 0};
}

std::vector<Event> track_of(std::initializer_list<Event> events, uint32_t end) {
    std::vector<Event> out(events);
    out.push_back(Event{DATA_END, end, 0, 0, 0});
    return out;
}

std::string hex(const std::vector<uint8_t>& bytes) {
    std::string s;
    char b[4];
    for (uint8_t v : bytes) {
        // Four characters hold a space, two digits and the terminating zero.
        std::snprintf(b, sizeof b, "%s%02X", s.empty() ? "" : " ", v);
        s += b;
    }
    return s;
}

std::vector<std::string> timed_records(RINGBUF* ring) {
    std::vector<uint8_t> bytes;
    const uint8_t* data = ringbuf_data(ring);
    // The walk uses its own index and leaves the ring's read index alone, so the records stay
    // there for their real reader.
    for (uint16_t i = ring->read; i != ring->write; i = midiplx::ring::advance(i, ring->size))
        bytes.push_back(data[i]);
    std::vector<std::string> out;
    char text[32];
    for (size_t i = 0; i < bytes.size();) {
        const uint8_t status = bytes[i];
        if (status == DATA_END) {
            out.push_back("FC");
            ++i;
            continue;
        }
        // A record other than DATA_END starts with six bytes: status, port and a four-byte time,
        // low byte first.
        if (i + 6 > bytes.size()) {
            out.push_back("torn record");
            break;
        }
        // E0 01 00 00 gives 0xE0 + 0x100 = 480. The top byte is widened first, since shifting a
        // value of 0x80 or more by 24 would not fit an int.
        const uint32_t time =
            bytes[i + 2] | bytes[i + 3] << 8 | bytes[i + 4] << 16 | uint32_t(bytes[i + 5]) << 24;
        std::snprintf(text, sizeof text, "%02X@%u p%u", status, time, bytes[i + 1]);
        std::string s = text;
        i += 6;
        const int fixed = midi_data_length(status);
        auto add = [&](uint8_t b) {
            s.push_back(' ');
            s += hex({b});
        };
        for (int n = 0; fixed > 0 && n < fixed && i < bytes.size(); ++n, ++i) add(bytes[i]);
        // Exclusive data has no fixed length and runs to the next byte of 0x80 or more; a closing
        // F7 is read as a record with its own header.
        if (status == 0xF0)
            for (; i < bytes.size() && bytes[i] < 0x80; ++i) add(bytes[i]);
        out.push_back(s);
    }
    return out;
}

std::vector<std::string> split_messages(const std::vector<uint8_t>& bytes) {
    std::vector<std::string> out;
    std::vector<uint8_t> cur;
    for (uint8_t b : bytes) {
        const bool in_sysex = !cur.empty() && cur[0] == 0xF0 && cur.back() != 0xF7;
        // A status byte closes the message before it, except an F7 that ends an open exclusive.
        // Running status is not expanded: 90 3C 64 3E 64 stays one text.
        if (b >= 0x80 && !(in_sysex && b == 0xF7) && !cur.empty()) {
            out.push_back(hex(cur));
            cur.clear();
        }
        cur.push_back(b);
    }
    if (!cur.empty()) out.push_back(hex(cur));
    return out;
}

void EngineTest::SetUp() {
    ASSERT_TRUE(home_.set_up("engine_test", capture_));
    dir_ = home_.dir();
    link_ = std::make_unique<TestLink>();
    engine_ = std::make_unique<Engine>(song_, *link_, view_);
}

void EngineTest::TearDown() {
    // The engine holds references to the link, so it goes first.
    engine_.reset();
    link_.reset();
    home_.tear_down();
}

void EngineTest::open() {
    ASSERT_EQ(engine_->open_manager(), EngineMsg::none);
    ASSERT_EQ(link_->INFOMIDI(MS_OUTPORTCOUNT), 1) << "pxmpu.so did not install";
    engine_->send_song_settings();
    engine_->hand_over_tempo_map();
    engine_->set_ready(true);
    pump();
}

void EngineTest::pump() {
    // A zero wait takes what is already posted; the loop also handles notices that arise while it
    // handles others.
    ManagerNotice n;
    while (link_->next_notice(n, 0) == 1) engine_->handle_notice(n);
}

void EngineTest::set_track(int track, std::vector<Event> events) {
    ASSERT_EQ(replace_track_events(song_, track, std::move(events)), Msg::none);
}

void EngineTest::locate_fill(uint32_t position) {
    engine_->set_position(position);
    engine_->locate_and_fill();
}

bool EngineTest::play(uint32_t position, uint32_t max_ms) {
    engine_->set_position(position);
    // Cleared before the start, so that the capture begins with this run's setup bytes.
    capture_.clear();
    if (!engine_->start_playback()) return false;
    start_ns_ = platform::now_ns();
    // Bytes already captured when start_playback() returns count as setup.
    start_index_ = capture_.bytes().size();
    const uint32_t begin = link_->now_ms();
    // A stop shown before this point must not end the loop at once.
    view_.buttons.clear();
    // Unsigned subtraction keeps the elapsed time right even when the millisecond counter wraps.
    while (link_->now_ms() - begin < max_ms) {
        ManagerNotice n;
        if (link_->next_notice(n, 100) == 1) engine_->handle_notice(n);
        for (ShownButton b : view_.buttons)
            if (b == button_stop) return true;
    }
    return false;
}

std::vector<WireMessage> EngineTest::played() const {
    const std::vector<platform::CapturedByte> bytes = capture_.bytes();
    std::vector<WireMessage> out;
    std::vector<uint8_t> cur;
    uint64_t at = 0;
    for (size_t i = start_index_; i < bytes.size(); ++i) {
        const uint8_t b = bytes[i].byte;
        const bool in_sysex = !cur.empty() && cur[0] == 0xF0 && cur.back() != 0xF7;
        if (b >= 0x80 && !(in_sysex && b == 0xF7) && !cur.empty()) {
            out.push_back({hex(cur), at});
            cur.clear();
        }
        // A message takes the time of its first byte, in nanoseconds from the start of play.
        if (cur.empty()) at = bytes[i].time_ns - start_ns_;
        cur.push_back(b);
    }
    if (!cur.empty()) out.push_back({hex(cur), at});
    return out;
}

std::vector<std::string> EngineTest::played_texts() const {
    std::vector<std::string> out;
    for (const WireMessage& m : played()) out.push_back(m.text);
    return out;
}

std::vector<std::string> EngineTest::before_start() const {
    std::vector<uint8_t> bytes;
    const std::vector<platform::CapturedByte> all = capture_.bytes();
    for (size_t i = 0; i < start_index_ && i < all.size(); ++i) bytes.push_back(all[i].byte);
    return split_messages(bytes);
}

} // namespace virella::test
