// The window layout file (".LAY"): the frame, the three permanent views and the optional views,
// each as a state and, for the normal state, a rectangle in screen coordinates; all values are
// 16-bit little-endian.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace virella {

enum class WindowState : uint16_t { normal = 0, minimised = 1, maximised = 2 };

struct LayoutRect {
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const LayoutRect&) const = default;
};

struct LayoutWindow {
    uint16_t state = 0; // WindowState; other values are kept as read
    LayoutRect rect;    // meaningful when state is normal
    bool operator==(const LayoutWindow&) const = default;
};

struct LayoutView {
    uint16_t kind = 0; // the view's kind word; only its low byte is read back
    LayoutWindow window;
    bool operator==(const LayoutView&) const = default;
};

struct Layout {
    LayoutWindow frame;
    LayoutWindow permanent[3]; // Track Sheet, Song Editor, Tempo Map
    std::vector<LayoutView> views;
    bool operator==(const Layout&) const = default;
};

std::vector<uint8_t> write_layout(const Layout& layout);
// Empty when the bytes end before a record does (a short or garbage file).
std::optional<Layout> read_layout(std::span<const uint8_t> bytes);

// Records a reader must not act on: a state other than 0..2, or a view kind whose type is not
// 1..8.
bool usable_state(uint16_t state);
bool usable_view_kind(uint16_t kind);

} // namespace virella
