// Virtual MIDI devices: outputs that record what they are sent, inputs a test feeds.
#include "mm_registry.h"
#include "mmsystem/mm_virtual.h"

#include "platform/clock.h"

namespace mmsystem {
namespace {

// Keeps a log of what was sent, for a test to read back. mutex_ guards the log, the held headers
// and both flags, since the sending side and the test may run on different threads. Opening and
// closing change nothing, so the log and the flags survive a close and reopen.
class VirtualOutput : public OutputDevice {
  public:
    VirtualOutput(std::string name, uint16_t technology)
        : name_(std::move(name)), technology_(technology) {}
    std::string name() const override { return name_; }
    uint16_t technology() const override { return technology_; }
    bool open(std::string&) override { return true; }
    void close() override {}
    bool send_short(const uint8_t* bytes, size_t count) override {
        std::lock_guard lock(mutex_);
        // The bytes are copied, so the caller may reuse its buffer at once. Both clocks are
        // stored: the time of the call and the moment the message stands for, which differ when
        // the timer served it late.
        sent_.push_back({false, {bytes, bytes + count}, platform::now_ns(), platform::moment_ns()});
        return true;
    }
    LongSend send_long(OutputHandle& handle, MIDIHDR* header) override {
        std::lock_guard lock(mutex_);
        // Checked before anything is recorded, so a message refused once and then sent again
        // appears in the log once.
        if (refuse_) return LongSend::full;
        sent_.push_back({true,
                         {header->data, header->data + header->buffer_length},
                         platform::now_ns(),
                         platform::moment_ns()});
        if (!hold_) return LongSend::done;
        // Only the pointers are kept: the handle and the header must stay valid until release()
        // hands them back. The message itself is already in the log by now.
        held_.push_back({&handle, header});
        return LongSend::kept;
    }
    void reset() override { release(); }

    std::vector<SentMessage> sent() {
        std::lock_guard lock(mutex_);
        return sent_;
    }
    // Affects later messages only. Switching it off does not complete the headers already held;
    // that takes release() or reset().
    void hold(bool on) {
        std::lock_guard lock(mutex_);
        hold_ = on;
    }
    void refuse(bool on) {
        std::lock_guard lock(mutex_);
        refuse_ = on;
    }
    void release() {
        std::vector<Held> done;
        {
            std::lock_guard lock(mutex_);
            // Taking the whole list under the lock completes each held header once, even if two
            // threads release together. The callbacks then run without the lock, because one that
            // sends again would otherwise deadlock on mutex_. With two headers held, both complete
            // in the order sent; one held during those callbacks waits for the next release.
            done.swap(held_);
        }
        for (const Held& h : done) h.handle->long_done(h.header);
    }

  private:
    struct Held {
        OutputHandle* handle;
        MIDIHDR* header;
    };
    std::string name_;
    uint16_t technology_;
    std::mutex mutex_;
    std::vector<SentMessage> sent_;
    std::vector<Held> held_;
    bool hold_ = false;
    bool refuse_ = false;
};

class VirtualInput : public InputDevice {
  public:
    explicit VirtualInput(std::string name) : name_(std::move(name)) {}
    std::string name() const override { return name_; }
    bool open(InputSink* sink, std::string&) override {
        std::lock_guard lock(mutex_);
        sink_ = sink;
        return true;
    }
    void close() override {
        std::lock_guard lock(mutex_);
        sink_ = nullptr;
    }
    // Delivery holds the device lock, so close waits for a delivery in progress.
    bool feed(const std::vector<uint8_t>& bytes, bool is_long) {
        std::lock_guard lock(mutex_);
        // A closed input drops the bytes, and the false result tells the test so.
        if (!sink_) return false;
        if (is_long)
            sink_->long_message(bytes.data(), bytes.size());
        else
            sink_->short_message(bytes.data(), bytes.size());
        return true;
    }

  private:
    std::string name_;
    // Recursive, so that a sink may close or feed this same input from inside its own callback.
    std::recursive_mutex mutex_;
    InputSink* sink_ = nullptr;
};

// A device's index is its position in its vector, counted separately for outputs and inputs.
// Devices are only appended or all cleared together, so an index stays valid until the removal.
struct VirtualDevices {
    std::mutex mutex;
    std::vector<std::shared_ptr<VirtualOutput>> outputs;
    std::vector<std::shared_ptr<VirtualInput>> inputs;
};

VirtualDevices& virtuals() {
    // Never freed, so it stays usable while other static objects are destroyed at exit.
    static VirtualDevices* v = new VirtualDevices;
    return *v;
}

std::shared_ptr<VirtualOutput> output_at(int index) {
    VirtualDevices& v = virtuals();
    std::lock_guard lock(v.mutex);
    if (index < 0 || size_t(index) >= v.outputs.size()) return nullptr;
    // The returned pointer shares ownership, so the device outlives the lock even if the lists are
    // cleared meanwhile. With two outputs, 0 and 1 are found; 2 and -1 give null.
    return v.outputs[size_t(index)];
}

std::shared_ptr<VirtualInput> input_at(int index) {
    VirtualDevices& v = virtuals();
    std::lock_guard lock(v.mutex);
    if (index < 0 || size_t(index) >= v.inputs.size()) return nullptr;
    return v.inputs[size_t(index)];
}

} // namespace

void add_virtual_devices(OutputList& outputs, InputList& inputs) {
    VirtualDevices& v = virtuals();
    std::lock_guard lock(v.mutex);
    // The lists share the same objects, so what is sent through a listed device can be read back
    // by its index.
    outputs.insert(outputs.end(), v.outputs.begin(), v.outputs.end());
    inputs.insert(inputs.end(), v.inputs.begin(), v.inputs.end());
}

int add_virtual_output(const std::string& name, uint16_t technology) {
    int index;
    {
        VirtualDevices& v = virtuals();
        std::lock_guard lock(v.mutex);
        v.outputs.push_back(std::make_shared<VirtualOutput>(name, technology));
        // Read under the same lock as the append, so a concurrent add cannot shift it.
        index = int(v.outputs.size()) - 1;
    }
    // Called after the lock is released, since add_virtual_devices takes the same non-recursive
    // mutex.
    ensure_devices(true);
    return index;
}

int add_virtual_input(const std::string& name) {
    int index;
    {
        VirtualDevices& v = virtuals();
        std::lock_guard lock(v.mutex);
        v.inputs.push_back(std::make_shared<VirtualInput>(name));
        index = int(v.inputs.size()) - 1;
    }
    ensure_devices(true);
    return index;
}

bool remove_virtual_devices() {
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        // Nothing is removed while any handle is open.
        if (r.open_handles != 0) return false;
    }
    {
        VirtualDevices& v = virtuals();
        std::lock_guard lock(v.mutex);
        v.outputs.clear();
        v.inputs.clear();
    }
    ensure_devices(true);
    return true;
}

std::vector<SentMessage> virtual_output_messages(int index) {
    const std::shared_ptr<VirtualOutput> d = output_at(index);
    // An unknown index gives the same empty list as an output that was sent nothing.
    return d ? d->sent() : std::vector<SentMessage>{};
}

void hold_long_messages(int index, bool hold) {
    if (const std::shared_ptr<VirtualOutput> d = output_at(index)) d->hold(hold);
}

void refuse_long_messages(int index, bool refuse) {
    if (const std::shared_ptr<VirtualOutput> d = output_at(index)) d->refuse(refuse);
}

void release_long_messages(int index) {
    if (const std::shared_ptr<VirtualOutput> d = output_at(index)) d->release();
}

bool virtual_input_short(int index, const std::vector<uint8_t>& message) {
    const std::shared_ptr<VirtualInput> d = input_at(index);
    // False means either an unknown index or an input that is not open.
    return d && d->feed(message, false);
}

bool virtual_input_long(int index, const std::vector<uint8_t>& bytes) {
    const std::shared_ptr<VirtualInput> d = input_at(index);
    return d && d->feed(bytes, true);
}

} // namespace mmsystem
