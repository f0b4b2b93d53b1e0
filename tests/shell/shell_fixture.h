// The window under test: the frame on an in-process manager under the test clock (its MPU-401
// model's wire ends in a capture), a presenter that answers message boxes from a script and
// keeps what they said, and a file chooser that answers from a script.
#pragma once
#include "engine/inprocess_link.h"
#include "engine/qt_link.h"
#include "frame.h"
#include "testing/mpu401_home.h"
#include "transport/transport_bar.h"

#include <platform/midi_wire.h>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace virella::test {

struct ShownMessage {
    QString text, title;
    MessageButtons buttons;
    MessageIcon icon;
};

class ScriptedPresenter : public MessagePresenter {
  public:
    int show(QWidget*, const QString& text, const QString& title, MessageButtons buttons,
             MessageIcon icon) override {
        shown.push_back({text, title, buttons, icon});
        if (answers.empty()) return buttons == MessageButtons::ok ? answer_ok : answer_cancel;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<int> answers;
    std::vector<ShownMessage> shown;
};

class ScriptedChooser : public FileChooser {
  public:
    QString open_name(QWidget*, const QString&, const QString&) override { return next(); }
    QString save_name(QWidget*, const QString&, const QString&) override { return next(); }
    // With steps queued, a song or file dialog is the real one: it opens, the next step acts
    // on it as a person would (types a name, presses OK), and its result is returned.
    FileDialogResult run_file_dialog(QWidget* owner, const FileRequest& request) override {
        if (dialog_steps.empty()) return FileChooser::run_file_dialog(owner, request);
        ++asked;
        requests.push_back(request);
        FileDialog dialog(request, owner);
        dialog.show();
        auto step = std::move(dialog_steps.front());
        dialog_steps.pop_front();
        step(dialog);
        return dialog.result() == QDialog::Accepted ? dialog.file_result() : FileDialogResult{};
    }
    std::deque<QString> names; // empty: cancelled
    std::deque<std::function<void(FileDialog&)>> dialog_steps;
    std::vector<FileRequest> requests; // of the real dialogs run
    int asked = 0;

  private:
    QString next() {
        ++asked;
        if (names.empty()) return {};
        QString n = names.front();
        names.pop_front();
        return n;
    }
};

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Builds and starts the frame; false when the manager did not open.
    bool start(const QString& song = {});
    // Runs the manager and the event loop for ms milliseconds of virtual time.
    void run_ms(uint32_t ms);
    // Runs until cond holds or max_ms of virtual time have passed.
    bool run_until(const std::function<bool()>& cond, uint32_t max_ms = 10000);
    // A song of a few notes on track 1 (channel 1), written as a song file.
    std::string write_song(const std::string& name, int notes = 8);
    // Marks the song changed through a command, as an edit would.
    void edit();
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    std::string dir_;
    platform::Capture capture_;
    Mpu401Home home_; // after the capture, which its model writes to
    std::unique_ptr<InProcessLink> link_;
    std::unique_ptr<PollingNoticeFeed> feed_;
    ScriptedPresenter presenter_;
    ScriptedChooser chooser_;
    std::unique_ptr<Frame> frame_;
};

} // namespace virella::test
