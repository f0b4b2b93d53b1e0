/*
 * Parses text holding a name line and a macro line per bank-select method, then turns a chosen
 * method and a stored bank into bytes. Parsing fills two parallel lists, the methods and their
 * fault texts, and the byte builder reads the fault at the method's index before it uses the
 * macro.
 */
#include "instruments/bank_methods.h"

#include <fstream>
#include <sstream>

namespace virella {

std::vector<std::string> BankMethods::names() const {
    std::vector<std::string> out;
    for (const BankMethod& m : list) out.push_back(m.name);
    return out;
}

namespace {
// Files are read in binary mode and getline removes only the newline, so a carriage return would
// otherwise stay in the name or macro.
std::string strip_line_end(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return line;
}
} // namespace

BankMethods parse_bank_methods(std::string_view text, std::vector<std::string>* messages) {
    BankMethods out;
    std::istringstream in{std::string(text)};
    std::string name, macro;
    // The limit is tested before reading, and a last name without a macro line is dropped.
    while (out.list.size() < size_t(kMaxBankMethods) && std::getline(in, name) &&
           std::getline(in, macro)) {
        name = strip_line_end(name).substr(0, 20);
        macro = strip_line_end(macro).substr(0, 80);
        if (name.empty() || macro.empty()) break;
        std::string fault;
        // A refused method keeps its place with an empty macro, so later methods keep their index.
        // With "CH 300", CH passes and 300 exceeds 255, so the fault quotes "300".
        if (auto bad = macro_fault(macro)) {
            fault = "Bank-select method \"" + name + "\" refused: \"" + *bad +
                    "\" is not a macro word or a byte of 0 to 255.";
            if (messages) messages->push_back(fault);
            macro.clear(); // the engine sends nothing for it
        }
        out.list.push_back({name, macro});
        // Pushed even when empty, which keeps faults[i] matched to list[i].
        out.faults.push_back(fault);
    }
    return out;
}

BankMethods read_bank_methods(const std::string& path, std::vector<std::string>* messages) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return {};
    std::ostringstream text;
    text << f.rdbuf();
    return parse_bank_methods(text.str(), messages);
}

BankBytes bank_select_records(const BankMethods& methods, uint8_t method, uint8_t channel,
                              uint16_t stored_bank, uint8_t port) {
    if (channel == 0 || stored_bank == 0) return {};
    if (methods.loaded()) {
        // The index is zero-based but the message counts from 1: index 3 in a list of 3 is
        // reported as method 4.
        if (method >= methods.list.size())
            return {{},
                    "Bank-select method " + std::to_string(method + 1) + " is not in the list of " +
                        std::to_string(methods.list.size()) + "."};
        if (!methods.faults[method].empty()) return {{}, methods.faults[method]};
    }
    return {bank_select_bytes(methods.list, method, channel, stored_bank, port), {}};
}

} // namespace virella
