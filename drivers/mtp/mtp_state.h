// The MIDI Time Piece driver's state, shared by its files.
#pragma once
#include "support.h"

#include <atomic>
#include <cstdint>

namespace pxmtp {

constexpr int max_cables = 16;
constexpr uint16_t ring_size = 1024;

struct Time {
    int hours = 0, minutes = 0, seconds = 0, frames = 0;
};

// The stripe dialog's choices, kept from one striping to the next.
struct StripeSettings {
    int rate = 3;  // 0 "24 fps", 1 "25 fps", 2 "30 Drop frame", 3 "30 Non-Drop"
    int level = 1; // 0..4 for +3, +0, -3, -6, -9
    Time start{1, 0, 0, 0};
    Time stop{1, 10, 0, 0};
    Time position; // the last one the interface reported while striping
};

struct Driver {
    std::atomic<int16_t> state{0};
    uint16_t base = 0x340;
    uint8_t irq = 7;     // the line hooked (IRQ 2 arrives as 9)
    int irq_setting = 7; // as installed: what the interrupt select is told
    int cables = 8;
    std::atomic<int16_t> out_cable{-1};
    int in_cable = 0;      // last announced by the interface (receive handler only)
    int message_cable = 0; // where the data bytes of the current message go
    std::atomic<int16_t> sync_mode{0};
    std::atomic<int16_t> sync_port{0};
    drivers::ReceiveRing<ring_size> rings[max_cables];
    platform::InterruptHandler saved_vector = nullptr;
    StripeSettings stripe;
};

extern Driver driver;

void receive_handler();

// Runs the stripe dialog; true when it ended with Stripe (the settings are then updated).
bool ask_stripe_settings();
// Runs the status dialog, which stripes until Cancel; false when the interface did not take
// the stripe or the stop command.
bool stripe_with_status();

} // namespace pxmtp
