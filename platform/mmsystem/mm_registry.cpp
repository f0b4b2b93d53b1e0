/*
 * Keeps the process-wide device lists and open counts, and a short log of messages for the user.
 * Lookups build the lists on first use and return shared pointers, so a device outlives a rebuild
 * while someone still holds it. A rebuild replaces the lists and zeroes the counts, which is why
 * it waits until no handle is open. The log has its own mutex, apart from the registry's.
 */
#include "mm_registry.h"

#include "mmsystem/mm_virtual.h"
#include "platform/profile.h"

#include <deque>

namespace mmsystem {
namespace {

struct MessageLog {
    std::mutex mutex;
    std::deque<std::string> lines;
    MessageSink sink = nullptr;
};

// Allocated once and not freed, so it stays usable while static objects are destroyed at exit;
// registry() does the same.
MessageLog& message_log() {
    static MessageLog* log = new MessageLog;
    return *log;
}

constexpr size_t kept_messages = 64;

// Callers hold r.mutex, so an add function must not call back into anything here that locks it.
// The count vectors are sized to match the new lists, index for index.
void build(Registry& r) {
    OutputList outputs;
    InputList inputs;
    if (setting_on("Synthesizer", true)) add_synth_devices(outputs);
    if (setting_on("ALSA", true)) add_alsa_devices(outputs, inputs);
    if (setting_on("JACK", true)) add_jack_devices(outputs, inputs);
    add_virtual_devices(outputs, inputs);
    r.outputs = std::move(outputs);
    r.inputs = std::move(inputs);
    r.output_opens.assign(r.outputs.size(), 0);
    r.input_opens.assign(r.inputs.size(), 0);
    r.built = true;
}

} // namespace

void OutputDevice::reset() {}

Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

void ensure_devices(bool refresh) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (!r.built || (refresh && r.open_handles == 0)) build(r);
}

bool refresh_devices() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (r.open_handles != 0) return false;
    build(r);
    return true;
}

std::shared_ptr<OutputDevice> output_device(uint32_t id, size_t* index) {
    ensure_devices(false);
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (id == MIDI_MAPPER) {
        // The setting is looked up on each call, and the first device with exactly that name wins.
        // When none matches, index is left untouched.
        const std::string wanted = setting_string("Mapper", synth_name);
        for (size_t i = 0; i < r.outputs.size(); ++i) {
            if (r.outputs[i]->name() != wanted) continue;
            if (index) *index = i;
            return r.outputs[i];
        }
        return nullptr;
    }
    if (id >= r.outputs.size()) return nullptr;
    if (index) *index = id;
    return r.outputs[id];
}

std::shared_ptr<InputDevice> input_device(uint32_t id, size_t* index) {
    ensure_devices(false);
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (id >= r.inputs.size()) return nullptr;
    if (index) *index = id;
    return r.inputs[id];
}

bool setting_on(const char* key, bool def) {
    return platform::get_profile_int(settings_section, key, def ? 1 : 0, settings_file) != 0;
}

std::string setting_string(const char* key, const char* def) {
    char buffer[512];
    platform::get_profile_string(settings_section, key, def, buffer, sizeof buffer, settings_file);
    return buffer;
}

void set_message_sink(MessageSink sink) {
    MessageLog& log = message_log();
    std::lock_guard lock(log.mutex);
    log.sink = sink;
}

void message_box(const std::string& caption, const std::string& text) {
    MessageLog& log = message_log();
    MessageSink sink;
    {
        std::lock_guard lock(log.mutex);
        log.lines.push_back(caption + ": " + text);
        if (log.lines.size() > kept_messages) log.lines.pop_front();
        // Copied out so that the sink runs without the lock and may itself call messages() or
        // clear_messages().
        sink = log.sink;
    }
    if (sink) sink(caption.c_str(), text.c_str());
}

std::vector<std::string> messages() {
    MessageLog& log = message_log();
    std::lock_guard lock(log.mutex);
    return {log.lines.begin(), log.lines.end()};
}

void clear_messages() {
    MessageLog& log = message_log();
    std::lock_guard lock(log.mutex);
    log.lines.clear();
}

} // namespace mmsystem
