// Handle bookkeeping shared by the output and input functions: the set of live handles (so a
// stale or foreign handle is refused, not followed) and the opening of devices by count.
#pragma once
#include "mm_registry.h"

namespace mmsystem {

void add_live_handle(const void* handle);
void remove_live_handle(const void* handle);
bool live_handle(const void* handle);
// The lock held while devices open and close: a client call, never on a real-time path.
std::mutex& open_mutex();

// The callback given to an open call, or an error for a kind of callback not supported.
MMRESULT callback_of(uintptr_t callback, uint32_t flags, MIDICALLBACK* out);

} // namespace mmsystem
