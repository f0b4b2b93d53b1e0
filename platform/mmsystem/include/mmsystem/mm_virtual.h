// What the multimedia library offers besides its Windows-style functions: the messages it
// leaves for the user (a missing backend, a device that cannot open), message boxes for the
// drivers above it, re-reading the device lists, and virtual MIDI devices, which stand in for
// hardware in tests the way the platform's device models do.
//
// Settings, in "SYSTEM.INI" section "Virella.MMSystem":
//   "Synthesizer"  1 lists the built-in General MIDI synthesizer (default 1)
//   "SoundFont"    its sound font (default /usr/share/sounds/sf2/FluidR3_GM.sf2)
//   "SynthWave"    a WAV file to render to instead of the audio output (default: none)
//   "AudioDriver"  FluidSynth's audio driver name (default: FluidSynth's own choice)
//   "ALSA", "JACK" 1 lists that system's MIDI ports (default 1)
//   "Mapper"       the name of the device the MIDI Mapper opens (default: the synthesizer)
#pragma once
#include "mmsystem/mmsystem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mmsystem {

constexpr const char* settings_file = "SYSTEM.INI";
constexpr const char* settings_section = "Virella.MMSystem";
constexpr const char* synth_name = "Virella GM Synthesizer";

// A message box: given to the sink when one is set, and kept in the message list either way.
using MessageSink = void (*)(const char* caption, const char* text);
void set_message_sink(MessageSink sink);
void message_box(const std::string& caption, const std::string& text);
std::vector<std::string> messages(); // "caption: text", oldest first (the last 64)
void clear_messages();

// Reads the settings and enumerates the Linux MIDI system's ports again. Refused (false) while
// any device is open; the device counts do this by themselves when nothing is open.
bool refresh_devices();

// A virtual output device records what it is sent. With hold set, long messages stay queued
// (no "done") until released or the device is reset; that is how a slow device looks.
struct SentMessage {
    bool is_long = false;
    std::vector<uint8_t> bytes;
    uint64_t time_ns = 0;   // platform::now_ns() when sent
    uint64_t moment_ns = 0; // platform::moment_ns() when sent: what a time-keeping device stamps
};
// Adds a device listed after the system's devices; returns its virtual index.
int add_virtual_output(const std::string& name, uint16_t technology = MOD_MIDIPORT);
int add_virtual_input(const std::string& name);
// Removes every virtual device (refused while any device is open).
bool remove_virtual_devices();
std::vector<SentMessage> virtual_output_messages(int index);
void hold_long_messages(int index, bool hold);
void release_long_messages(int index);
// With refuse set, long messages are answered "not ready", as a device whose queue stays full.
void refuse_long_messages(int index, bool refuse);
// Feeds a virtual input as if the bytes arrived: one short message (status and data bytes),
// or a piece of system exclusive. False when the input is not open.
bool virtual_input_short(int index, const std::vector<uint8_t>& message);
bool virtual_input_long(int index, const std::vector<uint8_t>& bytes);

// A test's look at the threads of the devices that queue their sends (the synthesizer, ALSA
// ports): called on the device's own thread with each message just before it goes to the
// system. It may block, standing for a slow system. Null: none.
using DeliveryProbe = void (*)(const char* device, const uint8_t* bytes, size_t count);
void set_delivery_probe(DeliveryProbe probe);

} // namespace mmsystem
