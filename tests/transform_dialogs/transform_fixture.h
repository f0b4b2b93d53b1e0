// The window under test for the transforming commands: a song set up through a command, a
// command run with its dialog answered by a script, and what the message boxes said.
#pragma once
#include "modal_script.h"
#include "shell_fixture.h"

#include <QLineEdit>

#include <functional>
#include <vector>

namespace virella::test {

class TransformTest : public ShellTest {
  protected:
    void SetUp() override;
    const Song& song() { return frame_->document().song(); }
    const std::vector<Event>& events(int track) { return song().patinfo[size_t(track)].events; }
    // Sets the song through a command, then marks it saved, as a loaded song would be.
    void set_up(const std::function<void(Song&)>& change);
    // Track 1 alone selected, holding these events (its end marker added).
    void track_1(std::vector<Event> events);
    // Runs the command while `act` answers its dialog `name`; false when the dialog never came.
    bool run(uint16_t command, const QString& name, const ModalScript::Act& act);
    // The texts of the message boxes shown since the last call.
    std::vector<QString> messages();

    size_t seen_ = 0;
};

QString field(QDialog& d, int id);
bool checked(QDialog& d, const QString& object_name);
// Types into the field and presses OK.
void type_and_ok(QDialog& d, int id, const QString& text);

} // namespace virella::test
