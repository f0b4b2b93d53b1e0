/*
 * Writes a header with zero sizes, appends samples while counting their bytes, and on close
 * rewrites the header with the real sizes, so a file is complete only after close().
 */
#include "wav_writer.h"

#include <cstring>

namespace mmsystem {
namespace {

WavHeader header_for(uint32_t rate, uint16_t channels, uint32_t data_bytes) {
    WavHeader h{};
    std::memcpy(h.riff, "RIFF", 4);
    // For 1000 data bytes this is 1000 + 44 - 8 = 1036.
    h.riff_size = data_bytes + sizeof(WavHeader) - 8;
    std::memcpy(h.wave, "WAVE", 4);
    std::memcpy(h.fmt, "fmt ", 4);
    h.fmt_size = 16;
    h.format = 1;
    h.channels = channels;
    h.sample_rate = rate;
    h.bits_per_sample = 16;
    // Two bytes per sample: stereo at 44100 gives a block of 4 and 176400 bytes per second.
    h.block_align = uint16_t(channels * 2);
    h.byte_rate = rate * h.block_align;
    std::memcpy(h.data, "data", 4);
    h.data_size = data_bytes;
    return h;
}

} // namespace

bool WavWriter::open(const std::string& path, uint32_t sample_rate, uint16_t channels) {
    close();
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return false;
    sample_rate_ = sample_rate;
    channels_ = channels;
    data_bytes_ = 0;
    const WavHeader h = header_for(sample_rate_, channels_, 0);
    return std::fwrite(&h, sizeof h, 1, file_) == 1;
}

bool WavWriter::write(const int16_t* samples, size_t frames) {
    if (!file_) return false;
    const size_t count = frames * channels_;
    if (std::fwrite(samples, sizeof(int16_t), count, file_) != count) return false;
    // Counted in bytes: 512 stereo frames are 1024 samples and add 2048.
    data_bytes_ += uint32_t(count * sizeof(int16_t));
    return true;
}

void WavWriter::close() {
    if (!file_) return;
    const WavHeader h = header_for(sample_rate_, channels_, data_bytes_);
    std::fseek(file_, 0, SEEK_SET);
    std::fwrite(&h, sizeof h, 1, file_);
    std::fclose(file_);
    file_ = nullptr;
}

} // namespace mmsystem
