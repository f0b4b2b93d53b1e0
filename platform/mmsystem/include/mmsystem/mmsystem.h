// The multimedia library: the timer functions and the MIDI device functions, with C linkage and
// exported under exactly these names so that a program can also bind them by name (dlsym) from
// mmsystem.so. Timers run on platform::PeriodicTimer, so they follow the test clock too.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t MMRESULT;

enum {
    MMSYSERR_NOERROR = 0,
    MMSYSERR_ERROR = 1,
    MMSYSERR_BADDEVICEID = 2,
    MMSYSERR_ALLOCATED = 4,
    MMSYSERR_INVALHANDLE = 5,
    MMSYSERR_NODRIVER = 6,
    MMSYSERR_NOMEM = 7,
    MMSYSERR_INVALFLAG = 10,
    MMSYSERR_INVALPARAM = 11,
    TIMERR_NOERROR = 0,
    TIMERR_NOCANDO = 97,
};

// ---- Timer ----------------------------------------------------------------------------------

enum { TIME_ONESHOT = 0, TIME_PERIODIC = 1 };

typedef struct TIMECAPS {
    uint32_t period_min; // milliseconds
    uint32_t period_max;
} TIMECAPS;

// Called on the timer thread (under the test clock: on the thread stepping it) with the event's
// id, message 0, the user value given to timeSetEvent, and 0, 0.
typedef void (*TIMECALLBACK)(uint32_t id, uint32_t msg, uintptr_t user, uintptr_t dw1,
                             uintptr_t dw2);

MMRESULT timeGetDevCaps(TIMECAPS* caps, uint32_t size);
// Periods outside [period_min, period_max] give TIMERR_NOCANDO; an end without its begin too.
MMRESULT timeBeginPeriod(uint32_t period);
MMRESULT timeEndPeriod(uint32_t period);
// Starts an event due `delay` ms from now, then every `delay` ms for TIME_PERIODIC. Returns its
// id (non-zero), or 0 for a delay out of range, no callback, or no free event (16 at once).
// resolution is accepted and not used: every event runs at 1 ms resolution or better.
uint32_t timeSetEvent(uint32_t delay, uint32_t resolution, TIMECALLBACK callback, uintptr_t user,
                      uint32_t flags);
// Stops an event; after it returns the callback is not running and will not run again (when
// called from the event's own callback, it will not run again). TIMERR_NOCANDO for an unknown id.
MMRESULT timeKillEvent(uint32_t id);
// Not of the original interface: a periodic event whose callback knows that nothing is due
// before until_ns (platform::now_ns() time, UINT64_MAX: until told) sleeps through the periods
// before it; an earlier time (0: now) ends the sleep at once. Safe from the event's callback.
MMRESULT timeDeferEvent(uint32_t id, uint64_t until_ns);

// ---- MIDI devices ---------------------------------------------------------------------------
// Output devices: the built-in General MIDI synthesizer, every writable ALSA sequencer port,
// every JACK MIDI input port when a JACK server runs, and the virtual devices of mm_virtual.h.
// Input devices: every readable ALSA port and JACK MIDI output port, and the virtual inputs.
// Device ids count from 0 in that order; MIDI_MAPPER (-1) opens the device the mapper setting
// names (by default the built-in synthesizer). A backend that is missing (no ALSA sequencer, no
// JACK server, no sound font) contributes no devices and leaves a message (mm_virtual.h).

typedef struct MidiOutHandle* HMIDIOUT;
typedef struct MidiInHandle* HMIDIIN;

enum {
    MIDIERR_UNPREPARED = 64,
    MIDIERR_STILLPLAYING = 65,
    MIDIERR_NOTREADY = 67,
};
#define MIDI_MAPPER ((uint32_t)-1)
enum { MAXPNAMELEN = 32 };

// Device technologies.
enum { MOD_MIDIPORT = 1, MOD_SYNTH = 2, MOD_SQSYNTH = 3, MOD_FMSYNTH = 4, MOD_MAPPER = 5 };

// Open flags.
enum { CALLBACK_NULL = 0x00000, CALLBACK_FUNCTION = 0x30000 };

// Callback messages: (handle, message, instance, param1, param2).
enum {
    MIM_OPEN = 0x3C1,      // input opened
    MIM_CLOSE = 0x3C2,     // input closed
    MIM_DATA = 0x3C3,      // param1: packed short message, param2: ms since midiInStart
    MIM_LONGDATA = 0x3C4,  // param1: the MIDIHDR, filled; param2: time
    MIM_ERROR = 0x3C5,     // param1: a packed short message that was malformed
    MIM_LONGERROR = 0x3C6, // param1: the MIDIHDR of an exclusive cut short
    MOM_OPEN = 0x3C7,
    MOM_CLOSE = 0x3C8,
    MOM_DONE = 0x3C9, // param1: the MIDIHDR the device has finished with
};
typedef void (*MIDICALLBACK)(void* handle, uint32_t msg, uintptr_t instance, uintptr_t param1,
                             uintptr_t param2);

// Header flags.
enum { MHDR_DONE = 1, MHDR_PREPARED = 2, MHDR_INQUEUE = 4 };

// A long-message buffer. The caller owns data; the device uses it between midiOutLongMsg (or
// midiInAddBuffer) and the callback that hands the header back.
typedef struct MIDIHDR {
    uint8_t* data;
    uint32_t buffer_length;
    uint32_t bytes_recorded;
    uintptr_t user;
    uint32_t flags;
    struct MIDIHDR* next; // used by the device while queued
    uintptr_t reserved;
} MIDIHDR;

typedef struct MIDIOUTCAPS {
    uint16_t manufacturer;
    uint16_t product;
    uint32_t driver_version;
    char name[MAXPNAMELEN];
    uint16_t technology;
    uint16_t voices;
    uint16_t notes;
    uint16_t channel_mask;
    uint32_t support;
} MIDIOUTCAPS;

typedef struct MIDIINCAPS {
    uint16_t manufacturer;
    uint16_t product;
    uint32_t driver_version;
    char name[MAXPNAMELEN];
    uint32_t support;
} MIDIINCAPS;

uint32_t midiOutGetNumDevs(void);
MMRESULT midiOutGetDevCaps(uint32_t device, MIDIOUTCAPS* caps, uint32_t size);
MMRESULT midiOutOpen(HMIDIOUT* handle, uint32_t device, uintptr_t callback, uintptr_t instance,
                     uint32_t flags);
MMRESULT midiOutClose(HMIDIOUT handle);
MMRESULT midiOutShortMsg(HMIDIOUT handle, uint32_t message);
MMRESULT midiOutPrepareHeader(HMIDIOUT handle, MIDIHDR* header, uint32_t size);
MMRESULT midiOutUnprepareHeader(HMIDIOUT handle, MIDIHDR* header, uint32_t size);
MMRESULT midiOutLongMsg(HMIDIOUT handle, MIDIHDR* header, uint32_t size);
MMRESULT midiOutReset(HMIDIOUT handle);

uint32_t midiInGetNumDevs(void);
MMRESULT midiInGetDevCaps(uint32_t device, MIDIINCAPS* caps, uint32_t size);
MMRESULT midiInOpen(HMIDIIN* handle, uint32_t device, uintptr_t callback, uintptr_t instance,
                    uint32_t flags);
MMRESULT midiInClose(HMIDIIN handle);
MMRESULT midiInPrepareHeader(HMIDIIN handle, MIDIHDR* header, uint32_t size);
MMRESULT midiInUnprepareHeader(HMIDIIN handle, MIDIHDR* header, uint32_t size);
MMRESULT midiInAddBuffer(HMIDIIN handle, MIDIHDR* header, uint32_t size);
MMRESULT midiInStart(HMIDIIN handle);
MMRESULT midiInStop(HMIDIIN handle);
// Stops input and hands every queued buffer back (MIM_LONGDATA, as recorded so far).
MMRESULT midiInReset(HMIDIIN handle);

#ifdef __cplusplus
}
#endif
