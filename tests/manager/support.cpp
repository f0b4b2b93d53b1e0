/*
 * Prepares the surroundings a manager test runs in and moves them through virtual time. SetUp
 * makes a temporary directory, enables the test clock and binds both fake drivers; the manager is
 * created later, by make_manager or the first open_client, so a test can write its settings before
 * that. step() marks the fakes with a running interrupt count before it advances the clock, and
 * sent() later selects accepted bytes by that count.
 */
#include "support.h"

#include "platform/clock.h"
#include "platform/module.h"
#include "platform/portbus.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace midiplx::test {

// The bytes are laid down first and the index is published once at the end, so a reader sees all
// of them or none. Room is not checked: a write index that catches up with the read index makes
// the ring look empty.
void Ring::put(std::initializer_list<uint8_t> bytes) {
    RINGBUF* r = get();
    uint16_t w = r->write;
    for (uint8_t b : bytes) {
        data()[w] = b;
        w = uint16_t(w + 1 >= r->size ? 0 : w + 1);
    }
    ring::store_write(r, w);
}

std::vector<uint8_t> Ring::contents() {
    RINGBUF* r = get();
    std::vector<uint8_t> out;
    for (uint16_t i = r->read; i != r->write; i = uint16_t(i + 1 >= r->size ? 0 : i + 1))
        out.push_back(data()[i]);
    return out;
}

std::vector<uint8_t> le32(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

std::string hex(const std::vector<uint8_t>& bytes) {
    std::string s;
    char b[4];
    for (uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%s%02X", s.empty() ? "" : " ", v);
        s += b;
    }
    return s;
}

namespace {
// The module is handed back even when a symbol is absent, so that TearDown can still free it.
FakeDriverControl* bind_fake(const char* file, void*& module) {
    module = platform::load_module(file);
    if (!module) return nullptr;
    auto control = reinterpret_cast<FakeDriverControl* (*)()>(
        platform::module_symbol(module, "fake_driver_control"));
    auto reset = reinterpret_cast<void (*)()>(platform::module_symbol(module, "fake_driver_reset"));
    if (!control || !reset) return nullptr;
    reset();
    return control();
}
} // namespace

void ManagerTest::SetUp() {
    // mkdtemp replaces the X's in place, so this has to be a writable array.
    char tmpl[] = "/tmp/manager_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    setenv("VIRELLA_HOME", dir_.c_str(), 1);
    platform::test_clock::enable();
    platform::reset_machine();
    fake_ = bind_fake("fakedrv.so", fake_module_);
    fake2_ = bind_fake("fakedrv2.so", fake2_module_);
    ASSERT_NE(fake_, nullptr) << "fakedrv.so not found in " << platform::driver_directory();
    ASSERT_NE(fake2_, nullptr);
}

void ManagerTest::TearDown() {
    // The manager was given pointers into rings_ and works with the drivers, so it has to end
    // before either goes.
    manager_.reset();
    rings_.clear();
    if (fake_module_) platform::free_module(fake_module_);
    if (fake2_module_) platform::free_module(fake2_module_);
    platform::reset_machine();
    platform::test_clock::disable();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void ManagerTest::write_settings(const std::string& text) {
    std::ofstream(dir_ + "/MPlxDemo.INI") << text;
}

void ManagerTest::settings_with_fake(const std::string& params) {
    write_settings("[MIDIPlx.Ports]\nfakedrv.so=" + params + "\n");
}

void ManagerTest::make_manager() {
    manager_ = std::make_unique<Manager>(host_);
}

// Client n gets rings_[2n] for input and rings_[2n + 1] for output, as long as no other ring was
// added in between.
int16_t ManagerTest::open_client(uint16_t window, int16_t flags, uint16_t out_size) {
    if (!manager_) make_manager();
    rings_.push_back(std::make_unique<Ring>(800));
    Ring& in = *rings_.back();
    rings_.push_back(std::make_unique<Ring>(out_size));
    Ring& out = *rings_.back();
    return manager_->OPENMIDI(1, window, flags, in.get(), out.get());
}

void ManagerTest::use_timer(int16_t period) {
    manager_->MIDIREMOVETIMER();
    ASSERT_EQ(manager_->MIDIINSTALLTIMER(period, 0), 1);
}

void ManagerTest::step(int n) {
    for (int i = 0; i < n; ++i) {
        ++steps_;
        fake_->stamp = fake2_->stamp = steps_;
        platform::test_clock::step();
    }
}

int16_t ManagerTest::start_clock(bool from_zero) {
    // The hook stays set after the start. Steps made during the start delay count in steps_ too,
    // so a test that needs the song's origin reads steps_ afterwards.
    host_.on_yield = [this] { step(); };
    int16_t r = manager_->STARTMIDICLOCK(from_zero ? 1 : 0);
    return r;
}

std::vector<FakeSent> ManagerTest::sent_records() const {
    return std::vector<FakeSent>(fake_->sent, fake_->sent + fake_->sent_count);
}

std::vector<uint8_t> ManagerTest::sent(uint32_t from, uint32_t to) const {
    std::vector<uint8_t> out;
    for (const FakeSent& s : sent_records())
        if (s.stamp >= from && s.stamp <= to) out.push_back(s.byte);
    return out;
}

void ManagerTest::clear_sent() {
    fake_->sent_count = 0;
}

} // namespace midiplx::test
