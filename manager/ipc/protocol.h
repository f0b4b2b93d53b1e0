// The request protocol between libmidiplx.so and midiplxd over a local SOCK_SEQPACKET socket:
// one record per packet, a fixed header with an explicit record kind, then the record's body.
// A client process calls; the service answers each call with a result and, at any time, posts
// notices, sends notices that wait for an answer, and forwards start-up's presenter requests.
#pragma once
#include <cstddef>
#include <cstdint>

namespace midiplx::ipc {

constexpr uint16_t protocol_version = 1;
// Largest payload a record carries (a 64 KB message for SENDMIDIMESSAGE, texts).
constexpr size_t max_payload = 65536;

enum class Kind : uint16_t {
    hello = 1,     // client → service: Hello
    welcome = 2,   // service → client: Hello (the service's version)
    call = 3,      // client → service: Call, payload, and up to 2 descriptors
    result = 4,    // service → client: Result, payload
    post = 5,      // service → client: Notice
    send = 6,      // service → client: Notice that waits for an Answer with the same seq
    answer = 7,    // client → service: Answer
    present = 8,   // service → client: Present, payload = text (NUL-separated text, caption)
    presented = 9, // client → service: Answer to a Present that asks
};

#pragma pack(push, 1)
struct Header {
    uint16_t kind;
    uint16_t reserved;
    uint32_t seq;
};
struct Hello {
    uint16_t version;
    uint16_t reserved;
    int32_t pid;
};
// A call of the export with this ordinal. The meaning of args follows the export.
struct Call {
    uint16_t ordinal;
    uint16_t fd_count;
    int64_t args[6];
};
struct Result {
    int64_t value;
};
struct Notice {
    uint16_t window; // the client's own window number, as given to OPENMIDI
    uint16_t msg;
    uint16_t wparam;
    uint16_t reserved;
    int64_t lparam;
    uint64_t time_ns; // CLOCK_MONOTONIC when the manager posted or sent it
};
struct Answer {
    int64_t value;
};
enum class PresentOp : uint16_t {
    create_dialog = 1,
    close_dialog = 2,
    set_item_text = 3,
    enable_owner = 4,
    ask = 5,         // waits for an answer: the button
    message_box = 6, // waits for an answer (dismissed)
};
struct Present {
    uint16_t op;
    uint16_t owner;
    int32_t id;
    uint32_t flags;
};
#pragma pack(pop)

static_assert(sizeof(Header) == 8);
static_assert(sizeof(Call) == 52);
static_assert(sizeof(Notice) == 24);
static_assert(sizeof(Present) == 12);

// Export ordinals; extensions of this protocol start at 100.
enum Ordinal : uint16_t {
    OP_OPENMIDI = 2,
    OP_CLOSEMIDI = 3,
    OP_SETSETUPMIDI = 4,
    OP_INBUFFERSTATUS = 5,
    OP_STOREINBYTES = 6,
    OP_SENDMIDIBYTE = 7,
    OP_SENDMIDIMESSAGE = 8,
    OP_SETMIDITHRU = 9,
    OP_INFOMIDI = 10,
    OP_GETMIDIPORTNAME = 11,
    OP_MYTICKCALLBACK = 12,
    OP_SETMIDITEMPOMAP = 13,
    OP_STARTMIDICLOCK = 14,
    OP_STOPMIDICLOCK = 15,
    OP_SETMIDIBPM = 16,
    OP_SETMIDIBEATS = 17,
    OP_STOREMIDIOUT = 18,
    OP_OUTBUFFERSTATUS = 19,
    OP_GETMIDIMESSAGEINLENGTH = 20,
    OP_GETMIDIMESSAGEIN = 21,
    OP_SETMIDIMSECPOSITION = 22,
    OP_SETMIDITICKPOSITION = 23,
    OP_SETFLAGSMIDI = 24,
    OP_SETMTCOFFSETMIDI = 25,
    OP_CLOCKACKMIDI = 26,
    OP_FASTFORWARDMIDI = 27,
    OP_NORMFORWARDMIDI = 28,
    OP_SETMIDIINFILTERS = 29,
    OP_SETMIDIINCHANNEL = 30,
    OP_GETMIDIINFILTERS = 31,
    OP_GETMIDIINCHANNEL = 32,
    OP_ACTIVATEMIDIINPUT = 33,
    OP_ISMIDIINPUTACTIVE = 34,
    OP_SETMIDIINTHRU = 35,
    OP_GETMIDIINTHRU = 36,
    OP_STORESETUPFILE = 37,
    OP_REWINDMIDI = 38,
    OP_CRDLGFUNC = 39,
    OP_LOADKEYMAPFILE = 40,
    OP_LOADPROGMAPFILE = 41,
    OP_GETKEYMAP = 42,
    OP_SETKEYMAP = 43,
    OP_GETPROGMAP = 44,
    OP_SETPROGMAP = 45,
    OP_GETKEYMAPDATA = 46,
    OP_SETKEYMAPDATA = 47,
    OP_GETPROGMAPDATA = 48,
    OP_SETPROGMAPDATA = 49,
    OP_MYMMTIMERENTRY = 50,
    OP_MIDIINSTALLTIMER = 51,
    OP_MIDIREMOVETIMER = 52,
};

} // namespace midiplx::ipc
