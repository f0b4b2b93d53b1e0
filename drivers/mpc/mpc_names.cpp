// Port names and numbers from device names: "SB MIDI Out 2" is port 1 of "SB MIDI ".
#include "mpc_state.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace pxmpc {
namespace {

// Longest name handed out, without its terminator: a 64-byte buffer receives at most 31 characters
// and a null.
constexpr size_t max_name = 31;

size_t find_nocase(const std::string& text, const char* word) {
    const size_t n = std::strlen(word);
    // Comparing i + n with the size, instead of subtracting n from it, keeps a word longer than
    // the text from wrapping the unsigned value; the loop is then skipped and npos returned.
    for (size_t i = 0; i + n <= text.size(); ++i) {
        size_t k = 0;
        while (k < n && std::tolower(uint8_t(text[i + k])) == std::tolower(uint8_t(word[k]))) ++k;
        if (k == n) return i;
    }
    return std::string::npos;
}

// The port's number inside its device: after the first of these words that occurs, the first
// run of digits, minus one; 0 without one.
int16_t number_in(const std::string& name) {
    for (const char* word : {"Output", "Out", "Input", "Port", "In"}) {
        const size_t at = name.find(word);
        if (at == std::string::npos) continue;
        const size_t digit = name.find_first_of("0123456789", at + std::strlen(word));
        // A word with no digit after it ends the search; the words later in the list are not
        // tried.
        if (digit == std::string::npos) return 0;
        return int16_t(std::atoi(name.c_str() + digit) - 1);
    }
    return 0;
}

// The port is an index into the tables of opened devices, and the system's own id is taken from
// that slot. On failure the name is left as it was.
bool device_name(int16_t port, bool input, std::string& name, bool& mapper) {
    Driver& d = driver();
    mapper = false;
    if (input) {
        if (port < 0 || port >= d.input_count) return false;
        MIDIINCAPS caps;
        if (midiInGetDevCaps(d.inputs[port].device, &caps, sizeof caps) != MMSYSERR_NOERROR)
            return false;
        name.assign(caps.name, strnlen(caps.name, sizeof caps.name));
        return true;
    }
    if (port < 0 || port >= d.output_count) return false;
    if (d.outputs[port].device == MIDI_MAPPER) {
        mapper = true;
        name = "MIDI MAPPER";
        return true;
    }
    MIDIOUTCAPS caps;
    if (midiOutGetDevCaps(d.outputs[port].device, &caps, sizeof caps) != MMSYSERR_NOERROR)
        return false;
    name.assign(caps.name, strnlen(caps.name, sizeof caps.name));
    return true;
}

} // namespace

int16_t true_port_name(char* buffer, int16_t size, int16_t port, int16_t input) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    std::string name;
    bool mapper = false;
    if (!device_name(port, input != 0, name, mapper)) return 0;
    // The result is read from the full name further down, so shortening the copy does not change
    // it: with size 8, "SB MIDI Out 2" leaves "SB MIDI" in the buffer and still returns 1.
    std::string copy = name.substr(0, std::min<size_t>(size_t(size) - 1, max_name));
    const char* const cuts_in[] = {"Input", "Port-", "In"};
    const char* const cuts_out[] = {"Port-", "Output", "Out"};
    // Both lists need the same length: the conditional gives the loop an array only while the two
    // types match.
    for (const char* word : input ? cuts_in : cuts_out) {
        const size_t at = find_nocase(copy, word);
        if (at == std::string::npos) continue;
        copy.resize(at);
        break;
    }
    std::memcpy(buffer, copy.c_str(), copy.size() + 1);
    return mapper ? 0 : number_in(name);
}

} // namespace pxmpc
