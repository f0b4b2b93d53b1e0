// The built-in General MIDI synthesizer: FluidSynth with a sound font, sounding on the audio
// output, or rendering into a WAV file in step with platform::now_ns() (so that under the test
// clock every note lands at its exact time in the file). Senders only queue; the device's own
// thread plays each message into FluidSynth, and in WAV mode first renders up to the time the
// message was sent.
#include "fluid_library.h"
#include "mm_devices.h"
#include "mmsystem/mm_virtual.h"
#include "send_queue.h"
#include "wav_writer.h"

#include "platform/clock.h"
#include "platform/profile.h"

#include <unistd.h>

#include <array>
#include <cstdlib>

namespace mmsystem {
namespace {

constexpr const char* default_sound_font = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr uint32_t sample_rate = 44100;
constexpr int render_chunk_frames = 512;
constexpr const char* caption = "MMSYSTEM";

// FluidSynth reports through a log function; keep its last error for our message.
std::mutex log_mutex;
std::string last_fluid_error;

void fluid_log(int level, const char* message, void*) {
    if (level > FLUID_WARN) return;
    std::lock_guard lock(log_mutex);
    last_fluid_error = message ? message : "";
}

void quiet_fluid_logs(const FluidLibrary& fl) {
    static std::once_flag once;
    std::call_once(once, [&fl] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fl.fluid_set_log_function(level, fluid_log, nullptr);
    });
}

std::string fluid_error() {
    std::lock_guard lock(log_mutex);
    return last_fluid_error.empty() ? std::string() : " (" + last_fluid_error + ")";
}

std::string sound_font() {
    return setting_string("SoundFont", default_sound_font);
}

// The file the synthesizer renders into on purpose: a program's request (the environment of
// the service it started) before the settings.
std::string wave_file() {
    if (const char* env = std::getenv("VIRELLA_SYNTH_WAVE"); env && *env) return env;
    return setting_string("SynthWave", "");
}

// Where it renders when the machine has no audio output at all.
std::string fallback_wave_file() {
    return setting_string("FallbackWave", platform::profile_path("synth-output.wav").c_str());
}

class SynthOutput : public OutputDevice, SendTarget {
  public:
    std::string name() const override { return synth_name; }
    uint16_t technology() const override { return MOD_SYNTH; }

    bool open(std::string& message) override {
        std::lock_guard lock(mutex_);
        std::string missing;
        fl_ = fluid_library(missing);
        if (!fl_) return fail("The built-in synthesizer cannot start (" + missing + ")", message);
        quiet_fluid_logs(*fl_);
        settings_ = fl_->new_fluid_settings();
        fl_->fluid_settings_setnum(settings_, "synth.sample-rate", sample_rate);
        synth_ = settings_ ? fl_->new_fluid_synth(settings_) : nullptr;
        if (!synth_) return fail("The built-in synthesizer cannot start" + fluid_error(), message);
        const std::string font = sound_font();
        if (fl_->fluid_synth_sfload(synth_, font.c_str(), 1) == FLUID_FAILED)
            return fail("The built-in synthesizer cannot load the sound font \"" + font + "\"" +
                            fluid_error(),
                        message);
        const std::string wave = wave_file();
        if (!wave.empty()) return render_into(wave, message) && started();
        const std::string driver = setting_string("AudioDriver", "");
        if (!driver.empty()) fl_->fluid_settings_setstr(settings_, "audio.driver", driver.c_str());
        audio_ = fl_->new_fluid_audio_driver(settings_, synth_);
        if (audio_) return started();
        // No sound card, no JACK, no sound server: the song is not played to nowhere, it is
        // rendered into a file, and the user is told where.
        const std::string why = fluid_error();
        const std::string fallback = fallback_wave_file();
        if (!render_into(fallback, message))
            return fail("The built-in synthesizer cannot open an audio output" + why, message);
        message_box(caption, "The built-in synthesizer has no audio output" + why +
                                 "; it renders into \"" + fallback + "\".");
        return started();
    }

    void close() override {
        std::lock_guard lock(mutex_);
        queue_.stop();
        render_to(platform::now_ns());
        release();
    }

    bool send_short(const uint8_t* bytes, size_t count) override {
        return queue_.push_short(bytes, count);
    }

    LongSend send_long(OutputHandle& handle, MIDIHDR* header) override {
        const uint32_t n = header->buffer_length;
        if (n < 2 || header->data[0] != 0xF0) return LongSend::done;
        return queue_.push_long(handle, header);
    }

    void reset() override { queue_.reset(); }

  private:
    // From here until close only the queue's thread plays into FluidSynth.
    bool started() {
        queue_.start(*this);
        return true;
    }

    void deliver_short(const uint8_t* bytes, size_t count, uint64_t sent_ns) override {
        render_to(sent_ns);
        play(bytes, count);
    }

    void deliver_long(const uint8_t* data, size_t n, uint64_t sent_ns) override {
        render_to(sent_ns);
        const size_t body = data[n - 1] == 0xF7 ? n - 2 : n - 1;
        fl_->fluid_synth_sysex(synth_, reinterpret_cast<const char*>(data + 1), int(body), nullptr,
                               nullptr, nullptr, 0);
    }

    void deliver_reset() override { fl_->fluid_synth_all_notes_off(synth_, -1); }

    bool render_into(const std::string& wave, std::string& message) {
        if (!wav_.open(wave, sample_rate, 2))
            return fail("The built-in synthesizer cannot write \"" + wave + "\"", message);
        start_ns_ = platform::now_ns();
        frames_ = 0;
        return true;
    }

    bool fail(const std::string& why, std::string& message) {
        message = why;
        release();
        return false;
    }

    void release() {
        if (audio_) fl_->delete_fluid_audio_driver(audio_);
        wav_.close();
        if (synth_) fl_->delete_fluid_synth(synth_);
        if (settings_) fl_->delete_fluid_settings(settings_);
        audio_ = nullptr;
        synth_ = nullptr;
        settings_ = nullptr;
    }

    // WAV mode: the file holds exactly as many frames as time has passed from open to `ns`.
    void render_to(uint64_t ns) {
        if (!wav_.is_open() || ns < start_ns_) return;
        const uint64_t due = (ns - start_ns_) * sample_rate / 1000000000u;
        std::array<int16_t, render_chunk_frames * 2> buffer;
        while (frames_ < due) {
            const int n = int(std::min<uint64_t>(render_chunk_frames, due - frames_));
            fl_->fluid_synth_write_s16(synth_, n, buffer.data(), 0, 2, buffer.data(), 1, 2);
            wav_.write(buffer.data(), size_t(n));
            frames_ += uint64_t(n);
        }
    }

    void play(const uint8_t* b, size_t count) {
        const int channel = b[0] & 0x0F;
        const int d1 = count > 1 ? b[1] : 0;
        const int d2 = count > 2 ? b[2] : 0;
        switch (b[0] >> 4) {
        case 0x8:
            fl_->fluid_synth_noteoff(synth_, channel, d1);
            break;
        case 0x9:
            fl_->fluid_synth_noteon(synth_, channel, d1, d2);
            break;
        case 0xA:
            fl_->fluid_synth_key_pressure(synth_, channel, d1, d2);
            break;
        case 0xB:
            fl_->fluid_synth_cc(synth_, channel, d1, d2);
            break;
        case 0xC:
            fl_->fluid_synth_program_change(synth_, channel, d1);
            break;
        case 0xD:
            fl_->fluid_synth_channel_pressure(synth_, channel, d1);
            break;
        case 0xE:
            fl_->fluid_synth_pitch_bend(synth_, channel, d1 | (d2 << 7));
            break;
        default:
            if (b[0] == 0xFF) fl_->fluid_synth_system_reset(synth_);
            break;
        }
    }

    std::mutex mutex_; // open and close
    const FluidLibrary* fl_ = nullptr;
    SendQueue queue_{synth_name};
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_audio_driver_t* audio_ = nullptr;
    WavWriter wav_;
    uint64_t start_ns_ = 0;
    uint64_t frames_ = 0;
};

} // namespace

void add_synth_devices(OutputList& outputs) {
    const std::string font = sound_font();
    if (access(font.c_str(), R_OK) != 0) {
        message_box(caption, "The built-in synthesizer is not available: its sound font \"" + font +
                                 "\" is missing.");
        return;
    }
    outputs.push_back(std::make_shared<SynthOutput>());
}

} // namespace mmsystem
