#include "platform/bios_data.h"

#include <array>
#include <atomic>

namespace platform {
namespace {

constexpr uint16_t area_words = 128;

std::array<std::atomic<uint16_t>, area_words>& area() {
    static std::array<std::atomic<uint16_t>, area_words> words{};
    return words;
}

} // namespace

uint16_t read_bios_word(uint16_t offset) {
    return offset / 2 < area_words ? area()[offset / 2].load() : 0;
}

void write_bios_word(uint16_t offset, uint16_t value) {
    if (offset / 2 < area_words) area()[offset / 2].store(value);
}

int find_bios_serial_port(uint16_t base) {
    if (base == 0) return -1;
    for (int n = 0; n < bios_serial_ports; ++n)
        if (read_bios_word(uint16_t(2 * n)) == base) return n;
    return -1;
}

void reset_bios_data() {
    for (auto& w : area()) w.store(0);
}

} // namespace platform
