/*
 * Turns the text of the edit options into a plan of callable steps, without editing anything. An
 * operation is split into words held by Fields, and a parser for that operation takes the fields
 * it knows, checks them and binds the resulting parameters into a function. Words that no parser
 * asked for are then reported as unknown. Errors travel as message strings, with "" for success,
 * and the first one ends the parsing. Values are read against the song as it was loaded, since the
 * steps run only later.
 */
#include "apply.h"

#include "editing/clipboard.h"
#include "editing/operations.h"
#include "notes/note_names.h"

#include <charconv>
#include <map>
#include <sstream>

namespace virella {

using namespace editing;

namespace {

std::string out_of_range(const std::string& what) {
    return what + ": " + std::string(message_text(Msg::out_of_range));
}
std::string invalid(const std::string& what) {
    return what + ": " + std::string(message_text(Msg::invalid_entry));
}

// Succeeds only if the whole text is one decimal number. The plus sign is dropped by hand because
// from_chars accepts only a minus, and transpose amounts may be written "+5".
bool to_number(std::string_view s, long& out) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

// A number lo..hi; what names the field in the message.
std::string number(const std::string& what, std::string_view s, long lo, long hi, long& out) {
    // Digits too large for a long make from_chars fail, so they are reported as an invalid entry,
    // not as out of range.
    if (!to_number(s, out)) return invalid(what);
    if (out < lo || out > hi) return out_of_range(what);
    return "";
}

// A key as a note name in the song's key ("C#3", letter case ignored) or a number 0..127.
std::string key_value(const std::string& what, std::string_view s, const Song& song, int& key) {
    long n = 0;
    // Numbers come before names, so "60" is key 60. A number above 127 is refused at once and is
    // not tried as a name.
    if (to_number(s, n)) {
        if (n < 0 || n > 127) return out_of_range(what);
        key = int(n);
        return "";
    }
    const NoteNames names(song.songinfo.key);
    const auto k = names.number_of(s, 127);
    if (!k) return invalid(what);
    key = *k;
    return "";
}

// Cuts at the first "..", so "10..20" gives "10" and "20". The two views point into the caller's
// text and are valid only while that text lives; without dots they are left untouched.
bool split_range(std::string_view s, std::string_view& a, std::string_view& b) {
    const size_t dots = s.find("..");
    if (dots == std::string_view::npos) return false;
    a = s.substr(0, dots);
    b = s.substr(dots + 2);
    return true;
}

// The words of an operation: its name, then FIELD=VALUE pairs and bare flags.
class Fields {
  public:
    // Only the first equals sign splits a word, so later ones stay in the value. A word without
    // one is a flag, which means "percent" alone does not count as the field percent.
    Fields(std::string op, std::vector<std::string> words) : op_(std::move(op)) {
        for (const std::string& w : words) {
            const size_t eq = w.find('=');
            if (eq == std::string::npos)
                flags_.push_back(w);
            else
                values_.emplace_back(w.substr(0, eq), w.substr(eq + 1));
        }
    }
    // The value of FIELD=VALUE, or nullptr; the field is then known.
    const std::string* value(const char* name) {
        // The first pair with the name wins: "grid=8 grid=16" gives 8, and the second is not
        // reported, because words are marked as taken by name. The returned pointer refers into
        // values_, so it must not outlive this object.
        for (auto& [k, v] : values_)
            if (k == name) {
                known_.push_back(k);
                return &v;
            }
        return nullptr;
    }
    // Asking also marks the flag as taken, so a parser must ask for every flag it accepts, even
    // one that changes nothing.
    bool flag(const char* name) {
        for (const std::string& f : flags_)
            if (f == name) {
                known_.push_back(f);
                return true;
            }
        return false;
    }
    // "OP FIELD=VALUE" for messages.
    std::string what(const char* name) const {
        // Marks nothing as taken, so building a message does not influence leftover().
        for (auto& [k, v] : values_)
            if (k == name) return op_ + " " + k + "=" + v;
        return op_ + " " + name;
    }
    // A message for the first word no parser took; "" when all were taken.
    std::string leftover() const {
        // Meaningful only after the parser has asked for all its fields. Pairs are searched before
        // flags, so "swing foo bar=1" names bar although foo comes first.
        auto taken = [&](const std::string& w) {
            for (const std::string& k : known_)
                if (k == w) return true;
            return false;
        };
        for (auto& [k, v] : values_)
            if (!taken(k)) return op_ + ": unknown field \"" + k + "\"";
        for (const std::string& f : flags_)
            if (!taken(f)) return op_ + ": unknown field \"" + f + "\"";
        return "";
    }
    const std::string& op() const { return op_; }

  private:
    std::string op_;
    std::vector<std::pair<std::string, std::string>> values_;
    std::vector<std::string> flags_;
    // Names found by value() or flag(). A name may be here more than once, which does no harm
    // because it is only searched.
    std::vector<std::string> known_;
};

// A numeric field into out when it is given.
template <typename T> std::string field(Fields& f, const char* name, long lo, long hi, T& out) {
    // A missing field is no error: out keeps the default its parameter struct gave it. The cast to
    // T does no checking, so lo and hi must lie within what T can hold.
    const std::string* v = f.value(name);
    if (!v) return "";
    long n = 0;
    if (std::string e = number(f.what(name), *v, lo, hi, n); !e.empty()) return e;
    out = T(n);
    return "";
}

using Run = std::function<Msg(Song&, EditState&)>;

// Wraps an operation that works on the selected scope. The scope is fetched from the state when
// the step runs, not while parsing. The function is copied into the result, so anything it needs
// must be captured by value, as the parsers do with p.
template <typename F> Run on_scope(F f) {
    return [f](Song& song, EditState& state) { return f(song, state.scope(), state); };
}

// The two tables are the accepted spellings; a new grid or method needs an entry here and in the
// usage text.
std::string quantize_fields(Fields& f, Run& run) {
    static const std::map<std::string, QuantizeGrid> grids{
        {"32", QuantizeGrid::n32},   {"32t", QuantizeGrid::n32t}, {"16", QuantizeGrid::n16},
        {"16t", QuantizeGrid::n16t}, {"8", QuantizeGrid::n8},     {"8t", QuantizeGrid::n8t},
        {"4", QuantizeGrid::n4},     {"4t", QuantizeGrid::n4t},   {"2", QuantizeGrid::n2},
        {"2t", QuantizeGrid::n2t},   {"1", QuantizeGrid::n1},     {"other", QuantizeGrid::other}};
    static const std::map<std::string, QuantizeMethod> methods{
        {"coherent", QuantizeMethod::note_coherent},
        {"on-only", QuantizeMethod::note_on_only},
        {"duration", QuantizeMethod::duration}};
    QuantizeParams p;
    if (const std::string* g = f.value("grid")) {
        const auto it = grids.find(*g);
        if (it == grids.end()) return invalid(f.what("grid"));
        p.grid = it->second;
    }
    // Read after grid= so that a tick count wins: "grid=16 other=7" ends up as the grid other with
    // 7 ticks.
    if (f.value("other")) {
        if (std::string e = field(f, "other", 0, 999, p.other); !e.empty()) return e;
        p.grid = QuantizeGrid::other;
    }
    if (std::string e = field(f, "strength", 1, 100, p.strength); !e.empty()) return e;
    if (const std::string* m = f.value("method")) {
        const auto it = methods.find(*m);
        if (it == methods.end()) return invalid(f.what("method"));
        p.method = it->second;
    }
    run = on_scope([p](Song& s, const EditScope& sc, EditState&) { return quantize(s, sc, p); });
    return "";
}

// Both fields are optional, and a bare "swing" runs with the defaults of SwingParams.
std::string swing_fields(Fields& f, Run& run) {
    SwingParams p;
    if (std::string e = field(f, "percent", 1, 250, p.percent); !e.empty()) return e;
    if (const std::string* b = f.value("beat")) {
        if (*b == "half")
            p.beat = SwingBeat::half;
        else if (*b == "quarter")
            p.beat = SwingBeat::quarter;
        else if (*b == "eighth")
            p.beat = SwingBeat::eighth;
        else
            return invalid(f.what("beat"));
    }
    run = on_scope([p](Song& s, const EditScope& sc, EditState&) { return swing(s, sc, p); });
    return "";
}

std::string humanize_fields(Fields& f, Run& run) {
    HumanizeParams p;
    // The loop writes through pointers into p, so the three members must share one type for the
    // list to compile, and the loop must finish before the lambda below copies p.
    for (auto [name, hi, out] :
         {std::tuple{"velocity", 30L, &p.velocity}, std::tuple{"position", 120L, &p.position},
          std::tuple{"duration", 120L, &p.duration}})
        if (std::string e = field(f, name, 0, hi, *out); !e.empty()) return e;
    if (std::string e = field(f, "seed", 0, 0x7FFFFFFF, p.seed); !e.empty()) return e;
    run = on_scope([p](Song& s, const EditScope& sc, EditState&) { return humanize(s, sc, p); });
    return "";
}

std::string slide_fields(Fields& f, const Song& song, Run& run) {
    SlideParams p;
    const long beats = song.songinfo.meter_beats;
    // Ticks in one beat: with a resolution of 480 and a meter unit of 8 this is 4 * 480 / 8 = 240,
    // so ticks= may go up to 239. The max keeps a unit of 0 from dividing by zero.
    const long tpb = 4L * song.songinfo.resolution / std::max<long>(1, song.songinfo.meter_unit);
    if (std::string e = field(f, "bars", 0, 999, p.bars); !e.empty()) return e;
    if (std::string e = field(f, "beats", 0, beats, p.beats); !e.empty()) return e;
    if (std::string e = field(f, "ticks", 0, tpb - 1, p.ticks); !e.empty()) return e;
    // forward is the same as giving no direction. It is still asked for, so that it counts as
    // known and can be checked against reverse.
    const bool forward = f.flag("forward");
    p.reverse = f.flag("reverse");
    if (forward && p.reverse) return f.op() + ": forward and reverse do not go together";
    run = on_scope([p](Song& s, const EditScope& sc, EditState&) { return slide(s, sc, p); });
    return "";
}

// Both values are percentages from 0 to 999, and either may be left out.
std::string length_fields(Fields& f, Run& run) {
    LengthParams p;
    if (std::string e = field(f, "time", 0, 999, p.time); !e.empty()) return e;
    if (std::string e = field(f, "duration", 0, 999, p.duration); !e.empty()) return e;
    run = on_scope([p](Song& s, const EditScope& sc, EditState&) { return length(s, sc, p); });
    return "";
}

std::string rechannel_fields(Fields& f, Run& run) {
    // The channel is passed on as the user counts it, 1 to 16, and is 1 when the field is not
    // given.
    uint8_t channel = 1;
    if (std::string e = field(f, "channel", 1, 16, channel); !e.empty()) return e;
    run = on_scope(
        [channel](Song& s, const EditScope& sc, EditState&) { return rechannel(s, sc, channel); });
    return "";
}

// Unlike field(), this insists that the field is present. The bounds are stored only once both
// keys have been read, so an error leaves lo and hi alone.
std::string key_range(Fields& f, const char* name, const Song& song, uint8_t& lo, uint8_t& hi) {
    const std::string* v = f.value(name);
    if (!v) return f.op() + ": " + name + "=LOW..HIGH is missing";
    std::string_view a, b;
    if (!split_range(*v, a, b)) return invalid(f.what(name));
    int x = 0, y = 0;
    if (std::string e = key_value(f.what(name), a, song, x); !e.empty()) return e;
    if (std::string e = key_value(f.what(name), b, song, y); !e.empty()) return e;
    lo = uint8_t(x);
    hi = uint8_t(y);
    return "";
}

std::string transpose_fields(Fields& f, const Song& song, Run& run) {
    TransposeParams p;
    if (std::string e = field(f, "amount", -127, 127, p.amount); !e.empty()) return e;
    if (const std::string* v = f.value("pitch")) {
        int k = 0;
        if (std::string e = key_value(f.what("pitch"), *v, song, k); !e.empty()) return e;
        p.mode = TransposeMode::same_pitch;
        p.pitch = uint8_t(k);
    }
    // Either word alone selects the range form, so that key_range can then complain about its
    // missing partner: "transpose from=C3..C4" answers that to= is missing.
    const bool from = f.value("from") || f.value("to");
    if (from) {
        if (std::string e = key_range(f, "from", song, p.from_low, p.from_high); !e.empty())
            return e;
        if (std::string e = key_range(f, "to", song, p.to_low, p.to_high); !e.empty()) return e;
        p.mode = TransposeMode::from_to;
    }
    // Counts the forms that were given, with from= and to= as one: "amount=2 pitch=60" makes 2 and
    // is refused. None at all makes 0 and passes with the default parameters.
    if (int(bool(f.value("amount"))) + int(bool(f.value("pitch"))) + int(from) > 1)
        return f.op() + ": give one of amount=, pitch= or from= with to=";
    // Written out without on_scope because the scope has to be altered. It is a copy, so the
    // change does not reach later steps.
    run = [p](Song& s, EditState& state) {
        EditScope scope = state.scope();
        scope.use_filter = p.mode != TransposeMode::from_to; // From/To tests the regions only
        return transpose(s, scope, p);
    };
    return "";
}

// Both ends of a remap are required. The controller number is written only for the ccN form: "cc7"
// stores 7, while "cc120" is refused because numbers stop at 119.
std::string remap_kind(Fields& f, const char* name, RemapKind& kind, uint8_t& controller) {
    const std::string* v = f.value(name);
    if (!v) return f.op() + ": " + name + "= is missing";
    if (*v == "aftertouch") {
        kind = RemapKind::after_touch;
        return "";
    }
    if (*v == "pitchbend") {
        kind = RemapKind::pitch_bend;
        return "";
    }
    if (v->rfind("cc", 0) != 0) return invalid(f.what(name));
    long n = 0;
    if (std::string e = number(f.what(name), std::string_view(*v).substr(2), 0, 119, n); !e.empty())
        return e;
    kind = RemapKind::controller;
    controller = uint8_t(n);
    return "";
}

std::string remap_fields(Fields& f, Run& run) {
    RemapParams p;
    if (std::string e = remap_kind(f, "from", p.source, p.source_controller); !e.empty()) return e;
    if (std::string e = remap_kind(f, "to", p.destination, p.destination_controller); !e.empty())
        return e;
    run = on_scope([p](Song& s, const EditScope& sc, EditState&) { return remap(s, sc, p); });
    return "";
}

// bar:beat:tick in the meter at that bar: bar 1..999, beat 1..its beats, tick within the beat.
std::string position(const std::string& what, std::string_view s, const Song& song,
                     uint32_t& ticks) {
    // "12:3:40" is eaten from the front: 12 up to the first colon, then 3, then the rest as 40.
    // The first two parts need a colon after them. After the last part colon + 1 lies beyond the
    // end, so the min below keeps remove_prefix within the text.
    long part[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const size_t colon = i < 2 ? s.find(':') : s.size();
        if (colon == std::string_view::npos || !to_number(s.substr(0, colon), part[i]))
            return invalid(what);
        s.remove_prefix(std::min(s.size(), colon + 1));
    }
    const uint16_t res = song.songinfo.resolution;
    // The bar must be checked before it is used for the lookup, since a negative number would turn
    // into a huge unsigned one.
    if (part[0] < 1 || part[0] > 999) return out_of_range(what);
    const MeterEntry& m = meter_at_bar(song.metermap, uint32_t(part[0]));
    // Beats and ticks are limited by the meter in force at that bar, not the song's first one.
    // With a resolution of 480 and a unit of 4 a beat has 480 ticks, so the last valid tick is
    // 479.
    const long tpb = 4L * res / std::max<long>(1, m.unit);
    if (part[1] < 1 || part[1] > m.beats || part[2] < 0 || part[2] >= tpb)
        return out_of_range(what);
    ticks = bbt_to_ticks(song.metermap, res,
                         Bbt{uint32_t(part[0]), uint32_t(part[1]), uint32_t(part[2])});
    return "";
}

std::string paste_fields(Fields& f, const Song& song, Run& run) {
    PasteParams p;
    if (const std::string* v = f.value("at"))
        if (std::string e = position(f.what("at"), *v, song, p.at); !e.empty()) return e;
    if (std::string e = field(f, "repeats", 1, 999, p.repeats); !e.empty()) return e;
    p.merge = f.flag("merge");
    // Paste takes no scope, so regions and filter are not handed to it. The clipboard is read when
    // the step runs, which lets an earlier copy or cut in the same plan fill it.
    run = [p](Song& s, EditState& state) { return paste_events(s, state.clipboard, p); };
    return "";
}

// Any run of blanks separates words, so a field value cannot contain one.
std::vector<std::string> words_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

} // namespace

// Picks the parser by the first word. The step is filled in only on success. Operations without
// fields, such as retrograde or copy, bind their function directly and leave it to leftover() to
// refuse extra words: "copy merge" reports merge as unknown.
std::string parse_operation(const std::string& text, const Song& song, ApplyStep& step) {
    std::vector<std::string> words = words_of(text);
    if (words.empty()) return "--apply takes an operation";
    const std::string op = words[0];
    Fields f(op, std::vector<std::string>(words.begin() + 1, words.end()));
    Run run;
    std::string e;
    if (op == "quantize")
        e = quantize_fields(f, run);
    else if (op == "swing")
        e = swing_fields(f, run);
    else if (op == "humanize")
        e = humanize_fields(f, run);
    else if (op == "slide")
        e = slide_fields(f, song, run);
    else if (op == "length")
        e = length_fields(f, run);
    else if (op == "rechannel")
        e = rechannel_fields(f, run);
    else if (op == "retrograde")
        run = on_scope([](Song& s, const EditScope& sc, EditState&) { return retrograde(s, sc); });
    else if (op == "transpose")
        e = transpose_fields(f, song, run);
    else if (op == "remap")
        e = remap_fields(f, run);
    else if (op == "copy")
        run = on_scope([](Song& s, const EditScope& sc, EditState& st) {
            return copy_events(s, sc, st.clipboard);
        });
    else if (op == "cut")
        run = on_scope([](Song& s, const EditScope& sc, EditState& st) {
            return cut_events(s, sc, st.clipboard);
        });
    else if (op == "clear")
        run =
            on_scope([](Song& s, const EditScope& sc, EditState&) { return clear_events(s, sc); });
    else if (op == "delete")
        run =
            on_scope([](Song& s, const EditScope& sc, EditState&) { return delete_events(s, sc); });
    else if (op == "paste")
        e = paste_fields(f, song, run);
    else
        return "unknown operation \"" + op + "\"";
    // A bad value is reported ahead of an unknown word, because a parser that stopped early has
    // not asked for all its fields yet.
    if (e.empty()) e = f.leftover();
    if (!e.empty()) return e;
    step.text = text;
    step.run = std::move(run);
    return "";
}

// "1,3-5" becomes 0, 2, 3, 4. Blanks are not skipped, so "1, 3" is invalid, as is an empty item in
// "1,,3". A track named twice is listed twice, which run_plan tolerates since it only sets a flag.
std::string parse_track_list(const std::string& text, std::vector<int>& tracks) {
    const std::string what = "--tracks " + text;
    std::stringstream in(text);
    std::vector<int> out;
    for (std::string item; std::getline(in, item, ',');) {
        const size_t dash = item.find('-');
        long a = 0, b = 0;
        const std::string_view s(item);
        if (dash == std::string::npos
                ? !to_number(s, a)
                : !to_number(s.substr(0, dash), a) || !to_number(s.substr(dash + 1), b))
            return invalid(what);
        if (dash == std::string::npos) b = a;
        // With a at least 1, b at most kTracks and a not above b, every index pushed below fits
        // the song's track array.
        if (a < 1 || b > kTracks || b < a) return out_of_range(what);
        for (long t = a; t <= b; ++t) out.push_back(int(t - 1));
    }
    if (out.empty()) return invalid(what);
    // Added only after the whole text has been accepted, and appended so that several --tracks
    // options add up.
    tracks.insert(tracks.end(), out.begin(), out.end());
    return "";
}

std::string parse_region(const std::string& text, const Song& song, RegionList& regions) {
    const std::string what = "--region " + text;
    const size_t dash = text.find('-');
    if (dash == std::string::npos) return invalid(what);
    // The end starts as kSongEnd and keeps that value when the text after the dash is "end".
    uint32_t from = 0, to = kSongEnd;
    if (std::string e = position(what, std::string_view(text).substr(0, dash), song, from);
        !e.empty())
        return e;
    const std::string_view end = std::string_view(text).substr(dash + 1);
    if (end != "end")
        if (std::string e = position(what, end, song, to); !e.empty()) return e;
    if (!regions.add(from, to)) return what + ": more than 100 regions";
    return "";
}

// Stops at the first error, which may leave the plan partly filled, so a caller must not run it
// then. Steps keep the order of the --apply options.
std::string parse_plan(const CommandLine& cl, const Song& song, ApplyPlan& plan) {
    for (const std::string& t : cl.tracks)
        if (std::string e = parse_track_list(t, plan.tracks); !e.empty()) return e;
    for (const std::string& r : cl.regions)
        if (std::string e = parse_region(r, song, plan.regions); !e.empty()) return e;
    if (!cl.filter.empty())
        if (std::string e = parse_filter(cl.filter, song, plan.filter); !e.empty()) return e;
    for (const std::string& a : cl.apply) {
        ApplyStep step;
        if (std::string e = parse_operation(a, song, step); !e.empty()) return e;
        plan.steps.push_back(std::move(step));
    }
    return "";
}

} // namespace virella
