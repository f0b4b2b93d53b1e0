#!/usr/bin/env bash
# Builds the readers' libFuzzer targets with clang and runs each for a while.
# Usage: scripts/fuzz.sh [seconds per reader, default 120] [reader...]
#   readers: smf songfile oldsong comments (all by default)
# Crashes are kept in build/fuzz/work/<reader>/ with the grown corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-120}"
shift || true
readers=("$@")
[ ${#readers[@]} -eq 0 ] && readers=(smf songfile oldsong comments)
clang="$(command -v clang++ || command -v clang++-14 || true)"
[ -n "$clang" ] || { echo "fuzz.sh: clang++ is needed" >&2; exit 1; }

build=build/fuzz
cmake -S tests/core/fuzz -B "$build/targets" -G Ninja -DCMAKE_CXX_COMPILER="$clang" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIRELLA_ROOT="$PWD" >/dev/null
cmake --build "$build/targets" -j "$(nproc)"

# Seeds come from the test suite's generator, built with the ordinary compiler.
cmake -S . -B "$build/main" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVIRELLA_WITH_QT=OFF >/dev/null
cmake --build "$build/main" --target virella_fuzz_seeds -j "$(nproc)"
"$build/main/bin/virella_fuzz_seeds" "$build/seeds"

status=0
for reader in "${readers[@]}"; do
    work="$build/work/$reader"
    mkdir -p "$work"
    echo "== $reader: ${seconds}s"
    "$build/targets/fuzz_$reader" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -artifact_prefix="$work/" "$work" "$build/seeds/$reader" || status=1
done
exit $status
