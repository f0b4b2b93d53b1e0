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
ctest --preset "$preset" -j "$(nproc)"
