// "Control Change": the controller by name from an editable list of the 128 names (it selects
// the controller of a control change played on a MIDI input) and its value.
#include "dialog_runs.h"
#include "event_table.h"

#include "editing/controller_names.h"
#include "model/messages.h"

#include <QString>
#include <array>
#include <optional>

namespace virella {

namespace {

constexpr int16_t kNameLimit = 21; // "RESET ALL CONTROLLERS"

// The controller whose name equals the text, letter case ignored.
std::optional<uint8_t> controller_of(const char* text) {
    const QString typed = QString::fromLatin1(text);
    for (int c = 0; c < editing::kControllerCount; ++c)
        if (typed.compare(QString::fromStdString(editing::controller_name(c)),
                          Qt::CaseInsensitive) == 0)
            return uint8_t(c);
    return std::nullopt;
}

} // namespace

std::optional<EventFields> run_cont_change_dialog(QWidget* owner, const EventDialogContext& context,
                                                  const EventFields& initial) {
    EventTable t(kContChangeDialog, "Control Change", context.song, initial);
    std::array<const char*, editing::kControllerCount> names{};
    for (int c = 0; c < editing::kControllerCount; ++c)
        names[size_t(c)] = editing::controller_name(c).c_str();
    std::array<char, kNameLimit + 1> name{};
    const std::string& current = editing::controller_name(initial.data1 & 0x7F);
    current.copy(name.data(), kNameLimit);
    int16_t value = int16_t(initial.data2 & 0x7F);
    t.table().combo(id_event_field_1, name.data(), names, kNameLimit,
                    "&Controller:", kind_combo_control);
    t.number(id_event_field_2, &value, 0, 127, 3, "&Value:");
    if (!t.run(owner, context.presenter)) return std::nullopt;
    // The name is checked before anything is answered: an unknown name leaves the event as it
    // was, its time and channel included.
    const std::optional<uint8_t> controller = controller_of(name.data());
    if (!controller) {
        context.presenter.show(
            owner,
            QString::fromUtf8(message_text(Msg::bad_controller_name).data(),
                              qsizetype(message_text(Msg::bad_controller_name).size())),
            QString::fromLatin1(kMessageTitle), MessageButtons::ok, MessageIcon::none);
        return std::nullopt;
    }
    EventFields out = initial;
    out.status = t.status(0xB0);
    out.time = t.time();
    out.data1 = *controller;
    out.data2 = uint8_t(value);
    return out;
}

} // namespace virella
