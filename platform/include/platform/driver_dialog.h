// Dialogs and message boxes of the port drivers (the MIDI Time Piece's stripe and status
// dialogs, the MIDIATOR's model choice, their error boxes). A driver describes a dialog by its
// template (name, caption, controls by identifier) and a dialog procedure; the host that loaded
// the driver shows it. A host without a display runs the dialog from a script of answers.
//
// Scripts: one line per dialog name, steps separated by ';':
//   set <id> <text>    check <id>    press <id>    tick [<count>]
// "check" on a radio button clears the others of its group; "press" sends the control's
// command; "tick" lets the dialog's timer fire (under the test clock by advancing it, exactly).
// When the steps run out before the dialog ends, its cancel button is pressed.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// Message-box flags a driver passes (the classic values).
enum DriverBoxFlags : unsigned {
    box_ok = 0x0000,
    box_icon_error = 0x0010,
    box_system_modal = 0x1000,
};

enum class ControlKind { text, edit, radio, button };

struct DialogControl {
    int id;
    ControlKind kind;
    std::string text;
    int group = 0; // radio buttons of one group exclude each other
};

struct DialogTemplate {
    std::string name;
    std::string caption;
    std::vector<DialogControl> controls;
    int cancel_id = 2; // what closing the dialog presses
};

// What a dialog procedure sees of its open dialog.
class DialogWindow {
  public:
    virtual ~DialogWindow() = default;
    virtual void set_text(int id, const std::string& text) = 0;
    virtual std::string text(int id) const = 0;
    virtual void set_checked(int id, bool on) = 0;
    virtual bool checked(int id) const = 0;
    virtual void message_box(const std::string& text, const std::string& caption,
                             unsigned flags) = 0;
    virtual void start_timer(uint32_t period_ms) = 0;
    virtual void stop_timer() = 0;
    virtual void end(int result) = 0;
};

enum DialogMessage : int { dialog_init = 0, dialog_command = 1, dialog_timer = 2 };
// A dialog procedure: called once with dialog_init, then with dialog_command and the control's
// identifier for each button pressed, and with dialog_timer for each timer tick.
using DialogProc = int (*)(DialogWindow* window, int message, int id);

class DriverUi {
  public:
    virtual ~DriverUi() = default;
    // Runs the dialog modally and returns the value its procedure passed to end().
    virtual int run_dialog(const DialogTemplate& dialog, DialogProc procedure) = 0;
    virtual void message_box(const std::string& text, const std::string& caption,
                             unsigned flags) = 0;
};

// The host in force; by default a ScriptedUi that reads its scripts from the file
// default_dialog_script_path() names and writes message boxes to standard error.
DriverUi& driver_ui();
// Sets the host (nullptr: back to the default). The caller keeps it alive while it is set.
void set_driver_ui(DriverUi* ui);
// $VIRELLA_DIALOGS, or "dialogs.ini" in the Windows directory: section [Dialogs], one key per
// dialog name.
std::string default_dialog_script_path();

// Runs dialogs from scripts and records what they and the message boxes showed.
class ScriptedUi : public DriverUi {
  public:
    // echo: also write message boxes to standard error; script_file: where scripts not set
    // with set_script are looked up ("" = none).
    explicit ScriptedUi(bool echo = false, std::string script_file = {});
    void set_script(const std::string& dialog, const std::string& steps);

    int run_dialog(const DialogTemplate& dialog, DialogProc procedure) override;
    void message_box(const std::string& text, const std::string& caption, unsigned flags) override;

    struct Box {
        std::string text, caption;
        unsigned flags;
    };
    std::vector<Box> boxes() const;
    // Every dialog run, by name, in order.
    std::vector<std::string> dialogs_run() const;
    // Every text a control of the named dialog was given, in order.
    std::vector<std::string> texts(const std::string& dialog, int id) const;
    void clear();

  private:
    std::string script_for(const std::string& dialog) const;
    bool echo_;
    std::string script_file_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> scripts_;
    std::vector<Box> boxes_;
    std::vector<std::string> runs_;
    std::map<std::pair<std::string, int>, std::vector<std::string>> texts_;
    friend class ScriptedDialog;
};

} // namespace platform
