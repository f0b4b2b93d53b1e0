// A 16-bit PCM WAV file written as audio is rendered; the sizes in its header are patched
// when it is closed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace mmsystem {

#pragma pack(push, 1)
struct WavHeader {
    char riff[4];
    uint32_t riff_size; // file size - 8
    char wave[4];
    char fmt[4];
    uint32_t fmt_size; // 16
    uint16_t format;   // 1 = PCM
    uint16_t channels;
    uint32_t sample_rate;
    uint32_t byte_rate;
    uint16_t block_align;
    uint16_t bits_per_sample;
    char data[4];
    uint32_t data_size;
};
#pragma pack(pop)
static_assert(sizeof(WavHeader) == 44);
static_assert(offsetof(WavHeader, fmt_size) == 16);
static_assert(offsetof(WavHeader, sample_rate) == 24);
static_assert(offsetof(WavHeader, data_size) == 40);

class WavWriter {
  public:
    WavWriter() = default;
    ~WavWriter() { close(); }
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool open(const std::string& path, uint32_t sample_rate, uint16_t channels);
    // Interleaved 16-bit frames.
    bool write(const int16_t* samples, size_t frames);
    void close();
    bool is_open() const { return file_ != nullptr; }

  private:
    std::FILE* file_ = nullptr;
    uint16_t channels_ = 2;
    uint32_t sample_rate_ = 44100;
    uint32_t data_bytes_ = 0;
};

} // namespace mmsystem
