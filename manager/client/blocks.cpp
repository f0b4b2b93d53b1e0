/*
 * Allocates shared memory blocks and remembers each by its start address, so that the descriptor
 * behind a pointer can be found again when a ring or tempo buffer is handed to the service. One
 * mutex guards the table.
 */
#include "blocks.h"

#include "midiplx/midiplx.h"

#include <map>
#include <mutex>

namespace midiplx::client {

namespace {
std::mutex blocks_mutex;
std::map<const void*, ipc::SharedBlock>& blocks() {
    // Allocated once and not destroyed, so the table stays usable while the program exits.
    static auto* table = new std::map<const void*, ipc::SharedBlock>;
    return *table;
}
} // namespace

bool find_block(const void* address, ipc::SharedBlock& out) {
    std::lock_guard lock(blocks_mutex);
    auto it = blocks().find(address);
    if (it == blocks().end()) return false;
    out = it->second;
    return true;
}

} // namespace midiplx::client

using namespace midiplx;

extern "C" void* ALLOCMIDIBLOCK(uint32_t bytes) {
    ipc::SharedBlock block;
    if (bytes == 0 || !ipc::create_shared_block(bytes, block)) return nullptr;
    std::lock_guard lock(client::blocks_mutex);
    client::blocks()[block.address] = block;
    return block.address;
}

extern "C" RINGBUF* ALLOCMIDIRING(uint16_t size) {
    auto* ring = static_cast<RINGBUF*>(ALLOCMIDIBLOCK(uint32_t(RINGBUF_BLOCK_SIZE(size))));
    if (ring) ring->size = size; // memfd pages start zeroed: indices 0
    return ring;
}

extern "C" void FREEMIDIBLOCK(void* address) {
    std::lock_guard lock(client::blocks_mutex);
    auto it = client::blocks().find(address);
    // An address that is not in the table, such as one inside a block, is ignored.
    if (it == client::blocks().end()) return;
    ipc::destroy_shared_block(it->second);
    client::blocks().erase(it);
}
