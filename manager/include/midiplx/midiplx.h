/* MIDIPLX, the MIDI interface manager: the exported API of libmidiplx.so. Every export of the
 * manager by its name with C linkage, and the few calls a program on this system needs beside
 * them: shared blocks for rings and the tempo buffer, the notice queue of its windows, and
 * the presenter of the manager's start-up.
 *
 * Rings and the tempo buffer handed to OPENMIDI and SETMIDITEMPOMAP must come from
 * ALLOCMIDIRING or ALLOCMIDIBLOCK: the manager service maps them, so STOREMIDIOUT and a client
 * that writes its output ring or reads its input ring directly cost no round trip. */
#pragma once
#include "midiplx/types.h"

#ifdef __cplusplus
extern "C" {
#endif

int16_t OPENMIDI(uint16_t instance, uint16_t window, int16_t flags, RINGBUF* in_ring,
                 RINGBUF* out_ring);
void CLOSEMIDI(int16_t handle);
void SETSETUPMIDI(uint16_t window);
int16_t INBUFFERSTATUS(int16_t handle);
void STOREINBYTES(int16_t byte, int16_t port);
void SENDMIDIBYTE(int16_t byte, int16_t port);
int16_t SENDMIDIMESSAGE(int16_t length, const uint8_t* bytes, int16_t port);
void SETMIDITHRU(int16_t on);
int32_t INFOMIDI(int16_t selector);
int16_t GETMIDIPORTNAME(char* buffer, int16_t port, int16_t input);
void MYTICKCALLBACK(void);
int16_t SETMIDITEMPOMAP(int16_t handle, RINGBUF* buffer);
int16_t STARTMIDICLOCK(int16_t from_zero);
int16_t STOPMIDICLOCK(void);
int16_t SETMIDIBPM(int16_t bpm);
int16_t SETMIDIBEATS(int16_t beats);
int16_t STOREMIDIOUT(int16_t handle, const uint8_t* message, int16_t port);
int16_t OUTBUFFERSTATUS(int16_t handle);
int16_t GETMIDIMESSAGEINLENGTH(int16_t handle);
int16_t GETMIDIMESSAGEIN(int16_t handle, uint8_t* buffer, int16_t size);
uint32_t SETMIDIMSECPOSITION(uint32_t ms);
uint32_t SETMIDITICKPOSITION(uint32_t ticks);
void SETFLAGSMIDI(int16_t selector, uint16_t value);
void SETMTCOFFSETMIDI(int16_t hours, int16_t minutes, int16_t seconds, int16_t frames);
void CLOCKACKMIDI(int16_t handle);
int16_t FASTFORWARDMIDI(void);
int16_t NORMFORWARDMIDI(void);
void SETMIDIINFILTERS(int16_t port, uint16_t bits);
void SETMIDIINCHANNEL(int16_t port, int16_t channel);
int16_t GETMIDIINFILTERS(int16_t port);
int16_t GETMIDIINCHANNEL(int16_t port);
int16_t ACTIVATEMIDIINPUT(int16_t port, int16_t on);
int16_t ISMIDIINPUTACTIVE(int16_t port);
int16_t SETMIDIINTHRU(int16_t in_port, int16_t out_port);
int16_t GETMIDIINTHRU(int16_t in_port);
int16_t STORESETUPFILE(void);
int16_t REWINDMIDI(void);
int16_t CRDLGFUNC(uint16_t dialog, uint16_t message, uint16_t wparam, int64_t lparam);
int16_t LOADKEYMAPFILE(void);
int16_t LOADPROGMAPFILE(void);
int16_t GETKEYMAP(int16_t port, int16_t channel);
void SETKEYMAP(int16_t port, int16_t channel, int16_t map);
int16_t GETPROGMAP(int16_t port, int16_t channel);
void SETPROGMAP(int16_t port, int16_t channel, int16_t map);
void GETKEYMAPDATA(int16_t map, int16_t key, uint8_t* entry3);
void SETKEYMAPDATA(int16_t map, int16_t key, const uint8_t* entry3);
int16_t GETPROGMAPDATA(int16_t map, int16_t program);
void SETPROGMAPDATA(int16_t map, int16_t program, int16_t new_program);
void MYMMTIMERENTRY(uint32_t timer_id, uint32_t message, uintptr_t user, uintptr_t dw1,
                    uintptr_t dw2);
int16_t MIDIINSTALLTIMER(int16_t period, uint16_t dialog);
void MIDIREMOVETIMER(void);

/* Shared blocks. ALLOCMIDIRING returns a ring of size data bytes, empty; null on failure. */
RINGBUF* ALLOCMIDIRING(uint16_t size);
void* ALLOCMIDIBLOCK(uint32_t bytes);
void FREEMIDIBLOCK(void* block);

/* A notice the manager posted or sent to one of this program's windows. */
typedef struct MIDINOTICE {
    uint16_t window;
    uint16_t msg;
    uint16_t wparam;
    int64_t lparam;
    uint64_t time_ns; /* CLOCK_MONOTONIC when the manager posted it */
} MIDINOTICE;

/* Answers the notices the manager sends and waits for (PXM_CLOCKSTART, PXM_RELEASETEMPOMAP).
 * Runs on the thread that waits in a manager call or that calls GETMIDINOTICE. Without one a
 * window answers 0 at once. */
typedef int32_t (*MIDIWNDPROC)(void* context, uint16_t window, uint16_t msg, uint16_t wparam,
                               int64_t lparam);
void SETMIDIWINDOWPROC(uint16_t window, MIDIWNDPROC proc, void* context);

/* A descriptor that is readable while notices wait (for poll or a QSocketNotifier); -1 before
 * the first call that reaches the manager. */
int MIDINOTICEFD(void);
/* Takes the next posted notice, answering sent ones meanwhile. timeout_ms: 0 do not wait,
 * < 0 wait for ever. Returns 1 with a notice, 0 when none came, -1 when the manager is gone. */
int GETMIDINOTICE(MIDINOTICE* notice, int timeout_ms);

/* The notice (window 0) that tells a program its manager has gone: the service died, or it
 * did not answer a call in time. From then on every call answers its failure value (0, or -1
 * where the export reports errors so) until OPENMIDI or SETSETUPMIDI starts a manager again. */
#define MIDI_MANAGER_GONE 0xFFFF

/* Why the last attempt to reach the manager failed (which directory, which program, why), or
 * "" when it did not fail. The text stays valid until the next call of this thread. */
const char* MIDIMANAGERERROR(void);

/* How the manager's start-up shows its dialog "HELLODIAL", its questions and error boxes in
 * this program. The default writes to standard error and answers questions with their default. */
typedef struct MIDIPRESENTER {
    void* context;
    void (*create_dialog)(void* context, uint16_t owner);
    void (*close_dialog)(void* context);
    void (*set_item_text)(void* context, int id, const char* text);
    int (*ask)(void* context, const char* text, const char* caption, unsigned flags);
    void (*message_box)(void* context, const char* text, const char* caption, unsigned flags);
} MIDIPRESENTER;
void SETMIDIPRESENTER(const MIDIPRESENTER* presenter);

#ifdef __cplusplus
}
#endif
