/*
 * Emulates a multi-cable MIDI and time code interface with a data port, a status port and a write
 * port. Written bytes run through a small parser under mutex_: 0xF5 chooses the output cable,
 * messages with the maker's header become commands, and other traffic goes to the wire after the
 * lock is gone. Cable input, command answers and generated time code join one queue, input_, which
 * the data port empties. Reading the status can itself create time code, since striping and the
 * free-running reader advance on polls.
 */
#include "platform/mtp_model.h"

#include "platform/clock.h"

namespace platform {
namespace {

constexpr uint8_t status_waiting = 0x01;
constexpr uint8_t status_ready = 0x02;
constexpr uint8_t status_busy = 0x08;
constexpr uint8_t cable_prefix = 0xF5;
constexpr uint8_t quarter_frame = 0xF1;
constexpr int irq_of_code[4] = {2, 3, 7, 5};
constexpr int frames_per_second[4] = {24, 25, 30, 30};

bool is_command(const std::vector<uint8_t>& m) {
    return m.size() >= 4 && m[1] == 0x00 && m[2] == 0x00 && m[3] == 0x33;
}

} // namespace

// At index 2, 00:00:59:29 goes to 00:01:00:02, while 00:09:59:29 goes to 00:10:00:00.
TimeCode next_frame(TimeCode t, int rate_index) {
    const int fps = frames_per_second[rate_index & 3];
    if (++t.frames < fps) return t;
    t.frames = 0;
    if (++t.seconds == 60) {
        t.seconds = 0;
        if (++t.minutes == 60) {
            t.minutes = 0;
            if (++t.hours == 24) t.hours = 0;
        }
        // Drop-frame time code skips frames 0 and 1 of every minute but each tenth.
        if ((rate_index & 3) == 2 && t.minutes % 10 != 0) t.frames = 2;
    }
    return t;
}

MtpModel::MtpModel(const MtpConfig& config, MidiWire* out) : config_(config), out_(out) {
    attached_ = attach_device(config_.base, 3, this);
}

MtpModel::~MtpModel() {
    detach_device(this);
}

// Takes the mutex itself, so callers must have let go of it. No interrupt comes while the queue is
// empty or no line has been chosen.
void MtpModel::raise_if_enabled() {
    int irq;
    {
        std::lock_guard lock(mutex_);
        if (!enabled_ || irq_ < 0 || input_.empty()) return;
        irq = irq_;
    }
    raise_irq(irq); // outside the lock: the handler reads this model at once
}

void MtpModel::feed_input(int cable, const uint8_t* bytes, size_t count) {
    {
        std::lock_guard lock(mutex_);
        if (count == 0 || cable < 0 || cable >= 8 * config_.units) return;
        // The cable is announced only when it changes: input on cable 3 is led by F5 04, and more
        // from the same cable follows bare.
        if (cable != announced_cable_) {
            input_.push_back(cable_prefix);
            input_.push_back(uint8_t(cable + 1));
            announced_cable_ = cable;
        }
        input_.insert(input_.end(), bytes, bytes + count);
    }
    raise_if_enabled();
}

void MtpModel::set_time_code(TimeCode start, int rate_index) {
    std::lock_guard lock(mutex_);
    reader_at_ = start;
    reader_rate_ = rate_index & 3;
    piece_ = 0;
}

// Caller holds the mutex. Each field goes out as two nibbles, the low one first: 45 seconds (0x2D)
// gives 0x2D as piece 2 and 0x32 as piece 3.
void MtpModel::push_quarter_frame() {
    const TimeCode& t = reader_at_;
    uint8_t value = 0;
    switch (piece_) {
    case 0:
        value = t.frames & 0x0F;
        break;
    case 1:
        value = t.frames >> 4;
        break;
    case 2:
        value = t.seconds & 0x0F;
        break;
    case 3:
        value = t.seconds >> 4;
        break;
    case 4:
        value = t.minutes & 0x0F;
        break;
    case 5:
        value = t.minutes >> 4;
        break;
    case 6:
        value = t.hours & 0x0F;
        break;
    default:
        // The last piece also carries the rate: hour 1 at rate 2 gives 4, sent as 0x74.
        value = uint8_t(((t.hours >> 4) & 1) | reader_rate_ << 1);
        break;
    }
    input_.push_back(quarter_frame);
    input_.push_back(uint8_t(piece_ << 4 | value));
    announced_cable_ = -1; // cable bytes after time code are announced again
    if (++piece_ == 8) {
        piece_ = 0;
        // Eight pieces span two frames, so the reader moves on by two.
        reader_at_ = next_frame(next_frame(reader_at_, reader_rate_), reader_rate_);
    }
}

void MtpModel::read_quarter_frames(int count) {
    {
        std::lock_guard lock(mutex_);
        for (int n = 0; n < count; ++n) push_quarter_frame();
    }
    raise_if_enabled();
}

void MtpModel::report_stripe_position() {
    const uint64_t elapsed = now_ns() - stripe_started_ns_;
    // Counted from the start of the stripe rather than from the last poll, so rounding does not
    // add up: at 25 frames a second, 100 ms gives 2.
    const uint64_t frames = elapsed * uint64_t(frames_per_second[stripe_rate_]) / 1000000000u;
    if (frames == stripe_frames_) return;
    for (; stripe_frames_ < frames && !(stripe_at_ == stripe_stop_); ++stripe_frames_)
        stripe_at_ = next_frame(stripe_at_, stripe_rate_);
    // Set even when the loop ended early at the stop position; otherwise later polls within the
    // same frame would each queue another message.
    stripe_frames_ = frames;
    const TimeCode& t = stripe_at_;
    // Rate and hour share a byte: rate 1 with hour 1 gives 0x21.
    const uint8_t full[] = {
        0xF0,      0x7F,      0x7F,     0x01, 0x01, uint8_t(t.hours | stripe_rate_ << 5),
        t.minutes, t.seconds, t.frames, 0xF7};
    input_.insert(input_.end(), std::begin(full), std::end(full));
}

void MtpModel::set_answers(bool answers) {
    std::lock_guard lock(mutex_);
    config_.answers = answers;
}

std::vector<std::vector<uint8_t>> MtpModel::commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

void MtpModel::clear_commands() {
    std::lock_guard lock(mutex_);
    commands_.clear();
}

int MtpModel::irq() const {
    std::lock_guard lock(mutex_);
    return irq_;
}

bool MtpModel::interrupt_enabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
}

bool MtpModel::striping() const {
    std::lock_guard lock(mutex_);
    return striping_;
}

TimeCode MtpModel::stripe_position() const {
    std::lock_guard lock(mutex_);
    return stripe_at_;
}

uint8_t MtpModel::sync_unit() const {
    std::lock_guard lock(mutex_);
    return sync_unit_;
}

bool MtpModel::time_code_sync() const {
    std::lock_guard lock(mutex_);
    return time_code_sync_;
}

uint8_t MtpModel::port_read(uint16_t offset) {
    std::lock_guard lock(mutex_);
    if (offset == 1) {
        if (config_.stuck_busy) return status_busy;
        if (striping_) report_stripe_position();
        // Made only for an empty queue, so free-running time code never piles up ahead of the
        // driver.
        if (input_.empty() && config_.free_running_time_code) push_quarter_frame();
        return uint8_t(status_ready | (input_.empty() ? 0 : status_waiting));
    }
    if (offset != 0 || input_.empty()) return 0;
    const uint8_t byte = input_.front();
    input_.pop_front();
    return byte;
}

void MtpModel::port_write(uint16_t offset, uint8_t value) {
    if (offset != 2) return;
    int cable;
    std::vector<uint8_t> pass;
    {
        std::lock_guard lock(mutex_);
        if (config_.stuck_busy) return;
        if (selecting_) {
            selecting_ = false;
            // Cables are numbered from 1 in the byte stream; a number out of range is consumed and
            // the old cable stays.
            if (value >= 1 && value <= 8 * config_.units) out_cable_ = value - 1;
            return;
        }
        if (value == 0xF0) {
            sysex_.assign(1, value);
            passing_sysex_ = false;
            return;
        }
        if (!sysex_.empty()) {
            if (value >= 0xF8) {
                pass.push_back(value); // real time passes through a message
            } else if (value >= 0x80 && value != 0xF7) {
                sysex_.clear(); // a new status ends an unfinished command
            } else {
                sysex_.push_back(value);
                // Four bytes settle whose message it is. F0 43 10 4C is released to the wire in
                // one go, and the swap leaves sysex_ empty so the rest passes straight through.
                if (sysex_.size() == 4 && !is_command(sysex_)) {
                    pass.swap(sysex_);
                    passing_sysex_ = true;
                } else if (value == 0xF7) {
                    command(sysex_);
                    sysex_.clear();
                    return;
                } else {
                    return;
                }
            }
        } else if (value == cable_prefix) {
            selecting_ = true;
            return;
        } else {
            if (value == 0xF7) passing_sysex_ = false;
            pass.push_back(value);
        }
        cable = out_cable_;
    }
    if (!out_) return;
    const uint64_t t = now_ns();
    for (uint8_t b : pass) out_->byte_out(uint8_t(cable), b, t);
}

// The commands by their bytes after the maker: 04 02 identify, 04 01 interrupt select,
// 02 20 set-up, 02 0D sync (or stripe when the byte after the unit is 03).
void MtpModel::command(const std::vector<uint8_t>& m) {
    // Caller holds the mutex. Recording comes before the length check, so short commands are
    // logged as well.
    commands_.push_back(m);
    if (m.size() < 7) return;
    if (m[4] == 0x04 && m[5] == 0x02 && m.size() == 8 && config_.answers) {
        const uint8_t answer[] = {
            0xF0, 0x00, 0x00, 0x33, 0x04, 0x02, 0x00, 0x01, uint8_t(config_.units), 0x00, 0xF7};
        input_.insert(input_.end(), std::begin(answer), std::end(answer));
    } else if (m[4] == 0x04 && m[5] == 0x01 && m.size() == 9) {
        irq_ = irq_of_code[m[6] & 3];
        enabled_ = m[6] & 4;
    } else if (m[4] == 0x02 && m[5] == 0x0D && m.size() == 22) {
        sync_unit_ = m[6];
        if (m[7] == 0x03) {
            striping_ = true;
            stripe_rate_ = m[8] & 3;
            // Hours, minutes, seconds and frames of the start, then of the stop. The frame count
            // must restart together with the clock below.
            stripe_at_ = {m[10], m[11], m[12], m[13]};
            stripe_stop_ = {m[14], m[15], m[16], m[17]};
            stripe_started_ns_ = now_ns();
            stripe_frames_ = 0;
        } else {
            striping_ = false;
            time_code_sync_ = m[7] == 1;
        }
    }
}

} // namespace platform
