// The window under test for the Edit menu's clipboard, region and filter commands: commands by
// identifier, the dialogs they open answered by a script as a person would.
#pragma once
#include "modal_script.h"
#include "shell_fixture.h"

#include <QLineEdit>
#include <QListWidget>

namespace virella::test {

class EditTest : public ShellTest {
  protected:
    // Starts the window and records the undo labels the document gives.
    void open_window();
    const Song& song() { return frame_->document().song(); }
    editing::EditState& edit() { return frame_->edit_state(); }
    // Sets events, selections and the position as a loaded song would have them.
    void set_up(const std::function<void(Song&)>& change);
    // Runs a command whose dialogs the script answers; fails when a dialog never came.
    void run(uint16_t id, ModalScript& script);
    // The texts of the message boxes shown so far.
    std::vector<QString> messages() const;
    std::vector<std::string> labels;
};

// A note of key 60 at `time`, `length` long, velocity `velocity`, channel 1.
std::vector<Event> note(uint32_t time, uint32_t length, uint8_t velocity = 100, uint8_t key = 60);
// The events followed by DATA_END at `end`.
std::vector<Event> track(std::vector<Event> events, uint32_t end);
QLineEdit* edit_of(QDialog& d, int id);
// One line per event, "status time data1 data2", for comparing tracks.
std::string dump(const std::vector<Event>& events);

} // namespace virella::test
