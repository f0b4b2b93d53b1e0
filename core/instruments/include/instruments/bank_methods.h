// The bank-select methods read from "banksel.mac": pairs of lines, a name (20 characters used)
// and a macro (80 characters used), at most 20 methods. Every macro is checked as it is read:
// a word the macro language does not know, or a number that is not a MIDI byte, refuses the
// method, which then keeps its place in the list (tracks name methods by index) but sends
// nothing.
#pragma once
#include "engine/bank_select.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace virella {

// Why a macro cannot be sent: the first offending word; nothing when the macro is sound.
std::optional<std::string> macro_fault(std::string_view macro);

struct BankMethods {
    BankMethodList list;             // what the engine sends from; a refused macro is empty
    std::vector<std::string> faults; // per method: empty, or why its macro was refused

    bool loaded() const { return !list.empty(); }
    std::vector<std::string> names() const;
};

// Reads the file's methods. A missing file gives an empty list. Texts of refused methods are
// put into messages (one per method).
BankMethods read_bank_methods(const std::string& path, std::vector<std::string>* messages);
// The same from the file's text.
BankMethods parse_bank_methods(std::string_view text, std::vector<std::string>* messages);

// The immediate-output records (status, port, data ...) of a track's bank select, or the
// refusal: with methods loaded, a method index outside the list or a refused macro sends
// nothing and says why. With no list, control changes 0 and 32 are sent. Nothing is sent (and
// nothing refused) when channel or stored bank is 0.
struct BankBytes {
    std::vector<uint8_t> records;
    std::string refusal; // empty when the bytes may be sent
};
BankBytes bank_select_records(const BankMethods& methods, uint8_t method, uint8_t channel,
                              uint16_t stored_bank, uint8_t port);

} // namespace virella
