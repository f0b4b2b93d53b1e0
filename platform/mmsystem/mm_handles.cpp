/*
 * Keeps the addresses of open handles in one locked set, so a client's pointer is checked by
 * lookup alone, and decodes the callback given to open calls.
 */
#include "mm_handles.h"

#include <unordered_set>

namespace mmsystem {
namespace {

struct LiveHandles {
    std::mutex mutex;
    std::unordered_set<const void*> handles;
};

// Never freed, so calls made during static destruction still find the set and its mutex.
LiveHandles& live() {
    static LiveHandles* l = new LiveHandles;
    return *l;
}

constexpr uint32_t callback_type_mask = 0x70000;

} // namespace

void add_live_handle(const void* handle) {
    std::lock_guard lock(live().mutex);
    live().handles.insert(handle);
}

void remove_live_handle(const void* handle) {
    std::lock_guard lock(live().mutex);
    live().handles.erase(handle);
}

bool live_handle(const void* handle) {
    std::lock_guard lock(live().mutex);
    return handle && live().handles.count(handle) != 0;
}

std::mutex& open_mutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}

// Bits outside the mask are ignored: 0x30008 counts as CALLBACK_FUNCTION. Another kind, such as
// 0x10000, fails and leaves *out unwritten.
MMRESULT callback_of(uintptr_t callback, uint32_t flags, MIDICALLBACK* out) {
    switch (flags & callback_type_mask) {
    case CALLBACK_NULL:
        *out = nullptr;
        return MMSYSERR_NOERROR;
    case CALLBACK_FUNCTION:
        *out = reinterpret_cast<MIDICALLBACK>(callback);
        return MMSYSERR_NOERROR;
    default:
        return MMSYSERR_INVALFLAG;
    }
}

} // namespace mmsystem
