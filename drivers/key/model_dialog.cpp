/*
 * Asks for the model in a dialog and turns the answer into an output count. ask_model runs the
 * template with MODELPROC, which leaves its result in chosen_outputs for ask_model to return.
 */
#include "model_dialog.h"

#include "platform/driver_dialog.h"

extern "C" int MODELPROC(platform::DialogWindow* window, int message, int id);

namespace pxkey {
namespace {

// The radio buttons carry the model numbers as identifiers.
struct Model {
    int id;
    const char* name;
    int outputs;
};
constexpr Model models[] = {{101, "MS-101", 1}, {103, "MS-103", 3}, {124, "MS-124", 4}};
constexpr int ok_button = 1;
int chosen_outputs = 1;

platform::DialogTemplate model_dialog() {
    platform::DialogTemplate t;
    t.name = "ModelDial";
    t.caption = "MIDIATOR Model Selection";
    t.controls.push_back({-1, platform::ControlKind::text, "Which MIDIATOR Model do you have ?"});
    for (const Model& m : models)
        t.controls.push_back({m.id, platform::ControlKind::radio, m.name, 1});
    t.controls.push_back({ok_button, platform::ControlKind::button, "&OK"});
    t.cancel_id = ok_button; // the only way out is OK with the choice shown
    return t;
}

} // namespace

int ask_model() {
    // Reset on each call, so an earlier answer is not returned again if the dialog ends before
    // MODELPROC has stored one.
    chosen_outputs = 1;
    platform::driver_ui().run_dialog(model_dialog(), MODELPROC);
    return chosen_outputs;
}

} // namespace pxkey

extern "C" int MODELPROC(platform::DialogWindow* window, int message, int id) {
    using pxkey::models;
    if (message == platform::dialog_init) {
        window->set_checked(models[0].id, true);
        return 1;
    }
    if (message != platform::dialog_command || id != pxkey::ok_button) return 0;
    // The first model's count stands when no button reads as checked; with MS-124 checked, the
    // loop replaces 1 by 4.
    pxkey::chosen_outputs = models[0].outputs;
    for (const auto& m : models)
        if (window->checked(m.id)) pxkey::chosen_outputs = m.outputs;
    window->end(1);
    return 1;
}
