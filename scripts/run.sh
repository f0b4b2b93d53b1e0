#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the suite and runs its main job: the demo song
# played through the MIDI interface manager. Arguments, when given, go to virella instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target virella midiplxd pxctl pxmpc pxmpu mmsystem
if [ $# -eq 0 ]; then
  set -- --play data/songs/demo.mid
fi
exec build/release/bin/virella "$@"
