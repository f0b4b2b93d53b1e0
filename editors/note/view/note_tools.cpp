/*
 * Supplies the note editor's palette with its table of tools, keeps the tool states and the
 * new-note channel in a profile file, and asks for a channel or a velocity in small dialogs.
 * Reading and writing the states both go through the same table, and the channel shares a key with
 * one of the tools, so it has to be written after them. The dialogs are built by one helper around
 * a variable that the dialog table edits in place. The modal calls read that variable once the
 * dialog is confirmed; the non-modal one keeps it alive until the dialog is destroyed.
 */
#include "note_tools.h"

#include "dialogs/dialog_table.h"
#include "dialogs/table_dialog.h"
#include "kit/tool_settings.h"
#include "platform/profile.h"

#include <algorithm>
#include <memory>
#include <string>

namespace virella::note {

using kit::ToolKind;

// The states are indexed by tool constants such as MARK, so the rows must stay in the order of
// those constants. DOTTED and TRIPLET each name the other in their last field. The table is static
// because the span returned only points into it.
std::span<const kit::ToolSpec> note_tools() {
    // Radio groups: 1 the mode, 2 the note values, 3 the articulation.
    static const kit::ToolSpec tools[kToolCount] = {
        {"MARK", 'T', ToolKind::radio, 1},
        {"EDIT", 'S', ToolKind::radio, 1},
        {"TRACK", 'N', ToolKind::momentary},
        {"CHANNEL", '9', ToolKind::momentary},
        {"VEL", '8', ToolKind::momentary},
        {"QUANTIZE", '0', ToolKind::toggle},
        {"NOTE1", '6', ToolKind::radio, 2},
        {"NOTE2", '5', ToolKind::radio, 2},
        {"NOTE4", '1', ToolKind::radio, 2},
        {"NOTE8", '2', ToolKind::radio, 2},
        {"NOTE16", '3', ToolKind::radio, 2},
        {"NOTE32", '4', ToolKind::radio, 2},
        {"NOTE64", 'O', ToolKind::radio, 2},
        {"STEP", 'K', ToolKind::toggle},
        {"DOTTED", '7', ToolKind::toggle, 0, TRIPLET},
        {"TRIPLET", 'Q', ToolKind::toggle, 0, DOTTED},
        {"LEGATO", 'A', ToolKind::radio, 3},
        {"STACCATO", 'B', ToolKind::radio, 3},
        {"LOCK", 'C', ToolKind::toggle},
    };
    return tools;
}

// A missing channel reads as 0, and one out of range is brought to the nearest end: 20 becomes 15.
ToolSettings read_tool_settings(const char* file) {
    ToolSettings s;
    s.states = kit::read_tool_states(file, kToolSection, note_tools(), default_tool_states());
    // The key CHANNEL is read again as the channel: the last write leaves the channel there.
    s.channel = std::clamp(platform::get_profile_int(kToolSection, "CHANNEL", 0, file), 0, 15);
    return s;
}

// The states go first: they include the tool CHANNEL, whose key the channel then overwrites.
bool write_tool_settings(const char* file, const ToolSettings& s) {
    bool ok = kit::write_tool_states(file, kToolSection, note_tools(), s.states);
    const std::string channel = std::to_string(std::clamp(s.channel, 0, 15));
    // The write stands before && so that the channel is stored even when writing the states
    // failed; the result is true only if both worked.
    return platform::write_profile_string(kToolSection, "CHANNEL", channel.c_str(), file) && ok;
}

namespace {

// The table is given the address of value, so an object must stay where it was built;
// make_dialog() therefore hands it out by pointer.
struct ValueDialog {
    int16_t value;
    DialogTable table;
    ValueDialog(const char* name, const char* title, const char* caption, int value, int low,
                int high)
        : value(int16_t(value)), table(name, title) {
        table.integer(101, &this->value, int16_t(low), int16_t(high), 3, caption);
        table.spin(120, 121);
    }
};

// Channels are shown from 1, so 0..15 becomes 1..16 here and channel() takes the 1 off again: 9 is
// shown as 10 and answered as 9. Names other than the two give null.
std::unique_ptr<ValueDialog> make_dialog(const QString& name, int channel, int velocity) {
    if (name == "CHANNEL")
        return std::make_unique<ValueDialog>("CHANNEL", "Set Channel", "&Channel:", channel + 1, 1,
                                             16);
    if (name == "VELOCITY")
        return std::make_unique<ValueDialog>("VELOCITY", "Set Velocity", "&Velocity:", velocity, 1,
                                             127);
    return nullptr;
}

} // namespace

std::optional<int> QtToolDialogs::channel(QWidget* owner, int channel) {
    auto d = make_dialog("CHANNEL", channel, 64);
    if (run_table_dialog(d->table, presenter_, owner) != result_ok) return std::nullopt;
    return d->value - 1;
}

// The channel passed here is a filler that the velocity dialog doesn't use.
std::optional<int> QtToolDialogs::velocity(QWidget* owner, int velocity) {
    auto d = make_dialog("VELOCITY", 0, velocity);
    if (run_table_dialog(d->table, presenter_, owner) != result_ok) return std::nullopt;
    return int(d->value);
}

QWidget* open_tool_dialog(QWidget* owner, MessagePresenter& presenter, const QString& name) {
    // Shared rather than unique, so that the lambda below can hold a copy after this function
    // returns.
    std::shared_ptr<ValueDialog> d = make_dialog(name, 0, 64);
    if (!d) return nullptr;
    const DialogDescriptor descriptor = d->table.descriptor();
    auto* dialog =
        new TableDialog(descriptor, d->table.memory(), presenter, &d->table.look(), owner);
    // Closing deletes the dialog, which ends the connection and with it the last hold on the
    // table.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The table and its variables live as long as the dialog.
    QObject::connect(dialog, &QObject::destroyed, [d] {});
    dialog->show();
    return dialog;
}

} // namespace virella::note
