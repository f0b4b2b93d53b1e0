// One interface of the machine description: which model a section asks for, its settings as
// the section gives them, and the model built from them. Internal to the platform library.
#pragma once
#include "platform/cms_model.h"
#include "platform/midi_wire.h"
#include "platform/midiator_model.h"
#include "platform/mpu401_model.h"
#include "platform/mqx_model.h"
#include "platform/mtp_model.h"

#include <memory>
#include <optional>
#include <string>

namespace platform::detail {

enum class ModelKind { mpu401, mpu401_multi, mqx, mtp, cms401, cms444, cms101, midiator };

// What a section's values come through; the machine file's reader implements it.
class SectionValues {
  public:
    virtual ~SectionValues() = default;
    // A number in the given radix, at most max; the default when the key is absent (no value
    // at all when def is null). A bad value is reported through fail() and gives no value.
    virtual std::optional<unsigned long> number(const char* key, const char* def, int radix,
                                                unsigned long max, const char* what) = 0;
    virtual bool has(const char* key) = 0;
    virtual void fail(const std::string& why) = 0;
};

struct ModelSettings {
    ModelKind kind = ModelKind::mpu401;
    Mpu401Config mpu;
    MqxConfig mqx;
    MtpConfig mtp;
    CmsConfig cms;
    MidiatorConfig midiator;
};

// The model a Model= value names (without case); false when it names none.
bool find_model(const std::string& model, ModelKind& kind);
// Every model name, for a message: "MPU401, MPU401-MultiPort, ...".
std::string model_list();
// Whether a key of the machine file may appear in a section of this model.
bool model_takes_key(ModelKind kind, const std::string& key);
// The settings a section gives; each bad value is reported through values.fail().
ModelSettings read_model(ModelKind kind, SectionValues& values);

// The model of one interface, attached to the bus while it lives.
class BuiltModel {
  public:
    BuiltModel(const ModelSettings& settings, MidiWire* out);
    bool attached() const;
    // Its first and last port, for a message about a taken range.
    uint16_t first_port() const;
    uint16_t last_port() const;
    // MIDI arriving at an input: port n of a multi-input model, else its one input.
    void feed_input(int port, const uint8_t* bytes, size_t count) const;

    Mpu401Model* mpu() const { return mpu_.get(); }
    MqxModel* mqx() const { return mqx_.get(); }
    MtpModel* mtp() const { return mtp_.get(); }
    CmsModel* cms() const { return cms_.get(); }
    MidiatorModel* midiator() const { return midiator_.get(); }

  private:
    ModelSettings settings_;
    std::unique_ptr<Mpu401Model> mpu_;
    std::unique_ptr<MqxModel> mqx_;
    std::unique_ptr<MtpModel> mtp_;
    std::unique_ptr<CmsModel> cms_;
    std::unique_ptr<MidiatorModel> midiator_;
};

} // namespace platform::detail
