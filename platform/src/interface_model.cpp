#include "interface_model.h"

#include "ini_text.h"

#include <algorithm>
#include <cstring>

namespace platform::detail {
namespace {

struct ModelInfo {
    const char* name;
    ModelKind kind;
    const char* keys; // the keys it takes besides Model, Output and Input, space-separated
};

const ModelInfo models[] = {
    {"MPU401", ModelKind::mpu401, "Base IRQ Ports Answers Busy Revision Caps"},
    {"MPU401-MultiPort", ModelKind::mpu401_multi, "Base IRQ Ports Answers Busy Revision Caps"},
    {"MQX32M", ModelKind::mqx, "Base IRQ Ports Caps Answers Busy"},
    {"MTP", ModelKind::mtp, "Base Units Answers Busy TimeCode"},
    {"CMS401", ModelKind::cms401, "Base IRQ IRQ1 Answers Busy"},
    {"CMS444", ModelKind::cms444, "Base IRQ Answers Busy"},
    {"CMS101", ModelKind::cms101, "Base IRQ Ports Busy"},
    {"MIDIATOR", ModelKind::midiator, "Base IRQ Ports FIFO Busy"},
};

const ModelInfo& info(ModelKind kind) {
    for (const ModelInfo& m : models)
        if (m.kind == kind) return m;
    return models[0];
}

// Ports the model answers from its base.
uint16_t port_count(const ModelSettings& s) {
    switch (s.kind) {
    case ModelKind::mtp:
        return 3;
    case ModelKind::cms401:
    case ModelKind::cms444:
    case ModelKind::cms101:
        return uint16_t(2 * s.cms.ports);
    case ModelKind::midiator:
        return 8;
    default:
        return 2;
    }
}

std::optional<unsigned long> base(SectionValues& v, const char* def, uint16_t count) {
    return v.number("Base", def, 16, 0x10000ul - count, "a hexadecimal port address");
}

std::optional<unsigned long> irq(SectionValues& v, const char* key, const char* def) {
    const auto n = v.number(key, def, 10, 15, "an IRQ number");
    if (n && (*n < 2 || *n == 8)) {
        v.fail(std::string(key) + " " + std::to_string(*n) + " is not free (2..7 or 9..15)");
        return std::nullopt;
    }
    return n;
}

// A 0-or-1 key into a flag; the flag keeps its value when the key is bad.
void flag(SectionValues& v, const char* key, const char* def, bool& out) {
    if (const auto n = v.number(key, def, 10, 1, "0 or 1")) out = *n != 0;
}

void read_mpu(ModelSettings& s, SectionValues& v) {
    const bool multi = s.kind == ModelKind::mpu401_multi;
    const auto b = base(v, "330", 2);
    const auto line = irq(v, "IRQ", "9");
    const auto ports = v.number("Ports", multi ? "4" : "1", 10, 8, "a port count");
    if (ports && (*ports < 1 || (!multi && *ports != 1)))
        v.fail(multi ? "Ports must be 1..8" : "Ports must be 1 for a plain MPU401");
    const auto caps = v.number("Caps", "0", 16, 0x07, "a capability mask 0..7");
    if (b && line && ports && caps)
        s.mpu = multi ? Mpu401Config::multi_port(int(*ports), uint16_t(*b), uint8_t(*line),
                                                 uint8_t(*caps))
                      : Mpu401Config::plain(uint16_t(*b), uint8_t(*line));
    if (const auto rev = v.number("Revision", nullptr, 16, 0xFF, "a hexadecimal byte"))
        s.mpu.revision = uint8_t(*rev);
    flag(v, "Answers", "1", s.mpu.answers);
    flag(v, "Busy", "0", s.mpu.always_busy);
}

void read_mqx(ModelSettings& s, SectionValues& v) {
    if (const auto b = base(v, "330", 2)) s.mqx.base = uint16_t(*b);
    if (const auto line = irq(v, "IRQ", "9")) s.mqx.irq = uint8_t(*line);
    const auto ports = v.number("Ports", "2", 10, 8, "a port count");
    if (ports && *ports < 1) v.fail("Ports must be 1..8");
    if (ports && *ports >= 1) s.mqx.port_mask = uint8_t((1u << *ports) - 1);
    if (const auto caps = v.number("Caps", "6", 16, 0x07, "a capability mask 0..7"))
        s.mqx.caps = uint8_t(*caps);
    flag(v, "Answers", "1", s.mqx.answers);
    flag(v, "Busy", "0", s.mqx.stuck_busy);
}

void read_mtp(ModelSettings& s, SectionValues& v) {
    if (const auto b = base(v, "340", 3)) s.mtp.base = uint16_t(*b);
    const auto units = v.number("Units", "1", 10, 2, "1 or 2");
    if (units && *units < 1) v.fail("Units must be 1 or 2");
    if (units && *units >= 1) s.mtp.units = int(*units);
    flag(v, "Answers", "1", s.mtp.answers);
    flag(v, "Busy", "0", s.mtp.stuck_busy);
    flag(v, "TimeCode", "0", s.mtp.free_running_time_code);
}

void read_cms(ModelSettings& s, SectionValues& v) {
    CmsConfig& c = s.cms;
    c.card = s.kind == ModelKind::cms401   ? CmsCard::c401
             : s.kind == ModelKind::cms444 ? CmsCard::c444
                                           : CmsCard::c101;
    c.ports = c.card == CmsCard::c401 ? 2 : 4;
    if (c.card == CmsCard::c101) {
        const auto ports = v.number("Ports", "1", 10, 4, "a port count");
        if (ports && *ports < 1) v.fail("Ports must be 1..4");
        c.ports = ports && *ports >= 1 ? int(*ports) : 1;
    }
    if (const auto b = base(v, "300", uint16_t(2 * c.ports))) c.base = uint16_t(*b);
    if (const auto line = irq(v, "IRQ", "5")) c.irq = uint8_t(*line);
    if (c.card == CmsCard::c401)
        if (const auto line = irq(v, "IRQ1", "7")) c.irq1 = uint8_t(*line);
    if (c.card != CmsCard::c101) flag(v, "Answers", "1", c.answers);
    flag(v, "Busy", "0", c.stuck_busy);
}

void read_midiator(ModelSettings& s, SectionValues& v) {
    if (const auto b = base(v, "2F8", 8)) s.midiator.base = uint16_t(*b);
    if (const auto line = irq(v, "IRQ", "3")) s.midiator.irq = uint8_t(*line);
    const auto ports = v.number("Ports", "4", 10, 4, "a port count");
    if (ports && *ports < 1) v.fail("Ports must be 1..4");
    if (ports && *ports >= 1) s.midiator.outputs = int(*ports);
    flag(v, "FIFO", "0", s.midiator.fifo);
    flag(v, "Busy", "0", s.midiator.stuck_busy);
}

} // namespace

bool find_model(const std::string& model, ModelKind& kind) {
    for (const ModelInfo& m : models) {
        if (!equal_nocase(model, m.name)) continue;
        kind = m.kind;
        return true;
    }
    return false;
}

std::string model_list() {
    std::string list;
    for (const ModelInfo& m : models) list += (list.empty() ? "" : ", ") + std::string(m.name);
    return list;
}

bool model_takes_key(ModelKind kind, const std::string& key) {
    for (const char* k : {"Model", "Output", "Input"})
        if (equal_nocase(key, k)) return true;
    const char* keys = info(kind).keys;
    for (const char* k = keys; *k;) {
        const size_t n = std::strcspn(k, " ");
        if (equal_nocase(key, std::string_view(k, n))) return true;
        k += n;
        if (*k == ' ') ++k;
    }
    return false;
}

ModelSettings read_model(ModelKind kind, SectionValues& values) {
    ModelSettings s;
    s.kind = kind;
    switch (kind) {
    case ModelKind::mpu401:
    case ModelKind::mpu401_multi:
        read_mpu(s, values);
        break;
    case ModelKind::mqx:
        read_mqx(s, values);
        break;
    case ModelKind::mtp:
        read_mtp(s, values);
        break;
    case ModelKind::cms401:
    case ModelKind::cms444:
    case ModelKind::cms101:
        read_cms(s, values);
        break;
    case ModelKind::midiator:
        read_midiator(s, values);
        break;
    }
    return s;
}

BuiltModel::BuiltModel(const ModelSettings& settings, MidiWire* out) : settings_(settings) {
    switch (settings.kind) {
    case ModelKind::mpu401:
    case ModelKind::mpu401_multi:
        mpu_ = std::make_unique<Mpu401Model>(settings.mpu, out);
        break;
    case ModelKind::mqx:
        mqx_ = std::make_unique<MqxModel>(settings.mqx, out);
        break;
    case ModelKind::mtp:
        mtp_ = std::make_unique<MtpModel>(settings.mtp, out);
        break;
    case ModelKind::cms401:
    case ModelKind::cms444:
    case ModelKind::cms101:
        cms_ = std::make_unique<CmsModel>(settings.cms, out);
        break;
    case ModelKind::midiator:
        midiator_ = std::make_unique<MidiatorModel>(settings.midiator, out);
        break;
    }
}

bool BuiltModel::attached() const {
    if (mpu_) return mpu_->attached();
    if (mqx_) return mqx_->attached();
    if (mtp_) return mtp_->attached();
    if (cms_) return cms_->attached();
    return midiator_ && midiator_->attached();
}

uint16_t BuiltModel::first_port() const {
    switch (settings_.kind) {
    case ModelKind::mpu401:
    case ModelKind::mpu401_multi:
        return settings_.mpu.base;
    case ModelKind::mqx:
        return settings_.mqx.base;
    case ModelKind::mtp:
        return settings_.mtp.base;
    case ModelKind::midiator:
        return settings_.midiator.base;
    default:
        return settings_.cms.base;
    }
}

uint16_t BuiltModel::last_port() const {
    return uint16_t(first_port() + port_count(settings_) - 1);
}

void BuiltModel::feed_input(int port, const uint8_t* bytes, size_t count) const {
    if (mpu_) return mpu_->feed_input(bytes, count);
    if (mqx_) return mqx_->feed_input(bytes, count);
    if (midiator_) return midiator_->feed_input(bytes, count);
    if (mtp_)
        return mtp_->feed_input(port >= 0 && port < 8 * settings_.mtp.units ? port : 0, bytes,
                                count);
    if (cms_) {
        const int inputs = settings_.cms.card == CmsCard::c101 ? 1 : cms_->ports();
        cms_->feed_input(port >= 0 && port < inputs ? port : 0, bytes, count);
    }
}

} // namespace platform::detail
