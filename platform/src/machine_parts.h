// The emulated machine's built-in parts as the port bus reaches them: the two 8259 interrupt
// controllers and the 8253 with the speaker gate. Internal to the platform library.
#pragma once
#include <cstdint>

namespace platform::detail {

// 8259 pair: ports 0x20/0x21 (master) and 0xA0/0xA1 (slave).
bool pic_port(uint16_t port);
uint8_t pic_read(uint16_t port);
void pic_write(uint16_t port, uint8_t value);
void pic_request(int irq);
// Moves the highest-priority deliverable request into service and returns its vector, or -1.
int pic_acknowledge_next();
bool pic_has_deliverable();
void pic_reset();

// 8253 at 0x40..0x43 and port 0x61.
bool pit_port(uint16_t port);
uint8_t pit_read(uint16_t port);
void pit_write(uint16_t port, uint8_t value);
void pit_reset();

// Runs the handlers of deliverable requests on this thread unless another thread holds the
// interrupt flag (that thread delivers them when it lets go) or this thread disabled them.
void deliver_pending();

} // namespace platform::detail
