// A port driver that takes every byte at once: the output loop measured without a device.
#include "drivers/portdriver.h"

#include <cstring>

namespace {
unsigned long bytes_taken = 0;
}

extern "C" {
int16_t InstallMIDIPort(int16_t, uint16_t, uint16_t, PORTDRIVER* record) {
    record->in_port_count = 0;
    record->out_port_count = 16;
    std::strcpy(record->port_name, "Sink");
    return 1;
}
void RemoveMIDIPort(void) {}
int16_t SendPortByte(int16_t byte, int16_t) {
    bytes_taken += uint8_t(byte);
    return 1;
}
unsigned long sink_bytes_taken(void) {
    return bytes_taken;
}
}
