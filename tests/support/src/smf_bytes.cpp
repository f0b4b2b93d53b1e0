/*
 * Builds the file in memory: a header chunk, then for each track a body made apart, because the
 * chunk's length stands before it. The events' ticks become differences on the way.
 */
#include "testing/smf_bytes.h"

#include <fstream>

namespace virella::test {

namespace {
void put_vlq(std::vector<uint8_t>& out, uint32_t v) {
    // Groups of seven bits are stored lowest first and sent highest first, with the top bit set on
    // each but the last: 200 gives 81 48 hex. Five bytes hold any 32-bit value, and 0 still gives
    // one byte.
    uint8_t buf[5];
    int n = 0;
    do {
        buf[n++] = uint8_t(v & 0x7F);
        v >>= 7;
    } while (v);
    while (n > 1) out.push_back(uint8_t(buf[--n] | 0x80));
    out.push_back(buf[0]);
}
void put_be(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}
} // namespace

std::vector<uint8_t> smf_bytes(uint16_t division,
                               const std::vector<std::vector<SmfEvent>>& tracks) {
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd'};
    put_be(out, 6, 4);
    put_be(out, 1, 2);
    put_be(out, uint32_t(tracks.size()), 2);
    put_be(out, division, 2);
    for (const std::vector<SmfEvent>& track : tracks) {
        std::vector<uint8_t> body;
        uint32_t last = 0;
        for (const SmfEvent& e : track) {
            // Ticks must not go down within a track, or the unsigned difference wraps to a huge
            // delay.
            put_vlq(body, e.tick - last);
            last = e.tick;
            if (e.bytes[0] == 0xFF) {
                body.push_back(0xFF);
                body.push_back(e.bytes[1]);
                // The length leaves out FF and the type: a tempo event of 5 bytes gets length 3. A
                // system exclusive below leaves out F0 but counts the closing F7.
                put_vlq(body, uint32_t(e.bytes.size() - 2));
                body.insert(body.end(), e.bytes.begin() + 2, e.bytes.end());
            } else if (e.bytes[0] == 0xF0) {
                body.push_back(0xF0);
                put_vlq(body, uint32_t(e.bytes.size() - 1));
                body.insert(body.end(), e.bytes.begin() + 1, e.bytes.end());
            } else {
                body.insert(body.end(), e.bytes.begin(), e.bytes.end());
            }
        }
        // The end of track, at delta 0, goes into the body so that the chunk's length includes it.
        body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
        for (uint8_t c : {'M', 'T', 'r', 'k'}) out.push_back(c);
        put_be(out, uint32_t(body.size()), 4);
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace virella::test
