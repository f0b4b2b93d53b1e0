// Shared blocks this program hands to the manager: rings and tempo buffers in sealed memfds.
#pragma once
#include "channel.h"

#include <cstddef>

namespace midiplx::client {
// The block that starts at address, or false when address is not a block of ours.
bool find_block(const void* address, ipc::SharedBlock& out);
} // namespace midiplx::client
