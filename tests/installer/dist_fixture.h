// A distribution folder and a fresh machine to install it on, under one temporary directory.
#pragma once
#include <lzexpand/lzexpand.h>

#include <core/install_run.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace installer_test {

namespace fs = std::filesystem;

inline std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Sets the access and modification times to the same whole second, with the nanoseconds at zero.
// The flag 0 makes it follow a symbolic link to its target.
inline void set_mtime(const fs::path& path, time_t when) {
    const timespec t[2] = {{when, 0}, {when, 0}};
    utimensat(AT_FDCWD, path.c_str(), t, 0);
}

class DistFixture {
  public:
    // mkdtemp overwrites the X's of the pattern in place, so the pattern has to be a writable
    // string and not a literal.
    DistFixture() {
        std::string pattern = (fs::temp_directory_path() / "installer-XXXXXX").string();
        root = mkdtemp(pattern.data());
        source = root / "dist";
        home = root / "home";
        fs::create_directories(source);
        fs::create_directories(home / "system");
        env.source_dir = source;
        env.windows_dir = home;
        env.system_dir = home / "system";
        env.xdg = {(root / "data").string(), (root / "config").string()};
        // The callback holds a pointer to this fixture, and so does every copy of env, so none may
        // be called after the fixture is gone. It records the path it was asked about and reads
        // free_k at each call, so a test can change the free space after construction.
        env.free_space = [this](const std::string& path, std::string& mount, uint64_t& k) {
            asked_space_for = path;
            mount = "/test";
            k = free_k;
            return true;
        };
    }
    ~DistFixture() {
        // With an error code remove_all reports trouble instead of throwing, which would end the
        // program from within a destructor.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // Puts a file on a disk folder under its compressed name.
    void add(const std::string& name, const std::string& content, const fs::path& disk = {}) {
        const fs::path dir = disk.empty() ? source : disk;
        fs::create_directories(dir);
        // The last character of the name is passed along with the content, so the name must not be
        // empty.
        const std::vector<uint8_t> packed =
            lzexpand::compress(std::vector<uint8_t>(content.begin(), content.end()), name.back());
        write_text(dir / lzexpand::compressed_name(name),
                   std::string(packed.begin(), packed.end()));
    }
    void script(const std::string& text) { write_text(source / "INSTALL.INF", text); }

    fs::path root, source, home;
    installer::Environment env;
    // The amount the free_space callback reports, 1048576 unless a test sets another.
    uint64_t free_k = 1 << 20;
    std::string asked_space_for;
};

} // namespace installer_test
