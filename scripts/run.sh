#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the suite and runs its main job.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
exec build/release/bin/virella "$@"
