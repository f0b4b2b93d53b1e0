// The entry points a dialog editor or a program looks up by name in libspinctl.so.
#include "spinctl/dialog_editor.h"
#include "spinctl/incbutton.h"
#include "style_dialog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using spinctl::ControlType;

// N is deduced from the array, so the field's size cannot be passed wrongly. The last byte is
// never written: the text is terminated only if the field was zeroed beforehand, as calloc does in
// INCBUTTONINFO. A 20-byte field keeps at most 19 characters.
template <size_t N> void put_text(char (&field)[N], const char* text) {
    std::strncpy(field, text, N - 1);
}

void put_type(ControlType& type, uint32_t arrow, const char* description) {
    type.width = 6;
    type.height = 6;
    // The arrow goes into the low word beside the window style, so the down type gets 0x40000001.
    type.style = spinctl::child_window_style | arrow;
    put_text(type.description, description);
}

} // namespace

extern "C" {

spinctl::ControlInfo* INCBUTTONINFO() {
    // calloc matches the free() that callers use, and its zeros leave the reserved bytes and the
    // ten unused type slots empty.
    auto* info =
        static_cast<spinctl::ControlInfo*>(std::calloc(1, spinctl::control_info_block_size));
    if (!info) return nullptr;
    info->version = spinctl::control_info_version;
    info->type_count = 2;
    put_text(info->class_name, spinctl::incbutton_class);
    put_text(info->title, "Inc. Button Control");
    put_type(info->types[0], spinctl::IB_UP, "IncButton");
    put_type(info->types[1], spinctl::IB_DOWN, "DecButton");
    return info;
}

spinctl::ControlStyle* INCBUTTONSTYLE(QWidget* owner, spinctl::ControlStyle* style,
                                      spinctl::TextToId text_to_id, spinctl::IdToText id_to_text) {
    std::unique_ptr<QDialog> dialog(INCBUTTONDLGFN(owner, style, text_to_id, id_to_text));
    if (!dialog) return nullptr;
    // The dialog has already written its result into the caller's record when exec() returns 1, so
    // the same pointer is handed back. The unique_ptr deletes the dialog on either path.
    return dialog->exec() == 1 ? style : nullptr;
}

uint16_t INCBUTTONFLAGS(uint32_t style, char* text, uint16_t size) {
    if (!text || size == 0) return 0;
    const char* name = (style & 0xFFFF) != 0 ? "IB_DOWN" : "IB_UP";
    // One byte is kept for the NUL; the subtraction relies on the size test above. "IB_DOWN" with
    // size 4 becomes "IB_" and returns 3.
    const size_t length = std::min(std::strlen(name), size_t(size - 1));
    std::memcpy(text, name, length);
    text[length] = '\0';
    return uint16_t(length);
}

QDialog* INCBUTTONDLGFN(QWidget* owner, spinctl::ControlStyle* style, spinctl::TextToId text_to_id,
                        spinctl::IdToText id_to_text) {
    if (!style) return nullptr;
    return new spinctl::StyleDialog(owner, style, text_to_id, id_to_text);
}

QWidget* INCBUTTONWNDFN(QWidget* parent, int id, uint32_t style) {
    return new spinctl::IncButton(id, style, parent);
}

void WEP(int) {}
}
