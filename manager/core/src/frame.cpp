// Clients, the setup window, the settings block and the notices the manager posts.
#include "state.h"

#include "platform/portbus.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace midiplx {

namespace {
std::atomic<ManagerState*> g_active{nullptr};
constexpr uint16_t wm_destroy = 0x0002, wm_close = 0x0010, wm_initdialog = 0x0110;
} // namespace

ManagerState* active_manager() {
    return g_active.load(std::memory_order_acquire);
}
bool claim_active(ManagerState* state) {
    ManagerState* expected = nullptr;
    // A failed exchange writes the current holder into expected, so the second test lets the
    // manager that already holds the slot claim it again.
    return g_active.compare_exchange_strong(expected, state) || expected == state;
}
// Clears the slot only if this state still holds it, so a manager that never became active cannot
// unregister another.
void release_active(ManagerState* state) {
    ManagerState* expected = state;
    g_active.compare_exchange_strong(expected, nullptr);
}

// The reverse of a lock guard: interrupts are enabled for the object's lifetime and disabled again
// at its end, so state read before it may have changed afterwards.
InterruptUnlock::InterruptUnlock() {
    platform::enable_interrupts();
}
InterruptUnlock::~InterruptUnlock() {
    platform::disable_interrupts();
}

ManagerState::ManagerState(Host& h) : host(h) {
    clear_assignments();
    default_key_maps();
    default_prog_maps();
    bind_multimedia_timer();
}

ManagerState::~ManagerState() = default;

Client* ManagerState::client(int16_t handle) {
    return clients.find(handle);
}

int ManagerState::open_timed_clients() const {
    return clients.timed_open();
}

void ManagerState::post_setup(uint16_t msg, uint16_t wparam, int64_t lparam) {
    if (setup_window) host.post_message(setup_window, msg, wparam, lparam);
}

void ManagerState::broadcast(uint8_t mask, uint16_t msg, uint16_t wparam, int64_t lparam) {
    for (const Client& c : clients)
        if (c.open() && c.window && (c.flags & mask))
            host.post_message(c.window, msg, wparam, lparam);
    post_setup(msg, wparam, lparam);
}

void ManagerState::post_status(uint16_t code, int64_t value) {
    // Only codes 1 to 4 are kept in last_error; other codes reach the setup window without
    // disturbing it.
    if (code >= 1 && code <= 4) last_error = int16_t(code);
    post_setup(PXM_STATUS, code, value);
}

int16_t ManagerState::open_midi(uint16_t instance, uint16_t window, int16_t flags, RingBlock in,
                                RingBlock out) {
    // The starting flag keeps a client that opens during start-up from beginning a second one. The
    // client is opened below whatever start_up returned.
    if (!initialised_ && !starting) {
        if (clients.count() == 0 && !setup_window) clients.clear();
        initialised_ = start_up(window);
    }
    Client* c = clients.open(instance, window, uint8_t(flags), in, out);
    if (!c) return 0;
    post_setup(PXM_CLIENTOPENED, window, 0);
    return c->handle;
}

void ManagerState::close_midi(int16_t handle) {
    if (Client* c = client(handle)) {
        // The tempo map is given up while the handle still names an open client, since
        // set_tempo_map is called with that handle.
        if (tempo_owner == handle) set_tempo_map(handle, RingBlock{});
        clients.close(*c);
    }
    bool any = false;
    for (const Client& c : clients) any = any || c.open();
    if (!any && !setup_window && initialised_) shut_down();
}

void ManagerState::set_setup_window(uint16_t window) {
    if (window) {
        // Stored before start_up so that notices posted during start-up already reach the window;
        // below, it is cleared only after shut_down for the same reason.
        setup_window = window;
        if (!initialised_ && !starting) initialised_ = start_up(window);
        return;
    }
    if (clients.count() == 0 && initialised_) shut_down();
    setup_window = 0;
}

void ManagerState::exit_library() {
    clients.clear();
    tempo_owner = 0;
    tempo.release();
    if (initialised_) shut_down();
    free_multimedia_timer();
}

int16_t ManagerState::port_name(char* buffer, int16_t port, int16_t input) {
    // This exit leaves the buffer untouched, while the later failures store an empty string. On
    // success the buffer must have room for PORTDRIVER_NAME_SIZE bytes.
    if (!buffer || !(input ? ports.in_exists(port) : ports.out_exists(port))) return -1;
    const PortRef& p = input ? ports.in(port) : ports.out(port);
    if (!ports.driver_installed(p.slot)) {
        buffer[0] = 0;
        return -1;
    }
    const PORTDRIVER& d = input ? ports.in_driver(port) : ports.out_driver(port);
    if (d.port_name[0]) {
        std::memcpy(buffer, d.port_name, PORTDRIVER_NAME_SIZE);
        return p.port;
    }
    if (!d.GetTruePortName) {
        buffer[0] = 0;
        return -1;
    }
    return d.GetTruePortName(buffer, PORTDRIVER_NAME_SIZE, p.port, input);
}

int16_t ManagerState::dialog_proc(uint16_t message) {
    switch (message) {
    case wm_initdialog: {
        char text[16];
        // Pads the major number to two places and the minor with zeros, so 1 and 5 would give "
        // 1.05".
        std::snprintf(text, sizeof text, "%2d.%02d", int(MIDIPLX_VERSION_MAJOR),
                      int(MIDIPLX_VERSION_MINOR));
        std::string s = text;
        unlocked([&] { host.presenter().set_item_text(hello_version, s); });
        return 1;
    }
    case wm_close:
        // Cleared before the lock is let go, so code that runs while the presenter closes the
        // dialog already sees it as closed.
        dialog_open = false;
        unlocked([&] { host.presenter().close_dialog(); });
        return 1;
    case wm_destroy:
        return 1;
    default:
        return 0;
    }
}

} // namespace midiplx
