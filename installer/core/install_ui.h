// What the installation asks of its user interface: the dialogs, the message boxes and the
// progress dialog. The Qt program provides one; tests provide scripted ones.
#pragma once
#include "messages.h"

#include <optional>
#include <string>
#include <vector>

namespace installer {

enum class Buttons { ok, yes_no, retry_cancel };
enum class Answer { ok, yes, no, retry, cancel };

class InstallUi {
  public:
    virtual ~InstallUi() = default;

    // Loads the progress meter from the installer's directory; false when it is not there.
    virtual bool load_meter(const std::string& source_dir) = 0;
    // The caption of the dialogs from now on.
    virtual void set_app_name(const std::string& name) = 0;

    // The welcome dialog: the path typed, or nothing for Quit.
    virtual std::optional<std::string> welcome(const std::string& proposed) = 0;
    // The disk prompt: the directory typed, or nothing for Cancel.
    virtual std::optional<std::string> disk_prompt(const std::string& label,
                                                   const std::string& source_dir) = 0;
    virtual Answer message(Message id, const std::string& text, Buttons buttons) = 0;

    // The progress dialog: shown (Cancel enabled, lines cleared, meter 0 of 0) or hidden.
    virtual void show_progress(bool shown) = 0;
    virtual void set_line(int control, const std::string& text) = 0; // 103 or 104
    virtual void set_meter_total(int total) = 0;
    virtual void set_meter_position(int position) = 0;
    // Lets the dialog handle what the user did; true once the user confirmed Cancel.
    virtual bool cancel_requested() = 0;

    // The "Late Breaking Information" dialog with the text of README.TXT.
    virtual void show_readme(const std::string& text) = 0;

    // Starts an installed program; false when it cannot be started.
    virtual bool start_program(const std::string& program, const std::vector<std::string>& args,
                               const std::string& working_dir) = 0;
};

} // namespace installer
