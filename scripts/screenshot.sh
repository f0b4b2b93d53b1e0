#!/usr/bin/env bash
# Draws the sequencer's window under a virtual X server at 1280x1024 with a song loaded and
# writes a PNG of the frame (default build/screenshots/virella.png, never inside the sources).
# With --dialog NAME it opens one of the frame's dialogs over it instead ("SongOpen" the song
# open dialog, "TEMPO" the tempo dialog, "METERMAP" the meter map) and writes the whole screen
# with the dialog on it (default build/screenshots/NAME.png).
# Usage: scripts/screenshot.sh [--dialog NAME] [SONG] [OUT.png]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dialog=""
if [ "${1:-}" = "--dialog" ]; then
  dialog="${2:?--dialog needs a dialog name: SongOpen, TEMPO or METERMAP}"
  shift 2
fi
song="${1:-$root/data/songs/demo.mid}"
out="${2:-$root/build/screenshots/${dialog:-virella}.png}"
bin="${VIRELLA_BIN:-$root/build/debug/bin/virella}"
mkdir -p "$(dirname "$out")"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export VIRELLA_HOME="$home" XDG_RUNTIME_DIR="$home"
if [ -n "$dialog" ]; then
  export VIRELLA_SCREENSHOT="$home/frame.png" VIRELLA_SCREENSHOT_DIALOG="$dialog:$out"
else
  export VIRELLA_SCREENSHOT="$out"
fi
# The multimedia driver with the built-in synthesizer rendering into a file as the one port,
# so that no question about missing MIDI systems waits on the screen.
printf '[MIDIPlx.Ports]\npxmpc.so=0, 0, 0\n' > "$home/MPlxDemo.INI"
printf '[Virella.MMSystem]\nALSA=0\nJACK=0\nSynthesizer=1\nSynthWave=%s\n' "$home/out.wav" \
  > "$home/SYSTEM.INI"
# A layout that shows the three permanent views side by side in a maximised frame.
python3 - "$home/virella.lay" <<'PY'
import struct, sys
records = [2]  # frame maximised
for rect in [(0, 66, 636, 976), (636, 66, 1276, 520), (636, 520, 1276, 976)]:
    records += [0, *rect]
records += [0]  # no optional views
open(sys.argv[1], "wb").write(struct.pack("<%dh" % len(records), *records))
PY
export VIRELLA_DRIVER_DIR="${VIRELLA_DRIVER_DIR:-$(dirname "$bin")/../lib}"
xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb "$bin" "$song"
echo "$out"
