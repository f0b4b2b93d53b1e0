// The device model behind the MIDI functions: output and input devices provided by backends
// (synthesizer, ALSA, JACK, virtual), the device lists, and the handles clients open.
#pragma once
#include "mmsystem/mmsystem.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mmsystem {

class OutputHandle;

// What became of a long message: taken (the header may be handed back at once), kept by the
// device (it calls handle.long_done later), or refused because the device's queue is full.
enum class LongSend { done, kept, full };

class OutputDevice {
  public:
    virtual ~OutputDevice() = default;
    virtual std::string name() const = 0;
    virtual uint16_t technology() const { return MOD_MIDIPORT; }
    // Called for the first handle opened on the device and after the last one closed.
    virtual bool open(std::string& message) = 0;
    virtual void close() = 0;
    // One complete short message (1..3 bytes). Called from any thread (the manager's timer
    // among them): the device serialises its own sends and blocks on no client. False when
    // the device cannot take it now (its queue is full); nothing was sent then.
    virtual bool send_short(const uint8_t* bytes, size_t count) = 0;
    // A long message, from any thread like send_short.
    virtual LongSend send_long(OutputHandle& handle, MIDIHDR* header) = 0;
    // Silences the device and hands back every long message it still keeps. Not for the
    // timer thread: it may wait for the device's own thread.
    virtual void reset();
};

// Where an input device delivers what arrives: complete short messages and pieces of system
// exclusive, on the backend's own (non-real-time) thread.
class InputSink {
  public:
    virtual ~InputSink() = default;
    virtual void short_message(const uint8_t* bytes, size_t count) = 0;
    virtual void long_message(const uint8_t* bytes, size_t count) = 0;
};

class InputDevice {
  public:
    virtual ~InputDevice() = default;
    virtual std::string name() const = 0;
    virtual bool open(InputSink* sink, std::string& message) = 0;
    virtual void close() = 0;
};

using OutputList = std::vector<std::shared_ptr<OutputDevice>>;
using InputList = std::vector<std::shared_ptr<InputDevice>>;

// Backends add their devices to the lists; a missing system leaves a message and adds none.
void add_synth_devices(OutputList& outputs);
void add_alsa_devices(OutputList& outputs, InputList& inputs);
void add_jack_devices(OutputList& outputs, InputList& inputs);
void add_virtual_devices(OutputList& outputs, InputList& inputs);

// Settings of "Virella.MMSystem" (see mm_virtual.h).
bool setting_on(const char* key, bool def);
std::string setting_string(const char* key, const char* def);

void message_box(const std::string& caption, const std::string& text);

class OutputHandle {
  public:
    OutputHandle(std::shared_ptr<OutputDevice> device, MIDICALLBACK callback, uintptr_t instance)
        : device_(std::move(device)), callback_(callback), instance_(instance) {}
    OutputDevice& device() { return *device_; }
    // The device has finished with a long message: flags updated, MOM_DONE sent.
    void long_done(MIDIHDR* header);
    void notify(uint32_t msg, uintptr_t param1);
    std::atomic<int> pending_long{0}; // long messages the device still keeps
    size_t index = 0;                 // in the output list

  private:
    std::shared_ptr<OutputDevice> device_;
    MIDICALLBACK callback_;
    uintptr_t instance_;
};

} // namespace mmsystem
