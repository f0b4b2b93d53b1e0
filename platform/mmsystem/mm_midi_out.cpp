// midiOut*: output handles on the devices of the registry.
#include "mm_handles.h"
#include "mmsystem/mm_virtual.h"

#include <layouts/midi_length.h>

#include <cstring>

// Tracks each client handle from midiOutOpen to midiOutClose and passes its messages to the device
// it was opened on. Handles on one device share it: the first open starts it, later ones raise its
// count in the registry, and the last close stops it. Calls that take a handle look it up with
// checked() first. A long message must be prepared, then sent; it belongs to the device until
// long_done marks it done and notifies the client, and until then the handle refuses to close.
struct MidiOutHandle : mmsystem::OutputHandle {
    using OutputHandle::OutputHandle;
};

namespace mmsystem {

// The downcast relies on midiOutOpen creating the object as a MidiOutHandle. A handle opened
// without a callback gets no notifications.
void OutputHandle::notify(uint32_t msg, uintptr_t param1) {
    if (callback_) callback_(static_cast<MidiOutHandle*>(this), msg, instance_, param1, 0);
}

// The flags and the count change before the client hears of it, so its callback finds the header
// out of the queue and can send it again at once.
void OutputHandle::long_done(MIDIHDR* header) {
    header->flags = (header->flags & ~uint32_t(MHDR_INQUEUE)) | MHDR_DONE;
    pending_long.fetch_sub(1);
    notify(MOM_DONE, reinterpret_cast<uintptr_t>(header));
}

} // namespace mmsystem

namespace {

using namespace mmsystem;

constexpr uint8_t all_notes_off = 123;

MidiOutHandle* checked(HMIDIOUT handle) {
    return live_handle(handle) ? handle : nullptr;
}

} // namespace

extern "C" {

uint32_t midiOutGetNumDevs(void) {
    // This comes before the lock because ensure_devices takes the same non-recursive mutex. With
    // nothing open it rebuilds the lists, so the count and the ids may change between calls.
    ensure_devices(true);
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return uint32_t(r.outputs.size());
}

MMRESULT midiOutGetDevCaps(uint32_t device, MIDIOUTCAPS* caps, uint32_t size) {
    if (!caps || size < sizeof(MIDIOUTCAPS)) return MMSYSERR_INVALPARAM;
    const std::shared_ptr<OutputDevice> d = output_device(device);
    if (!d) return device == MIDI_MAPPER ? MMSYSERR_NODRIVER : MMSYSERR_BADDEVICEID;
    std::memset(caps, 0, sizeof *caps);
    const std::string name = device == MIDI_MAPPER ? std::string("MIDI Mapper") : d->name();
    std::strncpy(caps->name, name.c_str(), MAXPNAMELEN - 1);
    caps->technology = device == MIDI_MAPPER ? uint16_t(MOD_MAPPER) : d->technology();
    caps->channel_mask = 0xFFFF;
    caps->driver_version = 0x0100;
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutOpen(HMIDIOUT* handle, uint32_t device, uintptr_t callback, uintptr_t instance,
                     uint32_t flags) {
    if (!handle) return MMSYSERR_INVALPARAM;
    *handle = nullptr;
    MIDICALLBACK function = nullptr;
    if (const MMRESULT bad = callback_of(callback, flags, &function)) return bad;
    size_t index = 0;
    const std::shared_ptr<OutputDevice> d = output_device(device, &index);
    if (!d) {
        if (device == MIDI_MAPPER)
            message_box("MMSYSTEM", "The MIDI Mapper's device \"" +
                                        setting_string("Mapper", synth_name) + "\" is not there.");
        return device == MIDI_MAPPER ? MMSYSERR_NODRIVER : MMSYSERR_BADDEVICEID;
    }
    // Held to the end of the function, this makes the zero test, the device's open and the count
    // one step against other openers and closers. That is what lets r.mutex be dropped around
    // d->open without two openers both starting the device.
    std::lock_guard open_lock(open_mutex());
    Registry& r = registry();
    {
        std::unique_lock lock(r.mutex);
        const bool first =
            index < r.output_opens.size() && r.output_opens[index] == 0 && r.outputs[index] == d;
        lock.unlock();
        if (first) {
            std::string message;
            if (!d->open(message)) {
                message_box("MMSYSTEM", message);
                return MMSYSERR_NODRIVER;
            }
        }
        lock.lock();
        // The count belongs to a list position, so it is raised only while that position still
        // holds d; midiOutClose makes the same comparison before lowering it.
        if (index < r.output_opens.size() && r.outputs[index] == d) ++r.output_opens[index];
        ++r.open_handles;
    }
    auto* h = new MidiOutHandle(d, function, instance);
    h->index = index;
    add_live_handle(h);
    *handle = h;
    // By now the handle is live and stored in the caller's variable, so the callback can already
    // use it.
    h->notify(MOM_OPEN, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutClose(HMIDIOUT handle) {
    MidiOutHandle* h = checked(handle);
    if (!h) return MMSYSERR_INVALHANDLE;
    // A header the device has kept leads to a later long_done on this handle, which must therefore
    // outlive it.
    if (h->pending_long.load() > 0) return MIDIERR_STILLPLAYING;
    std::lock_guard open_lock(open_mutex());
    // Taken off the live list first, so that later calls with this handle fail in checked() while
    // it is being torn down.
    remove_live_handle(h);
    Registry& r = registry();
    bool last = false;
    {
        // With two handles on a device, the first close takes the count from 2 to 1 and leaves it
        // running; the second reaches 0 and sets last. The device is closed after this lock is
        // released.
        std::lock_guard lock(r.mutex);
        const size_t i = h->index;
        if (i < r.output_opens.size() && r.outputs[i].get() == &h->device())
            last = --r.output_opens[i] == 0;
        --r.open_handles;
    }
    if (last) h->device().close();
    h->notify(MOM_CLOSE, 0);
    delete h;
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutShortMsg(HMIDIOUT handle, uint32_t message) {
    MidiOutHandle* h = checked(handle);
    if (!h) return MMSYSERR_INVALHANDLE;
    // The status is in the low byte: 0x007F3C90 unpacks to 90 3C 7F. A first byte below 0x80 is
    // data without a status, so running status is refused.
    const uint8_t bytes[3] = {uint8_t(message), uint8_t(message >> 8), uint8_t(message >> 16)};
    const size_t length = size_t(midi_message_length(bytes[0]));
    if (bytes[0] < 0x80 || length == 0) return MMSYSERR_INVALPARAM;
    if (!h->device().send_short(bytes, length)) return MIDIERR_NOTREADY;
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutPrepareHeader(HMIDIOUT handle, MIDIHDR* header, uint32_t size) {
    if (!checked(handle)) return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(MIDIHDR) || !header->data) return MMSYSERR_INVALPARAM;
    header->flags |= MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutUnprepareHeader(HMIDIOUT handle, MIDIHDR* header, uint32_t size) {
    if (!checked(handle)) return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(MIDIHDR)) return MMSYSERR_INVALPARAM;
    if (header->flags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
    header->flags &= ~uint32_t(MHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutLongMsg(HMIDIOUT handle, MIDIHDR* header, uint32_t size) {
    MidiOutHandle* h = checked(handle);
    if (!h) return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(MIDIHDR)) return MMSYSERR_INVALPARAM;
    if (!(header->flags & MHDR_PREPARED)) return MIDIERR_UNPREPARED;
    if (header->flags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
    // The flag and the count are set before the send because the device's thread may finish the
    // message, and call long_done, before send_long returns. When the queue is full both are
    // undone and no MOM_DONE follows.
    header->flags = (header->flags & ~uint32_t(MHDR_DONE)) | MHDR_INQUEUE;
    h->pending_long.fetch_add(1);
    switch (h->device().send_long(*h, header)) {
    case LongSend::done:
        h->long_done(header);
        break;
    case LongSend::kept:
        break;
    case LongSend::full:
        header->flags &= ~uint32_t(MHDR_INQUEUE);
        h->pending_long.fetch_sub(1);
        return MIDIERR_NOTREADY;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutReset(HMIDIOUT handle) {
    MidiOutHandle* h = checked(handle);
    if (!h) return MMSYSERR_INVALHANDLE;
    for (uint8_t channel = 0; channel < 16; ++channel) {
        // Channel 9, for example, gets B9 7B 00.
        const uint8_t off[3] = {uint8_t(0xB0 | channel), all_notes_off, 0};
        // A full queue is emptied by the device's reset, which waits for it; then it takes it.
        if (!h->device().send_short(off, 3)) {
            h->device().reset();
            h->device().send_short(off, 3);
        }
    }
    h->device().reset();
    return MMSYSERR_NOERROR;
}

} // extern "C"
