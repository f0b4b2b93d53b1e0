// PXMPC's tables: the opened output devices (then the MIDI Mapper) and input devices, each
// with its message assembly or input buffers, shared by the entry points and the callbacks.
#pragma once
#include "drivers/portdriver.h"
#include "layouts/midi_assembler.h"
#include "mmsystem/mmsystem.h"

#include <atomic>
#include <cstdint>

namespace pxmpc {

constexpr int max_devices = 16;
constexpr int max_outputs = max_devices + 1; // the devices, then the mapper
constexpr uint32_t long_buffer_bytes = 512;
constexpr int input_buffers = 3;
constexpr const char* caption = "MPLX_MPC";

struct OutPort {
    HMIDIOUT handle = nullptr;
    uint32_t device = 0; // MIDI_MAPPER for the mapper
    bool midi_port = false;
    // The manager's bytes become short messages and exclusive bytes here.
    layouts::MidiAssembler assembler;
    // The long-message buffer, busy while the device plays it.
    MIDIHDR* header = nullptr;
    std::atomic<uint32_t> long_count{0};
    std::atomic<bool> busy{false};
    // The moment the buffer's first byte arrived: the whole message stands for it, however
    // much later its last byte comes.
    uint64_t long_moment = 0;
};

struct InPort {
    HMIDIIN handle = nullptr;
    uint32_t device = 0;
    std::atomic<int16_t> manager_port{-1};
    bool active = false;
    bool included = false; // the exclusion key's value
    MIDIHDR* headers[input_buffers] = {};
};

struct Driver {
    std::atomic<int16_t> state{0};
    OutPort outputs[max_outputs];
    int output_count = 0;
    InPort inputs[max_devices];
    int input_count = 0;
    std::atomic<MidiInCallback> callback{nullptr};
    std::atomic<bool> removing{false};
};

Driver& driver();

// The multimedia library's callbacks.
void output_callback(void* handle, uint32_t msg, uintptr_t instance, uintptr_t p1, uintptr_t p2);
void input_callback(void* handle, uint32_t msg, uintptr_t instance, uintptr_t p1, uintptr_t p2);

int16_t send_port_byte(int16_t byte, int16_t port);
int16_t true_port_name(char* buffer, int16_t size, int16_t port, int16_t input);

// Frees the buffers of every port; the devices must be closed or reset first.
void free_buffers();
// Allocates and prepares the buffers; false (after its message) when set-up must end.
bool set_up_buffers();

} // namespace pxmpc
