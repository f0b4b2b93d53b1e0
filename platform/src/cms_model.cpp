#include "platform/cms_model.h"

#include <algorithm>

namespace platform {

CmsModel::CmsModel(const CmsConfig& config, MidiWire* out) : config_(config) {
    int first_acia = 0;
    int count = std::clamp(config.ports, 1, 4);
    if (config.card != CmsCard::c101) {
        Mpu401Config u = Mpu401Config::plain(config.base, config.irq);
        u.answers = config.answers;
        u.always_busy = config.stuck_busy;
        uart_ = std::make_unique<Mpu401Model>(u, out);
        first_acia = 1;
        count = config.card == CmsCard::c401 ? 2 : 4;
    }
    for (int port = first_acia; port < count; ++port) {
        Acia6850Config a;
        a.base = uint16_t(config.base + 2 * port);
        a.irq = config.card == CmsCard::c401 ? config.irq1 : config.irq;
        a.wire_port = uint8_t(port);
        a.stuck_busy = config.stuck_busy;
        acias_.push_back(std::make_unique<Acia6850Model>(a, out));
    }
}

bool CmsModel::attached() const {
    if (uart_ && !uart_->attached()) return false;
    return std::all_of(acias_.begin(), acias_.end(), [](const auto& a) { return a->attached(); });
}

Acia6850Model* CmsModel::acia(int port) const {
    const int index = port - (uart_ ? 1 : 0);
    return index >= 0 && index < int(acias_.size()) ? acias_[size_t(index)].get() : nullptr;
}

void CmsModel::feed_input(int port, const uint8_t* bytes, size_t count) {
    if (port == 0 && uart_) return uart_->feed_input(bytes, count);
    if (Acia6850Model* a = acia(port)) a->feed_input(bytes, count);
}

} // namespace platform
