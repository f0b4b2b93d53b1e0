// The machine file's other interface models: each built where its section says, with its own
// keys, its output ports reaching the wire by number, its dead or odd variants, and cables
// between interfaces of different models.
#include "machine_fixture.h"
#include "platform/bios_data.h"
#include "platform/machine.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <functional>

using namespace platform;
namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {

// Leaves out the time of capture, so a case states only which bytes left, where, and in what
// order.
struct PortByte {
    uint8_t port;
    uint8_t byte;
    bool operator==(const PortByte&) const = default;
};

// Holds one machine built from a settings file in a directory of its own. A test may call load
// repeatedly; each call replaces the file and the machine, so no model state passes from one case
// to the next.
class MachineModelsTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        reset_bios_data();
        // The process number keeps test programs running side by side out of each other's files.
        dir = fs::temp_directory_path() / ("virella_models_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        path = (dir / "machine.ini").string();
    }
    void TearDown() override {
        // The models go before the base class resets the machine they are attached to.
        machine.reset();
        fs::remove_all(dir);
        MachineTest::TearDown();
    }
    std::vector<std::string> load(const std::string& text) {
        // The old machine is destroyed first, so two machines do not hold the same ports at once.
        machine.reset();
        // The unnamed stream closes at the end of this statement, so the text is in the file
        // before load reads it.
        std::ofstream(path) << text;
        machine = std::make_unique<Machine>();
        return machine->load(path);
    }
    std::vector<PortByte> captured(const char* name) const {
        std::vector<PortByte> out;
        // An interface without a capture gives an empty list, which then fails against the bytes a
        // case expects.
        if (Capture* c = machine->capture(name))
            for (const CapturedByte& b : c->bytes()) out.push_back({b.port, b.byte});
        return out;
    }
    fs::path dir;
    std::string path;
    std::unique_ptr<Machine> machine;
};

// The MIDIATOR's status announcement: three DTR rising edges, RTS 1 and the port's two bits.
void midiator_status(uint16_t base, int port, uint8_t status) {
    // Port 2 gives RTS 1, 1, 0 and port 3 gives 1, 1, 1.
    for (int rts : {1, (port >> 1) & 1, port & 1}) {
        outp(uint16_t(base + 4), uint8_t(8 + 2 * rts));
        outp(uint16_t(base + 4), uint8_t(9 + 2 * rts));
    }
    // Bit 7 is removed because the three edges stand for it: status 95 is written as 15 and
    // reaches the wire as 95.
    outp(base, status & 0x7F);
}

// A 6850 after its master reset and a clock divide.
void acia_on(uint16_t status_port) {
    outp(status_port, 0x03);
    outp(status_port, 0x15);
}

TEST_F(MachineModelsTest, EachModelIsBuiltWhereItsSectionSaysAndNumbersItsOutputs) {
    // The settings are checked before the byte is driven, so a wrong port can be told from a wrong
    // setting.
    struct Case {
        const char* section;
        std::function<bool(const Machine&)> built; // its settings reached the model
        std::function<void()> drive;               // a byte out of one of its outputs
        std::vector<PortByte> expected;
    } cases[] = {
        {"Model=MQX32M\nBase=320\nIRQ=10\nPorts=2\nCaps=4",
         [](const Machine& m) {
             // Ports=2 becomes the mask 03, one bit for each output. The model has its own
             // accessor, and the general one must give null for it.
             const MqxModel* q = m.mqx("Interface0");
             return q && q->config().irq == 10 && q->config().port_mask == 0x03 &&
                    q->config().caps == 0x04 && !m.model("Interface0");
         },
         [] {
             outp(0x321, 0x3F); // UART mode
             outp(0x321, 0x02); // second output
             outp(0x320, 0x90);
         },
         {{1, 0x90}}},
        {"Model=MTP\nBase=350\nUnits=2",
         [](const Machine& m) {
             const MtpModel* t = m.mtp("Interface0");
             return t && t->config().base == 0x350 && t->config().units == 2;
         },
         [] {
             // The data port is the base plus 2. Cable 11 lies beyond the eight of a single unit,
             // so the byte arrives only if Units=2 took effect.
             for (uint8_t b : {0xF5, 0x0B, 0x90}) outp(0x352, b); // cable 11 is the 11th: port 10
         },
         {{10, 0x90}}},
        {"Model=CMS401\nIRQ=5\nIRQ1=10",
         [](const Machine& m) {
             // This card has a UART as port 0 at 300 and 301, and a 6850 as port 1 at 302 and 303.
             // IRQ goes to the first and IRQ1 to the second.
             const CmsModel* c = m.cms("Interface0");
             return c && c->ports() == 2 && c->acia(1)->config().irq == 10 &&
                    c->uart()->config().irq == 5;
         },
         [] {
             acia_on(0x302);
             outp(0x303, 0x91);
             outp(0x301, 0x3F);
             outp(0x300, 0x92);
         },
         {{1, 0x91}, {0, 0x92}}},
        {"Model=CMS444\nBase=310",
         [](const Machine& m) {
             const CmsModel* c = m.cms("Interface0");
             // Each port takes two addresses, so port 3 stands at 310 + 2 * 3 = 316.
             return c && c->ports() == 4 && c->acia(3)->config().base == 0x316;
         },
         [] {
             acia_on(0x316);
             outp(0x317, 0x93);
         },
         {{3, 0x93}}},
        {"Model=CMS101\nBase=320\nPorts=4",
         [](const Machine& m) {
             const CmsModel* c = m.cms("Interface0");
             // With no UART on this card, port 0 is a 6850 too and stands at the base itself.
             return c && c->ports() == 4 && !c->uart() && c->acia(0)->config().base == 0x320;
         },
         [] {
             acia_on(0x326);
             outp(0x327, 0x94);
         },
         {{3, 0x94}}},
        {"Model=MIDIATOR\nBase=3F8\nIRQ=4\nPorts=3",
         [](const Machine& m) {
             const MidiatorModel* k = m.midiator("Interface0");
             return k && k->config().irq == 4 && k->config().outputs == 3 &&
                    find_bios_serial_port(0x3F8) == 0;
         },
         [] {
             // The data byte 40 follows to port 2 without a new announcement. The status for port
             // 3 must leave nothing on the wire, since Ports=3 ends at port 2.
             midiator_status(0x3F8, 2, 0x95);
             outp(0x3F8, 0x40);
             midiator_status(0x3F8, 3, 0x96); // the MS-103 has no fourth socket
         },
         {{2, 0x95}, {2, 0x40}}},
    };
    for (const Case& c : cases) {
        const auto errors = load(std::string("[Interface0]\n") + c.section + "\nOutput=capture\n");
        // The message is evaluated only on failure, so the first error is not read from an empty
        // list.
        ASSERT_TRUE(errors.empty()) << c.section << ": " << errors.front();
        EXPECT_TRUE(c.built(*machine)) << c.section;
        c.drive();
        EXPECT_EQ(captured("Interface0"), c.expected) << c.section;
    }
    // The MIDIATOR is the last case, so its machine still stands here, with its port first in the
    // BIOS table until this reset.
    machine.reset();
    EXPECT_EQ(find_bios_serial_port(0x3F8), -1) << "the serial port left the BIOS table with it";
}

TEST_F(MachineModelsTest, DeadAndOddInterfacesAsTheirFlagsMakeThem) {
    struct Case {
        const char* section;
        const char* flag;
        // Reads a value the flag should change. It runs once on a plain machine and once on a
        // flagged one, and the two results must differ.
        std::function<uint8_t()> probe;
    } cases[] = {
        {"Model=MQX32M", "Busy=1", [] { return uint8_t(inp(0x331) & 0x40); }},
        {"Model=MQX32M", "Answers=0",
         [] {
             // Bit 7 of the status is low while a byte waits. The reset's acknowledge makes the
             // plain card give 0, and a silent card gives 80.
             outp(0x331, 0xFF);
             return uint8_t(inp(0x331) & 0x80); // no acknowledge waits
         }},
        {"Model=MTP", "Busy=1", [] { return inp(0x341); }},
        {"Model=MTP", "TimeCode=1", [] { return inp(0x341) == 0x03 ? inp(0x340) : 0; }},
        {"Model=MTP", "Answers=0",
         [] {
             for (uint8_t b : {0xF0, 0x00, 0x00, 0x33, 0x04, 0x02, 0x00, 0xF7}) outp(0x342, b);
             return inp(0x341); // identify answered: a byte waits
         }},
        {"Model=CMS444", "Answers=0",
         [] {
             outp(0x301, 0xFF);
             return uint8_t(inp(0x301) & 0x80);
         }},
        {"Model=CMS101", "Busy=1",
         [] {
             acia_on(0x300);
             return uint8_t(inp(0x300) & 0x02); // the transmitter never empties
         }},
        {"Model=MIDIATOR", "Busy=1", [] { return uint8_t(inp(0x2FE) & 0x40); }},
        {"Model=MIDIATOR", "FIFO=1", [] { return inp(0x2FA); }},
    };
    for (const Case& c : cases) {
        const std::string plain = std::string("[Interface0]\n") + c.section + "\n";
        ASSERT_TRUE(load(plain).empty()) << c.section;
        // This must be read before the second load, which destroys the plain machine.
        const uint8_t usual = c.probe();
        const auto errors = load(plain + c.flag + "\n");
        ASSERT_TRUE(errors.empty()) << c.section << " " << c.flag << ": " << errors.front();
        EXPECT_NE(c.probe(), usual) << c.section << " " << c.flag;
    }
}

// Each section holds one mistake and must give one message, naming the file, the section and the
// entry. Four 6850s at FFFA would end at FFFA + 7 = 10001, past the last 16-bit port address.
TEST_F(MachineModelsTest, BadEntriesOfEachModelAreNamed) {
    struct Case {
        const char* entries;
        const char* message;
    } cases[] = {
        {"Model=MTP\nIRQ=7", "key \"IRQ\" does not apply to model MTP"},
        {"Model=MTP\nUnits=3", "Units \"3\" is not 1 or 2"},
        {"Model=MTP\nUnits=0", "Units must be 1 or 2"},
        {"Model=CMS444\nRevision=1", "key \"Revision\" does not apply to model CMS444"},
        {"Model=CMS444\nIRQ1=7", "key \"IRQ1\" does not apply"},
        {"Model=CMS401\nIRQ1=8", "IRQ1 8 is not free"},
        {"Model=CMS101\nPorts=5", "Ports \"5\" is not a port count"},
        {"Model=CMS101\nAnswers=0", "key \"Answers\" does not apply"},
        {"Model=CMS101\nPorts=4\nBase=FFFA", "Base \"FFFA\" is not a hexadecimal port address"},
        {"Model=MQX32M\nCaps=9", "Caps \"9\" is not a capability mask"},
        {"Model=MQX32M\nPorts=0", "Ports must be 1..8"},
        {"Model=MQX32M\nUnits=1", "key \"Units\" does not apply"},
        {"Model=MIDIATOR\nPorts=0", "Ports must be 1..4"},
        {"Model=MIDIATOR\nFIFO=2", "FIFO \"2\" is not 0 or 1"},
        {"Model=MIDIATOR\nIRQ=0", "IRQ 0 is not free"},
        {"Model=MPU401\nFIFO=1", "key \"FIFO\" does not apply to model MPU401"},
        {"Model=Midiator2", "is not one of MPU401, MPU401-MultiPort, MQX32M, MTP"},
    };
    for (const Case& c : cases) {
        const auto errors = load(std::string("[Interface2]\n") + c.entries + "\n");
        // Checked with an assertion that ends the test, since the first message is read next.
        ASSERT_EQ(errors.size(), 1u) << c.entries;
        EXPECT_THAT(errors[0], HasSubstr(path + " [Interface2]: ")) << c.entries;
        EXPECT_THAT(errors[0], HasSubstr(c.message)) << c.entries;
        // A section with a bad entry builds nothing, not even a model with default settings.
        EXPECT_EQ(machine->size(), 0u) << c.entries;
    }
}

// The first section names no model and gets an MPU-401 inside the range the second one needs.
// Three 6850s take 2 * 3 ports, 300 to 305, so an MPU-401 at 304 is in the way although the base
// itself is free.
TEST_F(MachineModelsTest, ATakenRangeIsTheWholeRangeOfTheModel) {
    struct Case {
        const char* first;
        const char* second;
        const char* message;
    } cases[] = {
        {"Base=306", "Model=CMS444\nBase=300", "ports 300..307 are taken"},
        {"Base=342", "Model=MTP\nBase=340", "ports 340..342 are taken"},
        {"Base=2FE", "Model=MIDIATOR\nBase=2F8", "ports 2F8..2FF are taken"},
        {"Base=304", "Model=CMS101\nBase=300\nPorts=3", "ports 300..305 are taken"},
    };
    for (const Case& c : cases) {
        const auto errors =
            load(std::string("[Interface0]\n") + c.first + "\n[Interface1]\n" + c.second + "\n");
        ASSERT_EQ(errors.size(), 1u) << c.second;
        EXPECT_THAT(errors[0], HasSubstr(std::string("[Interface1]: ") + c.message)) << c.second;
        EXPECT_EQ(machine->names(), std::vector<std::string>{"Interface0"}) << c.second;
        // A port with no device reads FF. The cases based at 300 would show here a model that was
        // attached before its range was refused.
        EXPECT_EQ(inp(0x300), 0xFF) << c.second << ": the refused model left no port behind";
    }
    // With the MPU-401 elsewhere, the same sections build.
    const auto errors = load("[Interface0]\nBase=330\n[Interface1]\nModel=CMS101\nPorts=3\n");
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(machine->size(), 2u);
}

std::vector<uint8_t> mtp_input() {
    std::vector<uint8_t> bytes;
    while ((inp(0x341) & 0x01) && bytes.size() < 64) bytes.push_back(inp(0x340));
    return bytes;
}

TEST_F(MachineModelsTest, CablesKeepThePortNumberWhereTheTargetHasIt) {
    // The MTP feeds itself, the CMS444 sends to the MTP, and the MIDIATOR listens to the CMS444,
    // so one byte from the CMS444 arrives in two places.
    const auto errors = load("[Interface0]\nModel=MTP\nOutput=loopback\n"
                             "[Interface1]\nModel=CMS444\nOutput=loopback:Interface0\n"
                             "[Interface2]\nModel=MIDIATOR\nInput=loopback:Interface1\n");
    ASSERT_TRUE(errors.empty()) << errors.front();
    // The MTP's cable 4 comes back on its input cable 4.
    for (uint8_t b : {0xF5, 0x04, 0xF8}) outp(0x342, b);
    EXPECT_EQ(mtp_input(), (std::vector<uint8_t>{0xF5, 0x04, 0xF8}));
    // The 444's port 2 reaches the MTP's cable 2 and the MIDIATOR's one input.
    acia_on(0x304);
    // The 6850 at 304 is port 2 counting from 0, which the MTP announces counting from 1, as F5
    // 03. The MIDIATOR has no input 2 and takes the byte on its single one, split into 7A and the
    // DCD bit.
    outp(0x305, 0xFA);
    EXPECT_EQ(mtp_input(), (std::vector<uint8_t>{0xF5, 0x03, 0xFA}));
    EXPECT_EQ(inp(0x2FD) & 0x01, 0x01);
    EXPECT_EQ(inp(0x2F8), 0x7A) << "seven bits in the data register";
    EXPECT_EQ(inp(0x2FE) & 0x80, 0x80) << "the eighth on DCD";
    // Port 0 of a CMS card is its UART, which takes input only in UART mode.
    EXPECT_TRUE(machine->feed_input("Interface1", 9, std::vector<uint8_t>{0x55}.data(), 1));
    // The 55 fed before this command is dropped although feed_input returned true, so the first
    // byte read below is 66.
    outp(0x301, 0x3F);
    EXPECT_TRUE(machine->feed_input("Interface1", 9, std::vector<uint8_t>{0x66}.data(), 1));
    EXPECT_EQ(inp(0x301) & 0x80, 0) << "a port the card lacks is its first";
    EXPECT_EQ(inp(0x300), 0x66);
    // An unknown interface name is refused, unlike an unknown port number.
    EXPECT_FALSE(machine->feed_input("Interface7", 0, std::vector<uint8_t>{0x55}.data(), 1));
}

} // namespace
