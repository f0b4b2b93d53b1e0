#!/usr/bin/env bash
# Builds the readers' libFuzzer targets with clang and runs each for a while.
# Usage: scripts/fuzz.sh [--seeds DIR] [--parallel] [seconds per reader, default 120] [reader...]
#   readers: smf songfile oldsong comments (all by default)
#   --seeds DIR  more seed inputs beside the suite's own: DIR/<reader>/ when it exists, else
#                DIR itself for every reader (real MIDI files, song files, ...)
#   --parallel   runs the readers at once, one process each, instead of one after the other
# FUZZ_JOBS sets the build jobs (default: every core).
# Crashes are kept in build/fuzz/work/<reader>/ with the grown corpus; each reader's log is
# build/fuzz/work/<reader>.log.
set -euo pipefail
cd "$(dirname "$0")/.."
extra_seeds=""
parallel=0
while [ $# -gt 0 ]; do
    case "$1" in
    --seeds) extra_seeds="$(realpath "$2")"; shift 2 ;;
    --seeds=*) extra_seeds="$(realpath "${1#--seeds=}")"; shift ;;
    --parallel) parallel=1; shift ;;
    *) break ;;
    esac
done
[ -z "$extra_seeds" ] || [ -d "$extra_seeds" ] || { echo "fuzz.sh: no folder $extra_seeds" >&2; exit 2; }
seconds="${1:-120}"
shift || true
readers=("$@")
[ ${#readers[@]} -eq 0 ] && readers=(smf songfile oldsong comments)
clang="$(command -v clang++ || command -v clang++-14 || true)"
[ -n "$clang" ] || { echo "fuzz.sh: clang++ is needed" >&2; exit 1; }

build=build/fuzz
jobs="${FUZZ_JOBS:-$(nproc)}" # build jobs
cmake -S tests/core/fuzz -B "$build/targets" -G Ninja -DCMAKE_CXX_COMPILER="$clang" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIRELLA_ROOT="$PWD" >/dev/null
cmake --build "$build/targets" -j "$jobs"

# Seeds come from the test suite's generator, built with the ordinary compiler.
cmake -S . -B "$build/main" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVIRELLA_WITH_QT=OFF >/dev/null
cmake --build "$build/main" --target virella_fuzz_seeds -j "$jobs"
"$build/main/bin/virella_fuzz_seeds" "$build/seeds"

run_reader() {
    local reader="$1" work="$build/work/$1"
    local dirs=("$work" "$build/seeds/$reader")
    if [ -n "$extra_seeds" ]; then
        if [ -d "$extra_seeds/$reader" ]; then dirs+=("$extra_seeds/$reader"); else dirs+=("$extra_seeds"); fi
    fi
    mkdir -p "$work"
    echo "== $reader: ${seconds}s, seeds: ${dirs[*]:1}"
    "$build/targets/fuzz_$reader" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -artifact_prefix="$work/" "${dirs[@]}"
}

status=0
if [ "$parallel" = 1 ]; then
    pids=()
    for reader in "${readers[@]}"; do
        mkdir -p "$build/work"
        run_reader "$reader" >"$build/work/$reader.log" 2>&1 &
        pids+=($!)
    done
    for i in "${!pids[@]}"; do
        if wait "${pids[$i]}"; then r=ok; else r=FAILED; status=1; fi
        echo "== ${readers[$i]}: $r (log $build/work/${readers[$i]}.log)"
    done
else
    for reader in "${readers[@]}"; do
        run_reader "$reader" || status=1
    done
fi
exit $status
