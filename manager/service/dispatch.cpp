// A client's call, checked and handed to the manager core. Every argument is cut to the width
// the export takes; handles must belong to the calling program; payload lengths must match.
#include "connection.h"
#include "service.h"

#include <algorithm>
#include <cstring>

namespace midiplx::service {

using namespace ipc;

namespace {
// Keeps the low 16 bits as a signed number: 65535 becomes -1 and 70000 becomes 4464.
int16_t s16(int64_t v) {
    return int16_t(v);
}
// The same cut without a sign, so -1 becomes 65535.
uint16_t u16(int64_t v) {
    return uint16_t(v);
}
} // namespace

// Returns the call's numeric result and leaves any bytes for the caller in out, which stays empty
// for calls that yield just a number. A refused call is not reported as an error: it gets a plain
// 0 or -1.
int64_t Connection::dispatch(const Call& call, const Packet& packet, std::vector<uint8_t>& out) {
    Manager& m = service_.manager();
    int64_t a[6]; // an aligned copy: the record is byte-packed
    std::memcpy(a, call.args, sizeof a);
    const uint8_t* payload = packet.payload(sizeof(Call));
    size_t payload_size = packet.payload_size(sizeof(Call));
    switch (call.ordinal) {
    case OP_OPENMIDI:
        return open_client(call, packet);
    case OP_CLOSEMIDI:
        // The ownership check sees the whole 64-bit argument, and the cut comes after it. Cutting
        // first would turn 65537 into 1 before anyone had checked it.
        if (owns(a[0])) close_client(s16(a[0]));
        return 0;
    case OP_SETSETUPMIDI: {
        // Window numbers mean something only inside one program, so the manager gets a
        // service-wide id, which find_window later turns back into this connection and its local
        // number. Asking again for the same window gives the same id. 0 means no window, and also
        // comes back when no id is free.
        uint16_t window = a[0] ? service_.global_window(*this, u16(a[0])) : 0;
        m.SETSETUPMIDI(window);
        setup_window_ = window != 0;
        return 0;
    }
    case OP_INBUFFERSTATUS:
        return owns(a[0]) ? m.INBUFFERSTATUS(s16(a[0])) : -1;
    case OP_STOREINBYTES:
        m.STOREINBYTES(s16(a[0]), s16(a[1]));
        return 0;
    case OP_SENDMIDIBYTE: {
        m.SENDMIDIBYTE(s16(a[0]), s16(a[1]));
        uint8_t byte = uint8_t(a[0]);
        // Recorded so that a note left sounding can be ended later. SentNotes keeps running status
        // per port, so the bytes 0x90, 60, 100 sent in three calls count as one note started.
        sent_notes_.bytes(s16(a[1]), &byte, 1);
        return 0;
    }
    case OP_SENDMIDIMESSAGE: {
        // The negative test comes first because the cast to size_t would turn -1 into a huge
        // length.
        if (a[0] < 0 || size_t(a[0]) != payload_size) return 0;
        int16_t taken = m.SENDMIDIMESSAGE(s16(a[0]), payload, s16(a[1]));
        // Bytes the manager did not take are left out, or a release would end notes that never
        // started.
        if (taken) sent_notes_.bytes(s16(a[1]), payload, payload_size);
        return taken;
    }
    case OP_SETMIDITHRU:
        m.SETMIDITHRU(s16(a[0]));
        return 0;
    case OP_INFOMIDI:
        // The tempo buffer's address means nothing in another process: give the owner's token.
        if (s16(a[0]) == MS_TEMPOMAP)
            return m.tempo_map() ? service_.buffer_token(m.tempo_map()) : 0;
        return m.INFOMIDI(s16(a[0]));
    case OP_GETMIDIPORTNAME: {
        char name[16];
        // The fill shows whether the manager wrote a name: a result of -1 with 0xFF still in the
        // first byte counts as untouched.
        std::memset(name, 0xFF, sizeof name);
        int16_t r = m.GETMIDIPORTNAME(name, s16(a[0]), s16(a[1]));
        // A port that does not exist leaves the caller's buffer alone: send nothing back.
        if (!(r == -1 && uint8_t(name[0]) == 0xFF)) out.assign(name, name + 15);
        return r;
    }
    case OP_SETMIDITEMPOMAP:
        return set_tempo_map(call, packet);
    case OP_STARTMIDICLOCK:
        return m.STARTMIDICLOCK(s16(a[0]));
    case OP_STOPMIDICLOCK:
        return m.STOPMIDICLOCK();
    case OP_SETMIDIBPM:
        return m.SETMIDIBPM(s16(a[0]));
    case OP_SETMIDIBEATS:
        return m.SETMIDIBEATS(s16(a[0]));
    case OP_STOREMIDIOUT:
        // The manager gets both the count the caller claims and the number of bytes that really
        // arrived.
        return owns(a[0]) ? m.STOREMIDIOUT(s16(a[0]), payload, s16(a[1]), payload_size) : 0;
    case OP_OUTBUFFERSTATUS:
        return owns(a[0]) ? m.OUTBUFFERSTATUS(s16(a[0])) : -1;
    case OP_GETMIDIMESSAGEINLENGTH:
        return owns(a[0]) ? m.GETMIDIMESSAGEINLENGTH(s16(a[0])) : 0;
    case OP_GETMIDIMESSAGEIN: {
        if (!owns(a[0]) || a[1] <= 0) return 0;
        // The manager takes the size as an int16_t, so a request for 100000 bytes is served with a
        // 32767-byte buffer.
        out.resize(size_t(std::min<int64_t>(a[1], 32767)));
        int16_t n = m.GETMIDIMESSAGEIN(s16(a[0]), out.data(), int16_t(out.size()));
        // Shrinks the reply to the message itself; a zero or negative result sends no bytes.
        out.resize(n > 0 ? size_t(n) : 0);
        return n;
    }
    case OP_SETMIDIMSECPOSITION:
        return m.SETMIDIMSECPOSITION(uint32_t(a[0]));
    case OP_SETMIDITICKPOSITION:
        return m.SETMIDITICKPOSITION(uint32_t(a[0]));
    case OP_SETFLAGSMIDI:
        m.SETFLAGSMIDI(s16(a[0]), u16(a[1]));
        return 0;
    case OP_SETMTCOFFSETMIDI:
        m.SETMTCOFFSETMIDI(s16(a[0]), s16(a[1]), s16(a[2]), s16(a[3]));
        return 0;
    case OP_CLOCKACKMIDI:
        if (owns(a[0])) m.CLOCKACKMIDI(s16(a[0]));
        return 0;
    case OP_FASTFORWARDMIDI:
        return m.FASTFORWARDMIDI();
    case OP_NORMFORWARDMIDI:
        return m.NORMFORWARDMIDI();
    case OP_SETMIDIINFILTERS:
        m.SETMIDIINFILTERS(s16(a[0]), u16(a[1]));
        return 0;
    case OP_SETMIDIINCHANNEL:
        m.SETMIDIINCHANNEL(s16(a[0]), s16(a[1]));
        return 0;
    case OP_GETMIDIINFILTERS:
        return m.GETMIDIINFILTERS(s16(a[0]));
    case OP_GETMIDIINCHANNEL:
        return m.GETMIDIINCHANNEL(s16(a[0]));
    case OP_ACTIVATEMIDIINPUT:
        return m.ACTIVATEMIDIINPUT(s16(a[0]), s16(a[1]));
    case OP_ISMIDIINPUTACTIVE:
        return m.ISMIDIINPUTACTIVE(s16(a[0]));
    case OP_SETMIDIINTHRU:
        return m.SETMIDIINTHRU(s16(a[0]), s16(a[1]));
    case OP_GETMIDIINTHRU:
        return m.GETMIDIINTHRU(s16(a[0]));
    case OP_STORESETUPFILE:
        return m.STORESETUPFILE();
    case OP_REWINDMIDI:
        return m.REWINDMIDI();
    case OP_LOADKEYMAPFILE:
        return m.LOADKEYMAPFILE();
    case OP_LOADPROGMAPFILE:
        return m.LOADPROGMAPFILE();
    case OP_GETKEYMAP:
        return m.GETKEYMAP(s16(a[0]), s16(a[1]));
    case OP_SETKEYMAP:
        m.SETKEYMAP(s16(a[0]), s16(a[1]), s16(a[2]));
        return 0;
    case OP_GETPROGMAP:
        return m.GETPROGMAP(s16(a[0]), s16(a[1]));
    case OP_SETPROGMAP:
        m.SETPROGMAP(s16(a[0]), s16(a[1]), s16(a[2]));
        return 0;
    case OP_GETKEYMAPDATA: {
        // Zeroed first, so that the three bytes sent back are defined even if the manager fills in
        // nothing.
        uint8_t entry[3] = {};
        m.GETKEYMAPDATA(s16(a[0]), s16(a[1]), entry);
        out.assign(entry, entry + 3);
        return 0;
    }
    case OP_SETKEYMAPDATA:
        // The manager gets a bare pointer with no length, so exactly three bytes must be there.
        if (payload_size != 3) return 0;
        m.SETKEYMAPDATA(s16(a[0]), s16(a[1]), payload);
        return 0;
    case OP_GETPROGMAPDATA:
        return m.GETPROGMAPDATA(s16(a[0]), s16(a[1]));
    case OP_SETPROGMAPDATA:
        m.SETPROGMAPDATA(s16(a[0]), s16(a[1]), s16(a[2]));
        return 0;
    // Unknown ordinals end here as well and get the same 0.
    default:
        // The timer's entry points (MYTICKCALLBACK, MYMMTIMERENTRY, MIDIINSTALLTIMER,
        // MIDIREMOVETIMER) belong to the service's own timer; a program may not drive them.
        return 0;
    }
}

} // namespace midiplx::service
