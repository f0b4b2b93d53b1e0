#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the suite and runs its main job: the demo song
# played through the MIDI interface manager. Arguments, when given, go to virella instead.
#   scripts/run.sh --interface NAME [virella arguments]
# plays through one of the emulated MIDI interfaces instead (mpu401, mqx32m, mtp, cms401,
# cms444, cms101, midiator), its driver loaded by a manager of its own whose settings live in
# build/interface-NAME/, the interface's output sounding on the built-in synthesizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
interface=""
if [ "${1:-}" = "--interface" ]; then
  interface="${2:?--interface takes a name}"
  shift 2
fi
case "$interface" in
  "") driver="" ;;
  mpu401) driver=pxmpu; params="9, 330, 0"; section=$'Model=MPU401\nBase=330\nIRQ=9' ;;
  mqx32m) driver=pxmqx; params="9, 330, 0"; section=$'Model=MQX32M\nBase=330\nIRQ=9\nPorts=2' ;;
  mtp) driver=pxmtp; params="7, 340, 1"; section=$'Model=MTP\nBase=340' ;;
  cms401) driver=pxc401; params="5, 300, 7"; section=$'Model=CMS401\nBase=300\nIRQ=5\nIRQ1=7' ;;
  cms444) driver=pxc444; params="5, 300, 4"; section=$'Model=CMS444\nBase=300\nIRQ=5' ;;
  cms101) driver=pxc101; params="5, 320, 2"; section=$'Model=CMS101\nBase=320\nIRQ=5\nPorts=2' ;;
  midiator) driver=pxkey; params="3, 2F8, 0"; section=$'Model=MIDIATOR\nBase=2F8\nIRQ=3\nPorts=4' ;;
  *) echo "run.sh: no interface named '$interface'" >&2; exit 2 ;;
esac
cmake --preset release >/dev/null
targets=(virella midiplxd pxctl pxmpc pxmpu mmsystem)
[ -n "$driver" ] && targets+=("$driver")
cmake --build --preset release -j "$(nproc)" --target "${targets[@]}"
if [ $# -eq 0 ]; then
  set -- --play data/songs/demo.mid
fi
if [ -n "$driver" ]; then
  home="$PWD/build/interface-$interface"
  mkdir -p "$home"
  printf '[MIDIPlx.Ports]\n%s.so=%s\n[MIDIPlx.Timer]\nTiming=1\n' "$driver" "$params" >"$home/MPlxDemo.INI"
  printf '[MIDIPlx.MIDIATOR]\nOutPorts=4\n' >"$home/MIDIPlx.INI"
  printf '[Interface0]\n%s\nOutput=device:Virella GM Synthesizer\n' "$section" >"$home/machine.ini"
  # A manager of its own: another one of this user may be running with other settings.
  run_dir="$(mktemp -d)"
  trap 'rm -rf "$run_dir"' EXIT
  export VIRELLA_HOME="$home" XDG_RUNTIME_DIR="$run_dir"
  build/release/bin/virella "$@"
  exit $?
fi
exec build/release/bin/virella "$@"
