// Bank-select methods: a name and a short macro per method, and the bytes a method sends for a
// track's channel and bank. The bytes are an immediate output record stream: each status byte is
// followed by the port.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace virella {

inline constexpr int kMaxBankMethods = 20;

struct BankMethod {
    std::string name;  // up to 20 characters
    std::string macro; // up to 80 characters
};
using BankMethodList = std::vector<BankMethod>;

// The bytes of a macro for channel 1..16 and bank value 0..16383, each status followed by port.
std::vector<uint8_t> bank_macro_bytes(std::string_view macro, uint8_t channel, uint16_t bank,
                                      uint8_t port);

// What "send bank select" writes for a stored bank (1..16384 = bank 0..16383) on channel 1..16:
// the method's macro when a list is loaded (an index past its end falls back as with no list),
// else control changes 0 and 32 with the high and low seven bits. Empty when channel or bank
// is 0.
std::vector<uint8_t> bank_select_bytes(const BankMethodList& methods, uint8_t method,
                                       uint8_t channel, uint16_t stored_bank, uint8_t port);

} // namespace virella
