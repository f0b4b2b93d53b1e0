// Device models of the CMS MIDI cards: ACIA pairs (one 6850 per port at base + 2 x n), and on
// the 401-II and the 444 an MPU-401-style UART as port 0 at the base itself.
//   401-II: port 0 the UART on irq, port 1 an ACIA at base + 2 on irq1.
//   444:    port 0 the UART, ports 1..3 ACIAs, all on irq.
//   101/104: ports 0..n-1 ACIAs from the base, all on irq (only port 0 has an input).
// Each port's output reaches the wire with its port number.
#pragma once
#include "platform/acia6850_model.h"
#include "platform/mpu401_model.h"

#include <memory>
#include <vector>

namespace platform {

enum class CmsCard { c401, c444, c101 };

struct CmsConfig {
    CmsCard card = CmsCard::c401;
    uint16_t base = 0x300;
    uint8_t irq = 5;
    uint8_t irq1 = 7;        // the 401-II's second port
    int ports = 2;           // 401-II: 2; 444: 4; 101/104: 1..4
    bool answers = true;     // false: the UART port never acknowledges
    bool stuck_busy = false; // no port ever takes a byte
};

class CmsModel {
  public:
    CmsModel(const CmsConfig& config, MidiWire* out);
    bool attached() const;
    int ports() const { return int(acias_.size()) + (uart_ ? 1 : 0); }
    // MIDI arriving at a port's input.
    void feed_input(int port, const uint8_t* bytes, size_t count);
    // The MPU-style port 0 (null on the 101/104) and the ACIA of a port (null for the UART).
    Mpu401Model* uart() const { return uart_.get(); }
    Acia6850Model* acia(int port) const;
    const CmsConfig& config() const { return config_; }

  private:
    CmsConfig config_;
    std::unique_ptr<Mpu401Model> uart_;
    std::vector<std::unique_ptr<Acia6850Model>> acias_;
};

} // namespace platform
