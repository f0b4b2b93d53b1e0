// The installation's dialogs on Qt: modal dialogs and message boxes, the modeless progress
// dialog with the meter loaded from libmeter.so, and programs started with QProcess.
#pragma once
#include "core/install_ui.h"

#include <memory>

namespace installer {

class ProgressDialog;

class QtInstallUi final : public InstallUi {
  public:
    QtInstallUi();
    ~QtInstallUi() override;

    bool load_meter(const std::string& source_dir) override;
    void set_app_name(const std::string& name) override;
    std::optional<std::string> welcome(const std::string& proposed) override;
    std::optional<std::string> disk_prompt(const std::string& label,
                                           const std::string& source_dir) override;
    Answer message(Message id, const std::string& text, Buttons buttons) override;
    void show_progress(bool shown) override;
    void set_line(int control, const std::string& text) override;
    void set_meter_total(int total) override;
    void set_meter_position(int position) override;
    bool cancel_requested() override;
    void show_readme(const std::string& text) override;
    bool start_program(const std::string& program, const std::vector<std::string>& args,
                       const std::string& working_dir) override;

  private:
    void* meter_library_ = nullptr;
    std::unique_ptr<ProgressDialog> progress_;
    std::string caption_ = message_caption;
};

} // namespace installer
