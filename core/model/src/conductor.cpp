/*
 * Maintains a time-sorted array of conductor entries inside a tempo buffer that is either private
 * or supplied by the caller. Edits shift entries in place, keep the end entry last and then bring
 * the header's write offset into line with the count. Ramp generation sits on top: it strips the
 * old steps and uses the ordinary insert to put new ones between tempo points.
 */
#include "model/conductor.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace virella {

// Leaves the write offset at 0, so sync_header() must follow once the entries and count are in
// place.
static void init_header(TempoBuffer& b) {
    std::memset(&b.header, 0, sizeof b.header);
    b.header.size = uint16_t(Conductor::kCapacity * CONDUCTOR_EVENT_SIZE); // 63700
}

// buf_ can be set from own_ here because own_ is declared before it in the class.
Conductor::Conductor() : own_(std::make_unique<TempoBuffer>()), buf_(own_.get()) {
    std::memset(buf_, 0, sizeof *buf_);
    init_header(*buf_);
    buf_->entries[0] = ConductorEvent{kEnd, 0, 0};
    count_ = 1;
    sync_header();
}

// Builds private storage first, since assignment copies into whatever buffer buf_ already points
// to.
Conductor::Conductor(const Conductor& other) : Conductor() {
    *this = other;
}

Conductor& Conductor::operator=(const Conductor& other) {
    if (this == &other) return *this;
    std::memcpy(buf_->entries, other.buf_->entries, size_t(other.count_) * sizeof(ConductorEvent));
    count_ = other.count_;
    sync_header();
    return *this;
}

void Conductor::attach(TempoBuffer* storage) {
    TempoBuffer* target = storage;
    if (!target) {
        if (!own_) own_ = std::make_unique<TempoBuffer>();
        target = own_.get();
    }
    // Attaching the current buffer again must stop here, before its header is cleared and its
    // entries are copied onto themselves.
    if (target == buf_) return;
    init_header(*target);
    std::memcpy(target->entries, buf_->entries, size_t(count_) * sizeof(ConductorEvent));
    buf_ = target;
    // Private storage is freed only now because it may have been the source of the copy. A
    // caller's buffer is never freed here.
    if (storage) own_.reset();
    sync_header();
}

void Conductor::sync_header() {
    // Byte offset of the end entry: 4 entries give 7 x 4 - 7 = 21.
    layouts::ring::store_write(&buf_->header, uint16_t(7 * count_ - 7));
}

void Conductor::reset(uint16_t tempo, uint16_t beats, uint16_t unit) {
    buf_->entries[0] = ConductorEvent{kTempo, 0, tempo};
    buf_->entries[1] = ConductorEvent{kBeats, 0, beats};
    // A unit of 8 gives 240 ticks; a unit of 0 falls back to a quarter note's 480 instead of
    // dividing by zero.
    buf_->entries[2] = ConductorEvent{kBeatTicks, 0, uint16_t(unit ? 1920 / unit : 480)};
    buf_->entries[3] = ConductorEvent{kEnd, 0, 0};
    count_ = 4;
    sync_header();
}

bool Conductor::assign(std::span<const ConductorEvent> entries) {
    // The emptiness test must precede back(). Time order is not checked, yet insert() depends on
    // it, so callers must pass sorted entries.
    if (entries.empty() || entries.size() > kCapacity || entries.back().kind != kEnd) return false;
    std::memcpy(buf_->entries, entries.data(), entries.size() * sizeof(ConductorEvent));
    count_ = uint16_t(entries.size());
    sync_header();
    return true;
}

bool Conductor::insert(uint32_t time, uint8_t kind, uint16_t value) {
    ConductorEvent* e = buf_->entries;
    size_t i = 0;
    const size_t end = count_ - 1;
    // Passing every entry at or before time puts the new one after others at the same tick. An
    // entry of the same kind there wins even if its value differs, and this is found before the
    // full check, so it succeeds in a full map too.
    for (; i < end && e[i].time <= time; ++i) {
        if (e[i].kind == kind && e[i].time == time) return true;
    }
    if (count_ >= kCapacity) return false;
    // The count moved includes the end entry.
    std::memmove(e + i + 1, e + i, (count_ - i) * sizeof(ConductorEvent));
    e[i] = ConductorEvent{kind, time, value};
    ++count_;
    // When the new entry lands just before the end entry, the end takes its time. After reset(), a
    // tempo at 960 goes to index 3 and the end at index 4 moves from 0 to 960.
    if (i + 1 == size_t(count_ - 1)) e[i + 1].time = time;
    sync_header();
    return true;
}

bool Conductor::remove(size_t index) {
    if (index + 1 >= count_) return false;
    ConductorEvent* e = buf_->entries;
    // The end entry moves down with the rest but keeps its time, even if the last entry before it
    // was removed.
    std::memmove(e + index, e + index + 1, (count_ - index - 1) * sizeof(ConductorEvent));
    --count_;
    sync_header();
    return true;
}

bool Conductor::remove_exact(uint32_t time, uint8_t kind, uint16_t value) {
    for (size_t i = 0; i + 1 < count_; ++i) {
        const ConductorEvent& c = buf_->entries[i];
        if (c.time == time && c.kind == kind && c.value == value) return remove(i);
    }
    return false;
}

size_t Conductor::remove_kind_in_range(uint8_t kind, uint32_t from, uint32_t to) {
    size_t removed = 0;
    // After a removal i stays put, because the next entry has moved into that place. Both range
    // limits are inclusive.
    for (size_t i = 0; i + 1 < count_;) {
        const ConductorEvent& c = buf_->entries[i];
        if (c.kind == kind && c.time >= from && c.time <= to) {
            remove(i);
            ++removed;
        } else {
            ++i;
        }
    }
    return removed;
}

void Conductor::set_value(size_t index, uint16_t value) {
    // Time and kind stay as they are, so the order holds; ramp steps around a changed tempo need
    // regenerating separately.
    if (index < count_) buf_->entries[index].value = value;
}

uint16_t Conductor::first_tempo() const {
    const auto i = next_tempo_point(0);
    return i ? buf_->entries[*i].value : 0;
}

std::optional<size_t> Conductor::next_tempo_point(size_t from) const {
    for (size_t i = from; i + 1 < count_; ++i)
        if (buf_->entries[i].kind == kTempo) return i;
    return std::nullopt;
}

std::optional<size_t> Conductor::next_tempo_entry(size_t from) const {
    for (size_t i = from; i + 1 < count_; ++i) {
        const uint8_t k = buf_->entries[i].kind;
        if (k == kTempo || k == kTempoStep) return i;
    }
    return std::nullopt;
}

// Steps of one ramp from (a, x) to (b, y). Returns false when the map filled.
static bool ramp(Conductor& map, uint32_t a, int x, uint32_t b, int y, uint16_t resolution) {
    // Signed 64-bit values keep the differences and a + k * o from wrapping. From 120 to 124 over
    // 1920 ticks at resolution 480, o is 240 and t is 0.5, which writes 121 at 480, 122 at 960 and
    // 123 at 1440.
    const int64_t d = int64_t(b) - int64_t(a);
    const int64_t delta = y - x;
    if (delta == 0) return true;
    int64_t o = (d / delta) / 2;
    const int64_t min_step = resolution / 8;
    if (o < min_step) o = min_step;
    // A resolution below 8 makes min_step 0, and a step of 0 would divide by zero below and never
    // end the loop.
    if (o < 1) o = 1;
    const double steps = double(d) / double(o);
    const double t = steps == 0 ? 0.0 : double(delta) / steps;
    double last = x;
    for (int64_t k = 1; int64_t(a) + k * o < int64_t(b); ++k) {
        const double v = x + double(k) * t;
        // Only a change in the whole-number tempo earns an entry, which spares room in the map.
        if (std::trunc(v) == std::trunc(last)) continue;
        if (!map.insert(uint32_t(a + k * o), kTempoStep, uint16_t(int(std::trunc(v)))))
            return false;
        last = v;
    }
    return true;
}

void regenerate_tempo_ramps(Conductor& map, uint16_t resolution) {
    // Old steps must go first, as insert() would keep one already at the same tick with its
    // outdated value.
    map.remove_kind_in_range(kTempoStep, 0, 0xFFFFFFFF);
    // The points are copied out because ramp() inserts into the map while they are in use, which
    // shifts its entries.
    std::vector<ConductorEvent> points;
    for (const ConductorEvent& c : map.entries())
        if (c.kind == kTempo) points.push_back(c);
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const ConductorEvent& a = points[i];
        const ConductorEvent& b = points[i + 1];
        if (!ramp(map, a.time, a.value, b.time, b.value, resolution)) return;
    }
}

} // namespace virella
