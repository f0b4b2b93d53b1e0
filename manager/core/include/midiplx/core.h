// The manager's core: one locked facade, midiplx::Manager, with one member function per export
// of the manager's API, and the Host interface through which it reaches its clients' windows
// and the program that hosts it. Every public call takes the machine's interrupt lock, so client
// calls, the timer interrupt and the drivers' receive callbacks are serialised.
#pragma once
#include "midiplx/types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace midiplx {

// Message-box flags (the classic values, so that a host can map them one to one).
enum MessageBoxFlags : unsigned {
    mb_ok = 0x0000,
    mb_okcancel = 0x0001,
    mb_icon_error = 0x0010,
    mb_icon_question = 0x0020,
    mb_icon_warning = 0x0030,
    mb_icon_information = 0x0040,
    mb_system_modal = 0x1000,
};
// Buttons ask() returns.
enum DialogButton : int { id_ok = 1, id_cancel = 2 };

// Control identifiers of the start-up dialog "HELLODIAL".
enum HelloDialItem : int {
    hello_logo = 300,
    hello_title = 3,
    hello_stage = 200,  // "Setting Up ...", "Setting up Ports", "Loading:", "Installing:"
    hello_detail = 100, // driver file name, "Setup Information", timer kind
    hello_version = 420,
};

// Start-up's dialog, questions and error boxes. Called with the interrupt lock released.
class Presenter {
  public:
    virtual ~Presenter() = default;
    // Creates the modeless dialog "HELLODIAL" owned by window (0: none) and shows it.
    virtual void create_dialog(uint16_t owner) = 0;
    virtual void close_dialog() = 0;
    virtual void set_item_text(int id, const std::string& text) = 0;
    // Disables or enables the owner window while the dialog is up (a no-op where not meaningful).
    virtual void enable_owner(uint16_t /*owner*/, bool /*enable*/) {}
    // An OK/Cancel question; flags add the icon. Returns id_ok or id_cancel.
    virtual int ask(const std::string& text, const std::string& caption, unsigned flags) = 0;
    virtual void message_box(const std::string& text, const std::string& caption,
                             unsigned flags) = 0;
};

// Writes start-up lines and errors to standard error; questions take their default (OK).
std::unique_ptr<Presenter> make_console_presenter();

// Supplied by the program that hosts the core (the service, a test, a benchmark).
class Host {
  public:
    virtual ~Host() = default;
    // Queues a notice for a window. Never blocks: called at interrupt time.
    virtual void post_message(uint16_t window, uint16_t msg, uint16_t wparam, int64_t lparam) = 0;
    // Like post_message, but false when the notice could not be queued (a host whose queue for
    // that window is full says so), so that a notice the manager waits to be answered is not
    // counted as delivered.
    virtual bool try_post_message(uint16_t window, uint16_t msg, uint16_t wparam, int64_t lparam) {
        post_message(window, msg, wparam, lparam);
        return true;
    }
    // Delivers a notice and waits for the window's answer (may block; the host bounds the wait).
    virtual int32_t send_message(uint16_t window, uint16_t msg, uint16_t wparam,
                                 int64_t lparam) = 0;
    // Lets other work run while STARTMIDICLOCK waits for the start delay.
    virtual void yield() = 0;
    virtual Presenter& presenter() = 0;
    // The value a window receives in place of a tempo buffer's address (PXM_TEMPOMAPOWNER,
    // PXM_RELEASETEMPOMAP, INFOMIDI of MS_TEMPOMAP). In-process: the address itself.
    virtual int64_t buffer_token(const RINGBUF* buffer) {
        return static_cast<int64_t>(reinterpret_cast<intptr_t>(buffer));
    }
};

// Block sizes for rings handed over by address: 0 means "the block is as large as the ring's
// size field said when it was handed over" (an in-process client). A host that maps client
// memory passes the size of the mapping, so that the core never touches bytes outside it.
struct RingBlock {
    RINGBUF* ring = nullptr;
    size_t block_bytes = 0;
};

// PXM_STATUS code posted to the setup window when a client's input ring had no room for a
// received message, which is dropped for that client (lParam: the client's handle). Posted once
// until a record fits in that ring again.
enum : uint16_t { PXST_INPUTOVERRUN = 6 };

class ManagerState;

class Manager {
  public:
    explicit Manager(Host& host);
    // Shuts down like WEP(0).
    ~Manager();
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    // Frame, clients and settings.
    int16_t OPENMIDI(uint16_t instance, uint16_t window, int16_t flags, RINGBUF* in_ring,
                     RINGBUF* out_ring);
    int16_t OPENMIDI(uint16_t instance, uint16_t window, int16_t flags, RingBlock in_ring,
                     RingBlock out_ring);
    void CLOSEMIDI(int16_t handle);
    void SETSETUPMIDI(uint16_t window);
    int32_t INFOMIDI(int16_t selector);
    void SETFLAGSMIDI(int16_t selector, uint16_t value);
    // buffer: at least 15 bytes.
    int16_t GETMIDIPORTNAME(char* buffer, int16_t port, int16_t input);
    int16_t STORESETUPFILE();
    // The start-up dialog's procedure: WM_INITDIALOG (0x0110) writes the version into control
    // 420 and returns 1; WM_CLOSE (0x0010) closes it, returns 1; WM_DESTROY (0x0002) returns 1.
    int16_t CRDLGFUNC(uint16_t dialog, uint16_t message, uint16_t wparam, int64_t lparam);
    void WEP(int16_t exit_type);

    // Input: received bytes are assembled per port into every client's input ring and the
    // thru ring; real-time and synchronisation bytes from the sync port drive the clock.
    int16_t INBUFFERSTATUS(int16_t handle);
    void STOREINBYTES(int16_t byte, int16_t port);
    void SETMIDITHRU(int16_t on);
    int16_t GETMIDIMESSAGEINLENGTH(int16_t handle);
    int16_t GETMIDIMESSAGEIN(int16_t handle, uint8_t* buffer, int16_t size);
    void SETMIDIINFILTERS(int16_t port, uint16_t bits);
    void SETMIDIINCHANNEL(int16_t port, int16_t channel);
    int16_t GETMIDIINFILTERS(int16_t port);
    int16_t GETMIDIINCHANNEL(int16_t port);
    int16_t ACTIVATEMIDIINPUT(int16_t port, int16_t on);
    int16_t ISMIDIINPUTACTIVE(int16_t port);
    int16_t SETMIDIINTHRU(int16_t in_port, int16_t out_port);
    int16_t GETMIDIINTHRU(int16_t in_port);

    // Output.
    void SENDMIDIBYTE(int16_t byte, int16_t port);
    int16_t SENDMIDIMESSAGE(int16_t length, const uint8_t* bytes, int16_t port);
    // message: status, time (4 bytes, timed clients), data; or data bytes below 0x80; or 0xFC.
    // length bounds what is read of message (the caller's buffer size).
    int16_t STOREMIDIOUT(int16_t handle, const uint8_t* message, int16_t port,
                         size_t length = SIZE_MAX);
    int16_t OUTBUFFERSTATUS(int16_t handle);

    // Timer, clock, tempo.
    void MYTICKCALLBACK();
    int16_t SETMIDITEMPOMAP(int16_t handle, RINGBUF* buffer);
    int16_t SETMIDITEMPOMAP(int16_t handle, RingBlock buffer);
    int16_t STARTMIDICLOCK(int16_t from_zero);
    int16_t STOPMIDICLOCK();
    int16_t SETMIDIBPM(int16_t bpm);
    int16_t SETMIDIBEATS(int16_t beats);
    uint32_t SETMIDIMSECPOSITION(uint32_t ms);
    uint32_t SETMIDITICKPOSITION(uint32_t ticks);
    void CLOCKACKMIDI(int16_t handle);
    int16_t FASTFORWARDMIDI();
    int16_t NORMFORWARDMIDI();
    int16_t REWINDMIDI();
    void MYMMTIMERENTRY(uint32_t timer_id, uint32_t message, uintptr_t user, uintptr_t dw1,
                        uintptr_t dw2);
    // dialog: non-zero writes the timer's progress lines into the start-up dialog.
    int16_t MIDIINSTALLTIMER(int16_t period, uint16_t dialog);
    void MIDIREMOVETIMER();

    // Synchronisation.
    void SETMTCOFFSETMIDI(int16_t hours, int16_t minutes, int16_t seconds, int16_t frames);

    // Key and program maps.
    int16_t LOADKEYMAPFILE();
    int16_t LOADPROGMAPFILE();
    int16_t GETKEYMAP(int16_t port, int16_t channel);
    void SETKEYMAP(int16_t port, int16_t channel, int16_t map);
    int16_t GETPROGMAP(int16_t port, int16_t channel);
    void SETPROGMAP(int16_t port, int16_t channel, int16_t map);
    void GETKEYMAPDATA(int16_t map, int16_t key, uint8_t* entry3);
    void SETKEYMAPDATA(int16_t map, int16_t key, const uint8_t* entry3);
    int16_t GETPROGMAPDATA(int16_t map, int16_t program);
    void SETPROGMAPDATA(int16_t map, int16_t program, int16_t new_program);

    // For hosts: whether start-up has succeeded and not yet shut down; the tempo buffer now in
    // force (the address behind INFOMIDI of MS_TEMPOMAP); whether the window of a client handle
    // is open; and whether the timer is the multimedia one.
    bool initialised() const;
    RINGBUF* tempo_map() const;
    bool client_open(int16_t handle) const;
    // Takes no more records from a client's output ring, then ends every note its records left
    // sounding and takes them off the hanging-note table: for a host whose client program
    // went away while others play on.
    void release_client_notes(int16_t handle);
    bool multimedia_timer() const;

  private:
    std::unique_ptr<ManagerState> state_;
};

// The STOREMIDIOUT rule on a ring alone (for a client library that writes its shared ring
// itself): capacity bounds the ring's size field (the data bytes of the block); timed selects
// the records with a time stamp. Returns the message bytes consumed, 0 when nothing was stored.
int16_t store_midi_out(RINGBUF* ring, size_t capacity, bool timed, const uint8_t* message,
                       int16_t port, size_t length = SIZE_MAX);

} // namespace midiplx
