/*
 * Reads typed positions, lengths and SMPTE times back into numbers. Each parser first splits the
 * text into an exact number of colon-separated fields, then checks them against the meter or frame
 * rate, and converts only what passed. A failure at either stage gives an empty result, never a
 * corrected value.
 */
#include "timefmt/timefmt.h"

#include <array>
#include <cctype>

namespace virella {

namespace {

// A decimal number with blanks around it, at most nine digits.
std::optional<uint32_t> read_number(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    // Counted after trimming, leading zeros included; nine digits reach at most 999999999, so the
    // sum below cannot overflow 32 bits.
    if (s.empty() || s.size() > 9) return std::nullopt;
    uint32_t value = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        value = value * 10 + uint32_t(c - '0');
    }
    return value;
}

template <size_t N> std::optional<std::array<uint32_t, N>> read_fields(std::string_view text) {
    std::array<uint32_t, N> out{};
    for (size_t i = 0; i < N; ++i) {
        const size_t colon = text.find(':');
        const bool last = i + 1 == N;
        // A colon must follow every field but the last: with three fields, "1:2" fails at the
        // second and "1:2:3:4" at the third.
        if (last != (colon == std::string_view::npos)) return std::nullopt;
        const auto value = read_number(text.substr(0, colon));
        if (!value) return std::nullopt;
        out[i] = *value;
        if (!last) text.remove_prefix(colon + 1);
    }
    return out;
}

} // namespace

std::optional<Bbt> parse_bbt(std::string_view text) {
    const auto f = read_fields<3>(text);
    if (!f) return std::nullopt;
    return Bbt{(*f)[0], (*f)[1], (*f)[2]};
}

std::optional<uint32_t> parse_position(const MeterMap& map, uint16_t resolution,
                                       std::string_view text) {
    const auto p = parse_bbt(text);
    if (!p) return std::nullopt;
    // The beat and tick limits depend on the bar's meter, so the lookup comes before the bar's own
    // range check and can receive 0 or a bar above 999.
    const MeterEntry& m = meter_at_bar(map, p->bar);
    const BbtLimits limits = bbt_limits(m.beats, m.unit, resolution);
    if (!limits.bar.contains(p->bar) || !limits.beat.contains(p->beat) ||
        !limits.tick.contains(p->tick))
        return std::nullopt;
    return bbt_to_ticks(map, resolution, *p);
}

std::optional<uint32_t> parse_length(const MeterMap& map, uint16_t resolution, uint32_t bar,
                                     std::string_view text) {
    const auto f = read_fields<3>(text);
    if (!f) return std::nullopt;
    const MeterEntry& m = meter_at_bar(map, bar);
    const BbtLength l{(*f)[0], (*f)[1], (*f)[2]};
    // Beats count from 0 here, unlike in a position: in 4/4 at 480, "0:3:479" gives 1919 ticks and
    // "0:4:0" is refused.
    if (l.bars > kMaxShownBar || l.beats >= m.beats ||
        l.ticks >= ticks_per_beat(resolution, m.unit))
        return std::nullopt;
    return length_ticks(map, resolution, bar, l);
}

std::optional<Smpte> parse_smpte(std::string_view text, int fps) {
    const auto f = read_fields<4>(text);
    if (!f) return std::nullopt;
    const Smpte t{(*f)[0], (*f)[1], (*f)[2], (*f)[3]};
    const TimeLimits limits = time_limits(fps);
    if (!limits.hours.contains(t.hours) || !limits.minutes.contains(t.minutes) ||
        !limits.seconds.contains(t.seconds) || !limits.frames.contains(t.frames))
        return std::nullopt;
    return t;
}

} // namespace virella
