/*
 * Tests that write a small machine description into a temporary folder, have a Machine load it,
 * and judge the result by the returned error list, the models built and the bytes that pass
 * through the emulated ports. Bytes go in with outp() and come back either from another
 * interface's input or from a Capture. The fixture owns the folder and the current machine; its
 * load() starts a new machine for each text, so one description leaves nothing behind for the
 * next.
 */
#include "machine_fixture.h"
#include "platform/machine.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

using namespace platform;
namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {

class MachineFileTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        // The process id keeps test processes that run side by side out of each other's folder.
        dir = fs::temp_directory_path() / ("virella_machine_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        path = (dir / "machine.ini").string();
    }
    void TearDown() override {
        // The machine goes first, while the folder that its capture file may be streaming into
        // still exists.
        machine.reset();
        fs::remove_all(dir);
        MachineTest::TearDown();
    }
    std::vector<std::string> load(const std::string& text) {
        // The stream is a temporary, so the text is flushed and the file closed at the end of this
        // statement, before load() reads it.
        std::ofstream(path) << text;
        // The assignment destroys the previous machine, which frees its ports before the new one
        // loads the same range.
        machine = std::make_unique<Machine>();
        return machine->load(path);
    }
    fs::path dir;
    std::string path;
    std::unique_ptr<Machine> machine;
};

TEST_F(MachineFileTest, BuildsModelsAndTheirWires) {
    // Model names and the interface name after "loopback:" are written here in another letter case
    // than elsewhere and must still match. The [Notes] section yields neither a model nor an
    // error.
    const auto errors = load("[Interface0]\n"
                             "Model=MPU401\nBase=330\nIRQ=9\nOutput=capture:out.txt\n"
                             "[Interface1]\n"
                             "Model=mpu401-multiport\nBase=300\nIRQ=5\nPorts=2\n"
                             "Output=loopback:interface0\n"
                             "[Notes]\nanything=goes\n");
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(machine->names(), (std::vector<std::string>{"Interface0", "Interface1"}));
    Mpu401Model* plain = machine->model("Interface0");
    Mpu401Model* multi = machine->model("Interface1");
    ASSERT_TRUE(plain && multi);
    // Two ports set the two lowest bits: 0x01 | 0x02 = 0x03.
    EXPECT_EQ(multi->config().port_mask, 0x03);
    EXPECT_EQ(multi->config().revision, 0x08);
    EXPECT_EQ(multi->config().irq, 5);
    EXPECT_EQ(machine->capture("Interface1"), nullptr);
    // Both ends need UART mode: Interface1 to send data as MIDI, Interface0 to accept input.
    // Without it the byte would be dropped.
    outp(0x331, 0x3F);
    outp(0x301, 0x3F);
    outp(0x300, 0xFA);           // out of Interface1 ...
    EXPECT_EQ(inp(0x330), 0xFA); // ... into Interface0's input
    outp(0x330, 0x99);
    EXPECT_EQ(machine->capture("Interface0")->data(), std::vector<uint8_t>{0x99});
    std::vector<CapturedByte> file;
    // The machine still holds out.txt open; this works because a capture writes each byte through
    // at once. The relative name was resolved against the folder of machine.ini.
    ASSERT_TRUE(Capture::read_file((dir / "out.txt").string(), file));
    EXPECT_EQ(file, machine->capture("Interface0")->bytes());
}

TEST_F(MachineFileTest, DeviceOutputsComeFromTheHostsFactory) {
    std::ofstream(path) << "[Interface0]\nOutput=device:Synth\n";
    // This machine lives to the end of the test but built no model, so it does not hold the ports
    // that the second machine needs.
    Machine bare;
    const auto refused = bare.load(path);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_THAT(refused[0], HasSubstr("device:Synth"));
    EXPECT_EQ(bare.size(), 0u) << "without a factory the entry is bad";

    Capture* made = nullptr;
    std::string asked;
    machine = std::make_unique<Machine>();
    // The factory has to be set before load(), which calls it with the text after "device:". It
    // writes to locals of the test by reference.
    machine->set_device_wires([&](const std::string& device, std::string&) {
        asked = device;
        auto wire = std::make_unique<Capture>();
        // The machine takes ownership of the wire; this plain pointer is good only as long as the
        // machine keeps it.
        made = wire.get();
        return std::unique_ptr<MidiWire>(std::move(wire));
    });
    ASSERT_TRUE(machine->load(path).empty());
    EXPECT_EQ(asked, "Synth");
    outp(0x331, 0x3F);
    outp(0x330, 0x90);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->data(), std::vector<uint8_t>{0x90});
}

TEST_F(MachineFileTest, InputCableAndSelfLoop) {
    // Interface0's output feeds two inputs: its own through Output=loopback, and Interface1's
    // through Input=loopback:Interface0. One byte sent must therefore be readable at both data
    // ports.
    const auto errors = load("[Interface0]\nOutput=loopback\n"
                             "[Interface1]\nBase=300\nIRQ=10\nInput=loopback:Interface0\n");
    ASSERT_TRUE(errors.empty()) << errors.front();
    outp(0x331, 0x3F);
    outp(0x301, 0x3F);
    outp(0x330, 0xFE);
    EXPECT_EQ(inp(0x330), 0xFE); // its own input
    EXPECT_EQ(inp(0x300), 0xFE); // and Interface1's
}

TEST_F(MachineFileTest, BadEntriesAreNamedAndLeftOut) {
    struct Case {
        const char* entries;
        const char* message;
    } cases[] = {
        {"Model=SB16", "Model \"SB16\" is not"},
        {"Base=33g", "Base \"33g\" is not a hexadecimal port address"},
        {"IRQ=8", "IRQ 8 is not free"},
        {"IRQ=nine", "IRQ \"nine\" is not an IRQ number"},
        {"Ports=4", "Ports must be 1 for a plain MPU401"},
        {"Model=MPU401-MultiPort\nPorts=9", "Ports \"9\" is not a port count"},
        {"Output=speaker", "Output \"speaker\" is not"},
        {"Output=loopback:Interface7", "\"Interface7\", which is not built"},
        {"Input=alsa", "Input \"alsa\" is not"},
        {"Bsae=300", "unknown key \"Bsae\""},
        {"Base=20", "ports 20..21 are taken"},
        {"Output=capture:no/such/dir/out.txt", "cannot write the capture file"},
    };
    // Each row gives [Interface3] one fault and must yield exactly one error. Base is read as
    // hexadecimal, so Base=20 means ports 0x20 and 0x21, which belong to the interrupt controller.
    for (const Case& c : cases) {
        const auto errors = load(std::string("[Interface3]\n") + c.entries + "\n");
        ASSERT_EQ(errors.size(), 1u) << c.entries;
        EXPECT_THAT(errors[0], HasSubstr(path + " [Interface3]: ")) << c.entries;
        EXPECT_THAT(errors[0], HasSubstr(c.message)) << c.entries;
        // A bad cable is found once the interfaces exist; the interface itself stays.
        const bool cable = std::string(c.entries).find("loopback:") != std::string::npos;
        EXPECT_EQ(machine->size(), cable ? 1u : 0u) << c.entries;
    }
}

TEST_F(MachineFileTest, TwoInterfacesOnOnePortRange) {
    // Neither section gives a Base, so both ask for the default 330. The first in the file gets it
    // and stays; the second is refused.
    const auto errors = load("[Interface0]\n[Interface1]\n");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("[Interface1]: ports 330..331 are taken"));
    EXPECT_EQ(machine->size(), 1u);
}

TEST_F(MachineFileTest, MissingFileAndReload) {
    machine = std::make_unique<Machine>();
    const auto errors = machine->load((dir / "absent.ini").string());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("no machine description"));
    EXPECT_EQ(machine->size(), 0u);
    // The next line loads again into the same Machine, which must drop its old model before it
    // builds: otherwise 330..331 would be reported as taken, as in the test above.
    load("[Interface0]\n");
    EXPECT_TRUE(machine->load(path).empty()); // the first load's model left the bus
    EXPECT_EQ(machine->size(), 1u);
}

} // namespace
