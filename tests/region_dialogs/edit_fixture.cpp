/*
 * Drives the main window for the edit tests: it starts the window, puts a song in place, runs menu
 * commands and collects what they report. Call open_window first, since the other members work on
 * the document it opens. Its hook stores only snapshots that carry a label, so the unlabelled
 * changes made by set_up never appear in labels.
 */
#include "edit_fixture.h"

namespace virella::test {

void EditTest::open_window() {
    ASSERT_TRUE(start());
    frame_->document().undo_snapshot = [this](const SongChange& c, const Song&) {
        if (!c.label.empty()) labels.push_back(c.label);
    };
}

void EditTest::set_up(const std::function<void(Song&)>& change) {
    SongChange c;
    c.touches = touch_events | touch_tracks;
    ASSERT_TRUE(frame_->document().apply(c, [&](Song& s) {
        change(s);
        return true;
    }));
    // Marks the prepared song as saved, so that a test does not start with unsaved changes.
    frame_->document().mark_saved(frame_->document().file_name());
}

void EditTest::run(uint16_t id, ModalScript& script) {
    EXPECT_TRUE(frame_->command(id)) << "command " << id << " is greyed or unknown";
    // Catches a command that ran without opening the dialog its script was waiting for.
    EXPECT_TRUE(script.done()) << "the dialog " << script.waiting().toStdString() << " never came";
}

std::vector<QString> EditTest::messages() const {
    std::vector<QString> out;
    for (const ShownMessage& m : presenter_.shown) out.push_back(m.text);
    return out;
}

std::vector<Event> note(uint32_t time, uint32_t length, uint8_t velocity, uint8_t key) {
    return {Event{0x90, time, key, velocity, 0}, Event{0x80, time + length, key, 0, 0}};
}

std::vector<Event> track(std::vector<Event> events, uint32_t end) {
    events.push_back(Event{DATA_END, end, 0, 0, 0});
    return events;
}

QLineEdit* edit_of(QDialog& d, int id) {
    return d.findChild<QLineEdit*>(QStringLiteral("edit %1").arg(id));
}

std::string dump(const std::vector<Event>& events) {
    std::string out;
    for (const Event& e : events)
        out += std::to_string(e.status) + " " + std::to_string(e.time) + " " +
               std::to_string(e.data1) + " " + std::to_string(e.data2) + "\n";
    return out;
}

} // namespace virella::test
