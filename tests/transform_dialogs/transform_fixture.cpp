/*
 * Prepares songs and drives dialogs for the transform tests. A test shapes the song through set_up
 * or track_1, runs a command with a scripted answer, then reads the song or the new messages.
 * SetUp has to succeed first, because everything else works on the started frame.
 */
#include "transform_fixture.h"

#include <QAbstractButton>

namespace virella::test {

void TransformTest::SetUp() {
    ShellTest::SetUp();
    ASSERT_TRUE(start());
}

void TransformTest::set_up(const std::function<void(Song&)>& change) {
    SongChange c;
    c.touches = touch_events | touch_tracks;
    ASSERT_TRUE(frame_->document().apply(c, [&](Song& s) {
        change(s);
        return true;
    }));
    // Marking the song saved and discarding the history keeps the preparation out of what a test
    // later sees as unsaved or undoable.
    frame_->document().mark_saved(frame_->document().file_name());
    frame_->document().history().discard();
}

void TransformTest::track_1(std::vector<Event> ev) {
    set_up([&](Song& s) {
        for (TrkInfo& t : s.trkinfo) t.selected = 0;
        s.trkinfo[0].selected = 1;
        // The end marker has to be in place before normalise_track_end runs on the track.
        ev.push_back(Event{DATA_END, 0, 0, 0, 0});
        s.patinfo[0].events = ev;
        normalise_track_end(s, 0);
    });
}

bool TransformTest::run(uint16_t command, const QString& name, const ModalScript::Act& act) {
    ModalScript script;
    script.then(name, act);
    const bool ran = frame_->command(command);
    return ran && script.done();
}

std::vector<QString> TransformTest::messages() {
    std::vector<QString> out;
    // seen_ stays where the last call stopped, so after two texts have been returned the next call
    // starts at index 2.
    for (; seen_ < presenter_.shown.size(); ++seen_) out.push_back(presenter_.shown[seen_].text);
    return out;
}

QString field(QDialog& d, int id) {
    // A missing field gives a readable marker text, so the comparison fails with the id in it
    // instead of crashing.
    auto* e = d.findChild<QLineEdit*>(QStringLiteral("edit %1").arg(id));
    return e ? e->text() : QStringLiteral("<no edit %1>").arg(id);
}

bool checked(QDialog& d, const QString& object_name) {
    auto* b = d.findChild<QAbstractButton*>(object_name);
    return b && b->isChecked();
}

void type_and_ok(QDialog& d, int id, const QString& text) {
    set_edit(d, id, text);
    click_button(d, 1);
}

} // namespace virella::test
