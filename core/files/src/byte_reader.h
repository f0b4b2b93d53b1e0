// Bounds-checked reading of a byte span: a short read sets the failed flag and yields zeros.
#pragma once
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace virella {

// A cursor over bytes it does not own, so the span's memory must outlive the reader and any span
// or pointer it hands out. Failure is sticky: once set, later reads of one or more bytes also
// fail, so a caller can read many fields in a row and check failed() once.
class ByteReader {
  public:
    explicit ByteReader(std::span<const uint8_t> bytes)
        : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    size_t remaining() const { return size_t(end_ - p_); }
    bool failed() const { return failed_; }
    const uint8_t* here() const { return p_; }

    bool read(void* dst, size_t n) {
        // Returns before memcpy, which must not be given the null pointers an empty span may hold.
        if (n == 0) return !failed_;
        // Comparing n with the bytes left, rather than adding it to the pointer, keeps a huge n
        // from overflowing. A failed read does not move the cursor.
        if (failed_ || n > remaining()) {
            failed_ = true;
            std::memset(dst, 0, n);
            return false;
        }
        std::memcpy(dst, p_, n);
        p_ += n;
        return true;
    }
    bool skip(size_t n) {
        if (failed_ || n > remaining()) return failed_ = true, false;
        p_ += n;
        return true;
    }
    // The next n bytes, or an empty span after marking the read failed.
    std::span<const uint8_t> take(size_t n) {
        // take(0) also gives an empty span, so only failed() tells the two cases apart.
        if (failed_ || n > remaining()) return failed_ = true, std::span<const uint8_t>{};
        const std::span<const uint8_t> s(p_, n);
        p_ += n;
        return s;
    }
    uint8_t u8() {
        uint8_t v = 0;
        read(&v, 1);
        return v;
    }
    uint16_t le16() {
        uint8_t b[2];
        read(b, 2);
        return uint16_t(b[0] | b[1] << 8);
    }
    uint32_t le32() {
        uint8_t b[4];
        read(b, 4);
        // The casts come before the shifts because a top byte of 0x80 or more would not fit a
        // signed int once shifted by 24.
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    uint16_t be16() {
        uint8_t b[2];
        read(b, 2);
        return uint16_t(b[0] << 8 | b[1]);
    }
    uint32_t be32() {
        uint8_t b[4];
        read(b, 4);
        return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
    }

  private:
    const uint8_t* p_;
    const uint8_t* end_;
    bool failed_ = false;
};

// Little-endian appends for the writers.
inline void put_le16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void put_le32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
// Copies the object as it lies in memory, host byte order and padding included, so T must be
// trivially copyable and laid out exactly as the output needs.
template <typename T> void put_raw(std::vector<uint8_t>& out, const T& v) {
    const auto* b = reinterpret_cast<const uint8_t*>(&v);
    out.insert(out.end(), b, b + sizeof(T));
}

} // namespace virella
