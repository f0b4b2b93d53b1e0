// Small helpers the compressed-file tests share.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace lz_test {

inline std::vector<uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

// Data that compress a little: words from a small vocabulary with random bytes between them.
inline std::vector<uint8_t> mixed_data(size_t size, unsigned seed) {
    static const char* words[] = {"note", "tempo", "track ", "MIDI", "\x90\x3C\x64", "velocity"};
    std::mt19937 rng(seed);
    std::vector<uint8_t> out;
    while (out.size() < size) {
        if (rng() % 3 == 0) {
            out.push_back(uint8_t(rng()));
        } else {
            const std::string w = words[rng() % 6];
            out.insert(out.end(), w.begin(), w.end());
        }
    }
    out.resize(size);
    return out;
}

inline std::vector<uint8_t> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

// A fresh directory under $TMPDIR, removed with the object.
struct TempDir {
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lzexpand-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

} // namespace lz_test
