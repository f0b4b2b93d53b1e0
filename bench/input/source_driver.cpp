// A port driver with two input ports and one output port that takes every byte: the input
// parser measured without a device (the benchmark hands the bytes to the manager itself).
#include "drivers/portdriver.h"

#include <cstring>

extern "C" {
int16_t InstallMIDIPort(int16_t, uint16_t, uint16_t, PORTDRIVER* record) {
    record->in_port_count = 2;
    record->out_port_count = 1;
    std::strcpy(record->port_name, "Source");
    return 1;
}
void RemoveMIDIPort(void) {}
int16_t SendPortByte(int16_t, int16_t) {
    return 1;
}
}
