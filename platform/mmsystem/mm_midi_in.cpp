// midiIn*: input handles. A handle is its device's sink: complete short messages become
// MIM_DATA, system exclusive fills the queued buffers (MIM_LONGDATA when one is full or the
// exclusive ends). Callbacks run on the backend's delivery thread, never under a lock.
#include "mm_handles.h"

#include "platform/clock.h"

#include <layouts/midi_length.h>

#include <cstring>
#include <deque>
#include <utility>

struct MidiInHandle : mmsystem::InputSink {
    std::shared_ptr<mmsystem::InputDevice> device;
    size_t index = 0;
    MIDICALLBACK callback = nullptr;
    uintptr_t instance = 0;

    std::mutex mutex;
    std::deque<MIDIHDR*> queue;
    MIDIHDR* filling = nullptr; // the buffer an exclusive is being recorded into
    bool started = false;
    uint32_t start_ms = 0;

    void notify(uint32_t msg, uintptr_t param1, uintptr_t param2 = 0) {
        if (callback) callback(this, msg, instance, param1, param2);
    }
    void hand_back(MIDIHDR* header, uint32_t time, uint32_t msg = MIM_LONGDATA) {
        header->flags = (header->flags & ~uint32_t(MHDR_INQUEUE)) | MHDR_DONE;
        notify(msg, reinterpret_cast<uintptr_t>(header), time);
    }

    // A status byte other than real time ends an exclusive being recorded: its buffer goes back
    // cut short, before the message, so that the bytes reach the client in the order they came.
    void short_message(const uint8_t* bytes, size_t count) override {
        uint32_t packed = 0;
        for (size_t i = 0; i < count && i < 3; ++i) packed |= uint32_t(bytes[i]) << (8 * i);
        if (count > 0 && bytes[0] < 0xF8) end_exclusive();
        uint32_t time;
        {
            std::lock_guard lock(mutex);
            if (!started) return;
            time = platform::ms_counter() - start_ms;
        }
        const bool complete = count > 0 && size_t(midi_message_length(bytes[0])) == count;
        notify(complete ? MIM_DATA : MIM_ERROR, packed, time);
    }

    void long_message(const uint8_t* bytes, size_t count) override {
        for (size_t i = 0; i < count; ++i) {
            // A new exclusive ends one that never saw its 0xF7; its buffer goes back first, so
            // that the client can queue it again for what follows.
            if (bytes[i] == 0xF0) end_exclusive();
            MIDIHDR* full = nullptr;
            uint32_t time = 0;
            {
                std::lock_guard lock(mutex);
                if (!started) return;
                if (!filling) {
                    if (queue.empty()) continue; // no buffer: the byte is lost
                    filling = queue.front();
                    queue.pop_front();
                    filling->bytes_recorded = 0;
                }
                filling->data[filling->bytes_recorded++] = bytes[i];
                if (bytes[i] == 0xF7 || filling->bytes_recorded >= filling->buffer_length) {
                    full = filling;
                    filling = nullptr;
                    time = platform::ms_counter() - start_ms;
                }
            }
            if (full) hand_back(full, time);
        }
    }

    // Hands back the buffer of an exclusive being recorded, cut short.
    void end_exclusive() {
        MIDIHDR* cut = nullptr;
        uint32_t time = 0;
        {
            std::lock_guard lock(mutex);
            if (!filling || filling->bytes_recorded == 0) return;
            cut = std::exchange(filling, nullptr);
            time = platform::ms_counter() - start_ms;
        }
        hand_back(cut, time, MIM_LONGERROR);
    }
};

namespace {

using namespace mmsystem;

MidiInHandle* checked(HMIDIIN handle) {
    return live_handle(handle) ? handle : nullptr;
}

// Whether index still names device d in the lists; r.mutex held.
bool listed_input(const Registry& r, size_t index, const std::shared_ptr<InputDevice>& d) {
    return index < r.input_opens.size() && index < r.inputs.size() && r.inputs[index] == d;
}

} // namespace

extern "C" {

uint32_t midiInGetNumDevs(void) {
    ensure_devices(true);
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return uint32_t(r.inputs.size());
}

MMRESULT midiInGetDevCaps(uint32_t device, MIDIINCAPS* caps, uint32_t size) {
    if (!caps || size < sizeof(MIDIINCAPS)) return MMSYSERR_INVALPARAM;
    const std::shared_ptr<InputDevice> d = input_device(device);
    if (!d) return MMSYSERR_BADDEVICEID;
    std::memset(caps, 0, sizeof *caps);
    std::strncpy(caps->name, d->name().c_str(), MAXPNAMELEN - 1);
    caps->driver_version = 0x0100;
    return MMSYSERR_NOERROR;
}

MMRESULT midiInOpen(HMIDIIN* handle, uint32_t device, uintptr_t callback, uintptr_t instance,
                    uint32_t flags) {
    if (!handle) return MMSYSERR_INVALPARAM;
    *handle = nullptr;
    MIDICALLBACK function = nullptr;
    if (const MMRESULT bad = callback_of(callback, flags, &function)) return bad;
    size_t index = 0;
    const std::shared_ptr<InputDevice> d = input_device(device, &index);
    if (!d) return MMSYSERR_BADDEVICEID;
    std::lock_guard open_lock(open_mutex());
    Registry& r = registry();
    {
        // The lists may have been read anew since the device was looked up: the id then names
        // another device or none.
        std::lock_guard lock(r.mutex);
        if (!listed_input(r, index, d)) return MMSYSERR_BADDEVICEID;
        if (r.input_opens[index] != 0) return MMSYSERR_ALLOCATED;
    }
    auto* h = new MidiInHandle;
    h->device = d;
    h->index = index;
    h->callback = function;
    h->instance = instance;
    std::string message;
    if (!d->open(h, message)) {
        delete h;
        message_box("MMSYSTEM", message);
        return MMSYSERR_NODRIVER;
    }
    {
        std::lock_guard lock(r.mutex);
        if (listed_input(r, index, d)) r.input_opens[index] = 1;
        ++r.open_handles;
    }
    add_live_handle(h);
    *handle = h;
    h->notify(MIM_OPEN, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT midiInClose(HMIDIIN handle) {
    MidiInHandle* h = checked(handle);
    if (!h) return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard lock(h->mutex);
        if (!h->queue.empty() || h->filling) return MIDIERR_STILLPLAYING;
    }
    std::lock_guard open_lock(open_mutex());
    remove_live_handle(h);
    h->device->close(); // no delivery after this returns
    Registry& r = registry();
    {
        std::lock_guard lock(r.mutex);
        if (listed_input(r, h->index, h->device)) r.input_opens[h->index] = 0;
        --r.open_handles;
    }
    h->notify(MIM_CLOSE, 0);
    delete h;
    return MMSYSERR_NOERROR;
}

MMRESULT midiInPrepareHeader(HMIDIIN handle, MIDIHDR* header, uint32_t size) {
    if (!checked(handle)) return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(MIDIHDR) || !header->data) return MMSYSERR_INVALPARAM;
    header->flags |= MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT midiInUnprepareHeader(HMIDIIN handle, MIDIHDR* header, uint32_t size) {
    if (!checked(handle)) return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(MIDIHDR)) return MMSYSERR_INVALPARAM;
    if (header->flags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
    header->flags &= ~uint32_t(MHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

MMRESULT midiInAddBuffer(HMIDIIN handle, MIDIHDR* header, uint32_t size) {
    MidiInHandle* h = checked(handle);
    if (!h) return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(MIDIHDR) || header->buffer_length == 0) return MMSYSERR_INVALPARAM;
    if (!(header->flags & MHDR_PREPARED)) return MIDIERR_UNPREPARED;
    if (header->flags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
    header->flags = (header->flags & ~uint32_t(MHDR_DONE)) | MHDR_INQUEUE;
    std::lock_guard lock(h->mutex);
    h->queue.push_back(header);
    return MMSYSERR_NOERROR;
}

MMRESULT midiInStart(HMIDIIN handle) {
    MidiInHandle* h = checked(handle);
    if (!h) return MMSYSERR_INVALHANDLE;
    std::lock_guard lock(h->mutex);
    if (!h->started) h->start_ms = platform::ms_counter();
    h->started = true;
    return MMSYSERR_NOERROR;
}

MMRESULT midiInStop(HMIDIIN handle) {
    MidiInHandle* h = checked(handle);
    if (!h) return MMSYSERR_INVALHANDLE;
    std::lock_guard lock(h->mutex);
    h->started = false;
    return MMSYSERR_NOERROR;
}

MMRESULT midiInReset(HMIDIIN handle) {
    MidiInHandle* h = checked(handle);
    if (!h) return MMSYSERR_INVALHANDLE;
    std::deque<MIDIHDR*> back;
    uint32_t time;
    {
        std::lock_guard lock(h->mutex);
        h->started = false;
        if (h->filling) back.push_back(h->filling);
        h->filling = nullptr;
        for (MIDIHDR* q : h->queue) {
            q->bytes_recorded = 0;
            back.push_back(q);
        }
        h->queue.clear();
        time = platform::ms_counter() - h->start_ms;
    }
    for (MIDIHDR* header : back) h->hand_back(header, time);
    return MMSYSERR_NOERROR;
}

} // extern "C"
