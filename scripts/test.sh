#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the suite and runs every test.
# Usage: scripts/test.sh [preset]   (debug by default; release, sanitize, tsan)
# A compiler warning fails the build here (CI runs this script); VIRELLA_WERROR=OFF in the
# environment builds with warnings allowed.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-debug}"
scripts/install-deps.sh
cmake --preset "$preset" -DVIRELLA_WERROR="${VIRELLA_WERROR:-ON}"
cmake --build --preset "$preset" -j "$(nproc)"
# A JACK server killed before it unregisters keeps its slot in JACK's shared registry, which has
# only a few; the JACK tests start servers of their own, so with no server running, clear what
# dead ones left behind.
if ! pgrep -x jackd >/dev/null 2>&1 && ! pgrep -x jackdbus >/dev/null 2>&1; then
  rm -rf /dev/shm/jack-shm-registry /dev/shm/jack-"$(id -u)"-* /dev/shm/jack_sem."$(id -u)"_* \
    /dev/shm/jack_db-"$(id -u)" 2>/dev/null || true
fi
ctest --preset "$preset" -j "$(nproc)"
