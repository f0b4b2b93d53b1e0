/*
 * Builds the bytes that switch a MIDI channel to another bank, either from a method's text macro
 * or, where no method applies, as the standard pair of bank controllers. A macro is split into
 * upper-case words, which a single pass turns into bytes. In both forms the port number follows
 * each status byte.
 */
#include "engine/bank_select.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace virella {

namespace {

// Runs of separators yield no empty word: "hex,  b0" gives HEX and B0.
std::vector<std::string> macro_tokens(std::string_view macro) {
    std::vector<std::string> tokens;
    std::string current;
    for (char c : macro) {
        if (c == ' ' || c == ',' || c == '\t') {
            if (!current.empty()) tokens.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(char(std::toupper(static_cast<unsigned char>(c))));
        }
    }
    if (!current.empty()) tokens.push_back(std::move(current));
    return tokens;
}

// A word read as a number the way the C library reads it: leading digits, else 0.
long read_number(const std::string& token, bool hex) {
    return std::strtol(token.c_str(), nullptr, hex ? 16 : 10);
}

} // namespace

// CH, HH and LL each wait for a number to raise: CH by the zero-based channel, HH and LL by the
// bank's high and low seven bits. A status byte takes only CH. For channel 3 and bank 129, "HEX CH
// B0 0 HH 0" gives B2, port, 0, 1.
std::vector<uint8_t> bank_macro_bytes(std::string_view macro, uint8_t channel, uint16_t bank,
                                      uint8_t port) {
    const int ch = channel > 0 ? channel - 1 : 0;
    const int high = (bank / 128) & 0x7F, low = bank % 128;
    bool hex = false, ch_mark = false, hh_mark = false, ll_mark = false;
    std::vector<uint8_t> out;
    for (const std::string& token : macro_tokens(macro)) {
        // Keywords are tested first because DEC would also read as a hex number.
        if (token == "HEX")
            hex = true;
        else if (token == "DEC")
            hex = false;
        else if (token == "CH")
            ch_mark = true;
        else if (token == "HH")
            hh_mark = true;
        else if (token == "LL")
            ll_mark = true;
        else {
            long value = read_number(token, hex);
            if (value < 0 || value > 255) continue; // not a MIDI byte: nothing to send
            if (value >= 128) {
                if (ch_mark) value += ch, ch_mark = false;
                out.push_back(uint8_t(std::min(value, 255L)));
                out.push_back(port);
                continue;
            }
            if (ch_mark)
                value += ch, ch_mark = false;
            else if (hh_mark)
                value += high, hh_mark = false;
            else if (ll_mark)
                value += low, ll_mark = false;
            out.push_back(uint8_t(std::min(value, 127L)));
        }
    }
    return out;
}

// Channel and stored_bank count from 1, and 0 in either sends nothing. Stored bank 130 is bank
// 129, so controllers 0 and 32 both carry 1.
std::vector<uint8_t> bank_select_bytes(const BankMethodList& methods, uint8_t method,
                                       uint8_t channel, uint16_t stored_bank, uint8_t port) {
    if (channel == 0 || stored_bank == 0) return {};
    const uint16_t bank = uint16_t(stored_bank - 1);
    if (!methods.empty() && method < methods.size())
        return bank_macro_bytes(methods[method].macro, channel, bank, port);
    const uint8_t status = uint8_t(0xB0 + ((channel - 1) & 0x0F));
    return {status, port, 0, uint8_t((bank / 128) & 0x7F), status, port, 32, uint8_t(bank % 128)};
}

} // namespace virella
