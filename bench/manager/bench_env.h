// Shared set-up of the manager benchmarks: a temporary Windows directory with a settings file.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace bench_manager {

class SettingsDir {
  public:
    explicit SettingsDir(const std::string& settings) {
        char tmpl[] = "/tmp/bench_manager_XXXXXX";
        if (mkdtemp(tmpl)) dir_ = tmpl;
        setenv("VIRELLA_HOME", dir_.c_str(), 1);
        std::ofstream(dir_ + "/MPlxDemo.INI") << settings;
    }
    ~SettingsDir() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

  private:
    std::string dir_;
};

// Runs the lateness measurements and prints their lines; false when the driver is missing.
void run_lateness(double seconds);

} // namespace bench_manager
