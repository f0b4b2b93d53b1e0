// The socket and shared-memory plumbing both ends of the protocol use.
#pragma once
#include "protocol.h"

#include <cstdint>
#include <string>
#include <vector>

namespace midiplx::ipc {

// The runtime directory the socket lives in: $XDG_RUNTIME_DIR/virella, else
// /tmp/virella-<uid>; created with mode 0700 and refused when another user owns it or others
// can enter it. Empty on failure, with error saying which directory and why.
std::string runtime_directory(std::string* error = nullptr);
std::string socket_path(const std::string& directory);
std::string lock_path(const std::string& directory);

// One received record.
struct Packet {
    Header header{};
    std::vector<uint8_t> body; // the record kind's struct followed by its payload
    std::vector<int> fds;      // descriptors that came with it (owned by the receiver)
    template <typename T> bool get(T& out) const; // the fixed part; false when too short
    const uint8_t* payload(size_t fixed) const { return body.data() + fixed; }
    size_t payload_size(size_t fixed) const {
        return body.size() > fixed ? body.size() - fixed : 0;
    }
    void close_fds();
};

template <typename T> bool Packet::get(T& out) const {
    if (body.size() < sizeof(T)) return false;
    __builtin_memcpy(&out, body.data(), sizeof(T));
    return true;
}

// Sends one record; fds travel with it. Never raises SIGPIPE. nonblocking: give up at once
// when the peer's queue is full. Returns false when the record could not be sent whole.
bool send_packet(int socket, Kind kind, uint32_t seq, const void* fixed, size_t fixed_size,
                 const void* payload = nullptr, size_t payload_size = 0, const int* fds = nullptr,
                 int fd_count = 0, bool nonblocking = false);
// One record laid out as it goes on the wire, for a sender that queues what it cannot send.
std::vector<uint8_t> make_record(Kind kind, uint32_t seq, const void* fixed, size_t fixed_size,
                                 const void* payload = nullptr, size_t payload_size = 0);
// Sends a record made by make_record without waiting: 1 sent, 0 the peer's queue is full,
// -1 the peer is gone.
int send_record(int socket, const std::vector<uint8_t>& record);
// Receives one record. Returns 1, 0 at end of stream, -1 on error, -2 when timeout_ms (>= 0)
// passed with nothing to read; timeout_ms < 0 waits.
// A record larger than the protocol allows is read and reported as an error.
int receive_packet(int socket, Packet& out, int timeout_ms = -1);

int listen_socket(const std::string& path, std::string* error);
int connect_socket(const std::string& path);
// The peer's user id, or -1.
int peer_uid(int socket);

// A block of shared memory both ends map: a sealed memfd (it can neither shrink nor grow).
struct SharedBlock {
    int fd = -1;
    void* address = nullptr;
    size_t bytes = 0;
};
bool create_shared_block(size_t bytes, SharedBlock& out);
void destroy_shared_block(SharedBlock& block);

// The service's view of a client's block: the client's memfd mapped at the start of a private
// reservation large enough that no 16-bit ring index can leave it, so a client that rewrites a
// ring's header still cannot make the service touch memory that is not this block's.
struct MappedBlock {
    void* address = nullptr; // start of the client's bytes
    size_t bytes = 0;        // size of the client's memfd
    size_t reserved = 0;     // size of the whole reservation
};
// Fails (with a reason) unless fd is a sealed memfd of at least min_bytes.
bool map_client_block(int fd, size_t min_bytes, MappedBlock& out, std::string* error);
void unmap_client_block(MappedBlock& block);

} // namespace midiplx::ipc
