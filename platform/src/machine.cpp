#include "platform/machine.h"

#include "ini_text.h"
#include "interface_model.h"
#include "platform/profile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace platform {
namespace {

constexpr int max_interfaces = 16;
constexpr int value_size = 512;
const char* const known_keys[] = {"Model", "Base",    "IRQ",  "Ports",    "Output",
                                  "Input", "Answers", "Busy", "Revision", "Caps",
                                  "Units", "IRQ1",    "FIFO", "TimeCode"};

// Sends every byte to each wire it holds; built before any traffic and fixed after.
class Fanout : public MidiWire {
  public:
    void add(MidiWire* wire) { wires_.push_back(wire); }
    void byte_out(uint8_t port, uint8_t byte, uint64_t time_ns) override {
        for (MidiWire* w : wires_) w->byte_out(port, byte, time_ns);
    }

  private:
    std::vector<MidiWire*> wires_;
};

std::optional<unsigned long> parse_number(const std::string& text, int base) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, base);
    if (*end != 0 || text[0] == '-' || text[0] == '+' || text[0] == ' ') return std::nullopt;
    return v;
}

bool starts_with_nocase(const std::string& s, const char* prefix, std::string& rest) {
    const std::string p = prefix;
    if (s.size() < p.size() || !detail::equal_nocase(s.substr(0, p.size()), p)) return false;
    rest = s.substr(p.size());
    return true;
}

std::vector<std::string> section_names(const std::string& path) {
    std::vector<char> buffer(8192);
    get_profile_string(nullptr, nullptr, "", buffer.data(), int(buffer.size()), path.c_str());
    std::vector<std::string> names;
    for (const char* s = buffer.data(); *s; s += std::strlen(s) + 1) names.emplace_back(s);
    return names;
}

std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// One section's entries, read and checked.
struct Entry {
    std::string name;
    detail::ModelSettings settings;
    std::string output = "none";
    std::string input = "none";
};

class Reader : public detail::SectionValues {
  public:
    Reader(const std::string& path, std::vector<std::string>& errors)
        : path_(path), errors_(errors) {}

    std::optional<Entry> read(const std::string& section) {
        section_ = section;
        ok_ = true;
        Entry e;
        e.name = section;
        const std::string model = get("Model", "MPU401");
        detail::ModelKind kind;
        const bool known = detail::find_model(model, kind);
        if (!known) fail("Model \"" + model + "\" is not one of " + detail::model_list());
        check_keys(known ? &kind : nullptr, model);
        if (known) e.settings = detail::read_model(kind, *this);
        e.output = get("Output", "none");
        e.input = get("Input", "none");
        std::string rest;
        if (!detail::equal_nocase(e.output, "none") && !detail::equal_nocase(e.output, "capture") &&
            !detail::equal_nocase(e.output, "loopback") &&
            !(starts_with_nocase(e.output, "capture:", rest) && !rest.empty()) &&
            !(starts_with_nocase(e.output, "loopback:", rest) && !rest.empty()) &&
            !(starts_with_nocase(e.output, "device:", rest) && !rest.empty()))
            fail("Output \"" + e.output +
                 "\" is not none, capture[:file], loopback[:section] or device:<name>");
        if (!detail::equal_nocase(e.input, "none") &&
            !(starts_with_nocase(e.input, "loopback:", rest) && !rest.empty()))
            fail("Input \"" + e.input + "\" is not none or loopback:<section>");
        return ok_ ? std::optional<Entry>(e) : std::nullopt;
    }

    void fail(const std::string& why) override {
        errors_.push_back(path_ + " [" + section_ + "]: " + why);
        ok_ = false;
    }
    void set_section(const std::string& s) { section_ = s; }

  private:
    std::string get(const char* key, const char* def) {
        char buffer[value_size];
        get_profile_string(section_.c_str(), key, def, buffer, value_size, path_.c_str());
        return buffer;
    }
    bool has(const char* key) override {
        char buffer[2];
        return get_profile_string(section_.c_str(), key, "", buffer, 2, path_.c_str()) > 0;
    }
    std::optional<unsigned long> number(const char* key, const char* def, int base,
                                        unsigned long max, const char* what) override {
        if (!def && !has(key)) return std::nullopt;
        const std::string text = get(key, def ? def : "");
        const auto v = parse_number(text, base);
        if (!v || *v > max) {
            fail(std::string(key) + " \"" + text + "\" is not " + what);
            return std::nullopt;
        }
        return v;
    }
    // Every key must be one of the file's, and one that the section's model takes.
    void check_keys(const detail::ModelKind* kind, const std::string& model) {
        char buffer[4096];
        get_profile_string(section_.c_str(), nullptr, "", buffer, sizeof buffer, path_.c_str());
        for (const char* k = buffer; *k; k += std::string_view(k).size() + 1) {
            bool known = false;
            for (const char* n : known_keys) known = known || detail::equal_nocase(k, n);
            if (!known)
                fail(std::string("unknown key \"") + k + "\"");
            else if (kind && !detail::model_takes_key(*kind, k))
                fail(std::string("key \"") + k + "\" does not apply to model " + model);
        }
    }

    std::string path_;
    std::vector<std::string>& errors_;
    std::string section_;
    bool ok_ = true;
};

} // namespace

// Members go in reverse: the model leaves the bus before its wires.
struct Machine::Interface {
    std::string name;
    std::string input;
    std::string output;
    Fanout wire;
    std::unique_ptr<Capture> capture;
    std::unique_ptr<MidiWire> device;
    std::unique_ptr<detail::BuiltModel> model;
};

std::string default_machine_path() {
    const char* env = std::getenv("VIRELLA_MACHINE");
    if (env && *env) return env;
    return windows_directory() + "/machine.ini";
}

Machine::Machine() = default;

Machine::~Machine() {
    clear();
}

void Machine::clear() {
    // Off the bus first, so that no driver drives a model into a wire that is going away.
    for (const auto& i : interfaces_) i->model.reset();
    interfaces_.clear();
    loopbacks_.clear();
}

std::vector<std::string> Machine::load(const std::string& path) {
    clear();
    std::vector<std::string> errors;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        errors.push_back(path + ": no machine description");
        return errors;
    }
    Reader reader(path, errors);
    const std::vector<std::string> sections = section_names(path);
    for (int n = 0; n < max_interfaces; ++n) {
        const std::string section = "Interface" + std::to_string(n);
        if (std::none_of(sections.begin(), sections.end(),
                         [&](const std::string& s) { return detail::equal_nocase(s, section); }))
            continue;
        std::optional<Entry> e = reader.read(section);
        if (!e) continue;
        auto i = std::make_unique<Interface>();
        i->name = e->name;
        i->output = e->output;
        i->input = e->input;
        std::string file;
        if (detail::equal_nocase(e->output, "capture")) {
            i->capture = std::make_unique<Capture>();
        } else if (starts_with_nocase(e->output, "capture:", file) && !file.empty()) {
            if (file[0] != '/') file = directory_of(path) + "/" + file;
            i->capture = std::make_unique<Capture>(file);
            if (!i->capture->streaming()) {
                reader.fail("cannot write the capture file " + file);
                continue;
            }
        }
        if (i->capture) i->wire.add(i->capture.get());
        std::string device;
        if (starts_with_nocase(e->output, "device:", device)) {
            std::string why = "no MIDI devices are offered here";
            if (device_wires_) i->device = device_wires_(device, why);
            if (!i->device) {
                reader.fail("Output \"" + e->output + "\": " + why);
                continue;
            }
            i->wire.add(i->device.get());
        }
        i->model = std::make_unique<detail::BuiltModel>(e->settings, &i->wire);
        if (!i->model->attached()) {
            char range[32];
            std::snprintf(range, sizeof range, "%X..%X", i->model->first_port(),
                          i->model->last_port());
            reader.fail(std::string("ports ") + range + " are taken by another device");
            continue;
        }
        interfaces_.push_back(std::move(i));
    }
    // Cables between interfaces, once every interface exists.
    auto cable_into = [this](const Interface& to) {
        const detail::BuiltModel* model = to.model.get();
        loopbacks_.push_back(std::make_unique<Loopback>(
            [model](uint8_t port, uint8_t byte, uint64_t) { model->feed_input(port, &byte, 1); }));
        return loopbacks_.back().get();
    };
    for (const auto& i : interfaces_) {
        reader.set_section(i->name);
        std::string target;
        if (detail::equal_nocase(i->output, "loopback")) {
            i->wire.add(cable_into(*i));
        } else if (starts_with_nocase(i->output, "loopback:", target)) {
            if (const Interface* to = find(target))
                i->wire.add(cable_into(*to));
            else
                reader.fail("Output loops back to \"" + target + "\", which is not built");
        }
        if (starts_with_nocase(i->input, "loopback:", target)) {
            if (Interface* from = find(target))
                from->wire.add(cable_into(*i));
            else
                reader.fail("Input comes from \"" + target + "\", which is not built");
        }
    }
    return errors;
}

Machine::Interface* Machine::find(const std::string& name) const {
    for (const auto& i : interfaces_)
        if (detail::equal_nocase(i->name, name)) return i.get();
    return nullptr;
}

Mpu401Model* Machine::model(const std::string& name) const {
    const Interface* i = find(name);
    return i ? i->model->mpu() : nullptr;
}

MqxModel* Machine::mqx(const std::string& name) const {
    const Interface* i = find(name);
    return i ? i->model->mqx() : nullptr;
}

MtpModel* Machine::mtp(const std::string& name) const {
    const Interface* i = find(name);
    return i ? i->model->mtp() : nullptr;
}

CmsModel* Machine::cms(const std::string& name) const {
    const Interface* i = find(name);
    return i ? i->model->cms() : nullptr;
}

MidiatorModel* Machine::midiator(const std::string& name) const {
    const Interface* i = find(name);
    return i ? i->model->midiator() : nullptr;
}

bool Machine::feed_input(const std::string& name, int port, const uint8_t* bytes,
                         size_t count) const {
    const Interface* i = find(name);
    if (!i) return false;
    i->model->feed_input(port, bytes, count);
    return true;
}

Capture* Machine::capture(const std::string& name) const {
    const Interface* i = find(name);
    return i ? i->capture.get() : nullptr;
}

std::vector<std::string> Machine::names() const {
    std::vector<std::string> out;
    for (const auto& i : interfaces_) out.push_back(i->name);
    return out;
}

} // namespace platform
