// pxctl watch-input: a client of the manager with an input ring, printing what arrives.
#pragma once

namespace pxctl {

// Opens the manager with an input ring stamped in song milliseconds and prints each message
// that arrives, one line each: time, input port, bytes in hex. Exclusive data that follows an
// exclusive's start is printed with that start's time and port. Runs until SIGINT or SIGTERM,
// or for seconds when that is above 0; the exit code.
int watch_input(double seconds);

} // namespace pxctl
