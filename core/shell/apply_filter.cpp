// The --filter syntax over the event filter: words separated by blanks, each one of
//   kind=all|notes|aftertouch|keyaftertouch|pitchbend|program|controller|sysex
//   FIELD=N  FIELD!=N  FIELD<N  FIELD>N  FIELD=LOW..HIGH (inside)  FIELD!=LOW..HIGH (outside)
//     with FIELD data1 (also key, note, controller, program; keys may be note names),
//     data2 (also velocity, value), duration (ticks) or channel (1..16)
//   beats=FROM..TO  window=TICKS   (the beat window: only events near those beats pass)
#include "apply.h"

#include "notes/note_names.h"

#include <charconv>
#include <map>
#include <sstream>

namespace virella {

using namespace editing;

namespace {

std::string bad(const std::string& word, Msg why) {
    return "--filter " + word + ": " + std::string(message_text(why));
}

// from_chars does not accept a leading plus, so one is dropped first. The whole text must be used
// up: "+5" gives 5, while "5x", "+" and "" fail. Callers must not use out after a false return,
// since "5x" has already stored 5 there.
bool to_number(std::string_view s, long& out) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

enum class Field { data1, key, data2, duration, channel };

struct Limits {
    long lo, hi;
};

// The allowed values depend on the kind as well as the field, so flt.kind has to be set before
// this is called. With pitch bend, data1 and key both take -8192..8191; otherwise key reaches 139
// and data1 stops at 127.
Limits limits_of(Field f, FilterKind kind) {
    switch (f) {
    case Field::data1:
    case Field::key:
        if (kind == FilterKind::pitch_bend) return {-8192, 8191};
        return {0, f == Field::key ? 139 : 127};
    case Field::data2:
        return {0, 127};
    case Field::duration:
        return {0, 0xFFFFFFFFL};
    case Field::channel:
        return {1, 16};
    }
    return {0, 0};
}

// One value of a field: a number, or for a key also a note name in the song's key.
bool value_of(Field f, std::string_view s, const Song& song, long& out) {
    // A number is tried first, so a plain "60" is taken as a key number without a name lookup.
    // Fields other than key have no second chance.
    if (to_number(s, out)) return true;
    if (f != Field::key) return false;
    const auto k = NoteNames(song.songinfo.key).number_of(s);
    if (!k) return false;
    out = *k;
    return true;
}

// One field's place in the filter: the comparison to set, and a setter that hides the differing
// integer types of its two bounds.
struct Target {
    Compare* how;
    int64_t lo_max; // the low bound's width: the duration's low is 16 bits
    std::function<void(long, long)> set;
};

// The setters capture flt by reference, so a Target must not outlive the filter. Their casts do no
// checking and rely on comparison() having tested the bounds first.
Target target(Field f, EventFilter& flt) {
    switch (f) {
    case Field::data1:
    case Field::key:
        return {&flt.data1, 0x7FFF, [&flt](long a, long b) {
                    flt.data1_low = int16_t(a), flt.data1_high = int16_t(b);
                }};
    case Field::data2:
        return {&flt.data2, 0x7FFF, [&flt](long a, long b) {
                    flt.data2_low = int16_t(a), flt.data2_high = int16_t(b);
                }};
    case Field::duration:
        return {&flt.duration, 0xFFFF, [&flt](long a, long b) {
                    flt.duration_low = uint16_t(a), flt.duration_high = uint32_t(b);
                }};
    case Field::channel:
        return {&flt.channel, 16, [&flt](long a, long b) {
                    flt.channel_low = uint16_t(a), flt.channel_high = uint16_t(b);
                }};
    }
    return {};
}

// Handles one FIELD word. The filter is written only after the checks have passed, so a refused
// word leaves it as it was. A field has a single comparison slot, shared by its aliases: in
// "velocity>10 data2<50" the second word replaces the first.
std::string comparison(const std::string& word, const std::string& name, const std::string& op,
                       const std::string& value, const Song& song, EventFilter& flt) {
    static const std::map<std::string, Field> fields{
        {"data1", Field::data1},      {"key", Field::key},       {"note", Field::key},
        {"controller", Field::data1}, {"program", Field::data1}, {"data2", Field::data2},
        {"velocity", Field::data2},   {"value", Field::data2},   {"duration", Field::duration},
        {"channel", Field::channel}};
    const auto it = fields.find(name);
    if (it == fields.end()) return "--filter: unknown field \"" + name + "\"";
    const Field f = it->second;
    const Limits lim = limits_of(f, flt.kind);
    // "60..72" is cut at index 2 into "60" and "72"; without dots the whole value is the single
    // bound.
    const size_t dots = value.find("..");
    long a = 0, b = 0;
    const std::string_view v(value);
    const bool range = dots != std::string::npos;
    if (!value_of(f, range ? v.substr(0, dots) : v, song, a) ||
        (range && !value_of(f, v.substr(dots + 2), song, b)))
        return bad(word, Msg::invalid_entry);
    if (!range) b = a;
    Target t = target(f, flt);
    // Tested before set() narrows the values: velocity=200 fails against 127, and duration=70000
    // fits the field's limits but not its 16-bit low bound of 65535.
    if (a < lim.lo || a > lim.hi || b < lim.lo || b > lim.hi || a > t.lo_max)
        return bad(word, Msg::out_of_range);
    // Less than and greater than take one bound, so a range has no meaning with them.
    if (range && (op == "<" || op == ">")) return bad(word, Msg::invalid_entry);
    if (op == "=")
        *t.how = range ? Compare::inside : Compare::equal;
    else if (op == "!=")
        *t.how = range ? Compare::outside : Compare::not_equal;
    else
        *t.how = op == "<" ? Compare::less_than : Compare::greater_than;
    if (range && b < a) std::swap(a, b);
    // A single value goes into the low bound and the high bound gets the field's maximum:
    // velocity>100 stores 100 and 127. A reversed range such as 100..50 has been swapped to
    // 50..100 by now.
    t.set(a, range ? b : lim.hi);
    return "";
}

std::string kind(const std::string& word, const std::string& value, EventFilter& flt) {
    static const std::map<std::string, FilterKind> kinds{
        {"all", FilterKind::all},
        {"notes", FilterKind::notes},
        {"aftertouch", FilterKind::after_touch},
        {"keyaftertouch", FilterKind::key_after_touch},
        {"pitchbend", FilterKind::pitch_bend},
        {"program", FilterKind::program_change},
        {"controller", FilterKind::control_change},
        {"sysex", FilterKind::system_exclusive}};
    const auto it = kinds.find(value);
    if (it == kinds.end()) return bad(word, Msg::invalid_entry);
    flt.kind = it->second;
    return "";
}

// Handles both words of the beat window. Only beats= turns the window on; window= just stores the
// width and leaves the flag alone.
std::string beat_window(const std::string& word, const std::string& name, const std::string& value,
                        const Song& song, EventFilter& flt) {
    long a = 0, b = 0;
    if (name == "window") {
        if (!to_number(value, a)) return bad(word, Msg::invalid_entry);
        if (a < 0 || a > 0xFFFF) return bad(word, Msg::out_of_range);
        flt.window = uint16_t(a);
        return "";
    }
    const size_t dots = value.find("..");
    const std::string_view v(value);
    if (dots == std::string::npos
            ? !to_number(v, a)
            : !to_number(v.substr(0, dots), a) || !to_number(v.substr(dots + 2), b))
        return bad(word, Msg::invalid_entry);
    if (dots == std::string::npos) b = a;
    // Beats count from 1 up to the song's meter, so 2..5 is refused with 4 beats to the bar.
    // Unlike the field ranges, a reversed pair is refused here, not swapped.
    if (a < 1 || b < a || b > song.songinfo.meter_beats) return bad(word, Msg::out_of_range);
    flt.beat_window = true;
    flt.beat_from = uint16_t(a);
    flt.beat_to = uint16_t(b);
    return "";
}

} // namespace

// Words are applied as they are read, so after an error the filter may hold the earlier ones and
// should be discarded.
std::string parse_filter(const std::string& text, const Song& song, EventFilter& flt) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    // The kind first, whatever its place: it sets the data ranges the others are checked by.
    for (const std::string& w : words)
        if (w.rfind("kind=", 0) == 0)
            if (std::string e = kind(w, w.substr(5), flt); !e.empty()) return e;
    for (const std::string& w : words) {
        // The name ends at the first operator character. "velocity!=64" splits at 8 into
        // "velocity", "!=" and "64". There is no "<=": in "velocity<=5" the value becomes "=5",
        // which is not a number.
        const size_t at = w.find_first_of("!<>=");
        if (at == std::string::npos || at == 0) return bad(w, Msg::invalid_entry);
        const std::string name = w.substr(0, at);
        const size_t len = w.compare(at, 2, "!=") == 0 ? 2 : 1;
        const std::string op = w.substr(at, len);
        const std::string value = w.substr(at + len);
        // A lone "!" must stop here, because comparison() takes any operator it does not recognise
        // as greater than.
        if (op == "!") return bad(w, Msg::invalid_entry);
        if (name == "kind") continue;
        std::string e;
        if (name == "beats" || name == "window")
            e = op == "=" ? beat_window(w, name, value, song, flt) : bad(w, Msg::invalid_entry);
        else
            e = comparison(w, name, op, value, song, flt);
        if (!e.empty()) return e;
    }
    return "";
}

} // namespace virella
