/*
 * Turns a Layout into a stream of 16-bit words and back. Writer and reader walk the same order
 * (frame, permanent windows, view count, views), so a change to one must be made in the other.
 * Reading checks lengths only; unusual states and kinds pass through, and usable_state() and
 * usable_view_kind() are there to test them.
 */
#include "layout_file.h"

namespace virella {

namespace {

void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t(v >> 8));
}

void put_window(std::vector<uint8_t>& out, const LayoutWindow& w) {
    put16(out, w.state);
    // A window that is not normal takes one word and a normal one five, so records have no fixed
    // size and cannot be skipped by offset.
    if (w.state != uint16_t(WindowState::normal)) return;
    for (int16_t v : {w.rect.left, w.rect.top, w.rect.right, w.rect.bottom})
        put16(out, uint16_t(v));
}

class Reader {
  public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool get(uint16_t& v) {
        // Fails without moving when fewer than two bytes are left; the bytes 34 12 read as 0x1234.
        if (pos_ + 2 > bytes_.size()) return false;
        v = uint16_t(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
        pos_ += 2;
        return true;
    }
    bool window(LayoutWindow& w) {
        if (!get(w.state)) return false;
        if (w.state != uint16_t(WindowState::normal)) return true;
        uint16_t v[4];
        for (uint16_t& x : v)
            if (!get(x)) return false;
        w.rect = {int16_t(v[0]), int16_t(v[1]), int16_t(v[2]), int16_t(v[3])};
        return true;
    }

  private:
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
};

} // namespace

std::vector<uint8_t> write_layout(const Layout& layout) {
    std::vector<uint8_t> out;
    put_window(out, layout.frame);
    for (const LayoutWindow& w : layout.permanent) put_window(out, w);
    put16(out, uint16_t(layout.views.size()));
    for (const LayoutView& v : layout.views) {
        put16(out, v.kind);
        put_window(out, v.window);
    }
    return out;
}

std::optional<Layout> read_layout(std::span<const uint8_t> bytes) {
    Reader r(bytes);
    Layout layout;
    if (!r.window(layout.frame)) return std::nullopt;
    for (LayoutWindow& w : layout.permanent)
        if (!r.window(w)) return std::nullopt;
    uint16_t count = 0;
    if (!r.get(count)) return std::nullopt;
    // Bytes after the last counted view are ignored.
    for (uint16_t i = 0; i < count; ++i) {
        LayoutView v;
        if (!r.get(v.kind) || !r.window(v.window)) return std::nullopt;
        layout.views.push_back(v);
    }
    return layout;
}

bool usable_state(uint16_t state) {
    return state <= uint16_t(WindowState::maximised);
}

bool usable_view_kind(uint16_t kind) {
    // 0x0103 has type 3 and is usable; 0x0100 has type 0 and is not.
    const uint16_t type = kind & 0xFF;
    return type >= 1 && type <= 8;
}

} // namespace virella
