// What the library offers a dialog editor: the records it exchanges (their byte layouts are the
// editor's interface) and the entry points it looks up by name in libspinctl.so.
#pragma once
#include <cstddef>
#include <cstdint>

class QDialog;
class QWidget;

namespace spinctl {

// The ordinary "child window" style, in the high word beside the arrow's low word.
constexpr uint32_t child_window_style = 0x40000000;
constexpr uint16_t control_info_version = 100;
constexpr size_t control_info_block_size = 512;

#pragma pack(push, 1)
// One control the library offers in the editor's palette.
struct ControlType {
    uint16_t type;
    uint16_t width; // in dialog units
    uint16_t height;
    uint32_t style;
    char description[22];
};

// The library's description of itself, filling the editor's 512-byte block exactly.
struct ControlInfo {
    uint16_t version;
    uint16_t type_count;
    char class_name[20];
    char title[94];
    char reserved[10];
    ControlType types[12];
};

// One placed control as the editor holds it; the style dialog edits its identifier and style.
struct ControlStyle {
    uint16_t x;
    uint16_t y;
    uint16_t width;
    uint16_t height;
    uint16_t id;
    uint32_t style;
    char class_name[20];
    char title[94];
};
#pragma pack(pop)

static_assert(sizeof(ControlType) == 32);
static_assert(offsetof(ControlType, style) == 6 && offsetof(ControlType, description) == 10);
static_assert(sizeof(ControlInfo) == control_info_block_size);
static_assert(offsetof(ControlInfo, class_name) == 4 && offsetof(ControlInfo, title) == 24);
static_assert(offsetof(ControlInfo, reserved) == 118 && offsetof(ControlInfo, types) == 128);
static_assert(sizeof(ControlStyle) == 128);
static_assert(offsetof(ControlStyle, id) == 8 && offsetof(ControlStyle, style) == 10);
static_assert(offsetof(ControlStyle, class_name) == 14 && offsetof(ControlStyle, title) == 34);

// The editor's text-to-identifier function: a result whose low word is 0 rejects the text,
// otherwise its high word is the identifier.
using TextToId = uint32_t (*)(const char* text);
// The editor's identifier-to-text function: writes at most size bytes, NUL included; returns
// the length written.
using IdToText = uint16_t (*)(uint16_t id, char* text, uint16_t size);

} // namespace spinctl

extern "C" {
// The control-information record in a zero-filled block of 512 bytes, which the caller frees
// with free(); null if it cannot be allocated.
spinctl::ControlInfo* INCBUTTONINFO();

// Runs the style dialog modally over owner on the record; returns the record after OK, null
// after Cancel or without a record.
spinctl::ControlStyle* INCBUTTONSTYLE(QWidget* owner, spinctl::ControlStyle* style,
                                      spinctl::TextToId text_to_id, spinctl::IdToText id_to_text);

// Writes "IB_DOWN" (low word of style non-zero) or "IB_UP" into text, truncated to size bytes
// with its NUL; returns the length written (7 or 5 when it fits).
uint16_t INCBUTTONFLAGS(uint32_t style, char* text, uint16_t size);

// The style dialog over owner on the record, not yet shown (INCBUTTONSTYLE runs it); null
// without a record. It ends with 1 after OK, 0 after Cancel; the caller deletes it.
QDialog* INCBUTTONDLGFN(QWidget* owner, spinctl::ControlStyle* style, spinctl::TextToId text_to_id,
                        spinctl::IdToText id_to_text);

// Creates a button: what the class's window procedure is in Qt.
QWidget* INCBUTTONWNDFN(QWidget* parent, int id, uint32_t style);

// The library's exit: nothing to release.
void WEP(int exit_code);
}

namespace spinctl {
// Types of the entry points, for callers that look them up with dlsym.
using IncButtonInfoFn = ControlInfo* (*)();
using IncButtonStyleFn = ControlStyle* (*)(QWidget*, ControlStyle*, TextToId, IdToText);
using IncButtonFlagsFn = uint16_t (*)(uint32_t, char*, uint16_t);
using IncButtonDlgFn = QDialog* (*)(QWidget*, ControlStyle*, TextToId, IdToText);
using IncButtonWndFn = QWidget* (*)(QWidget*, int, uint32_t);
using WepFn = void (*)(int);
} // namespace spinctl
