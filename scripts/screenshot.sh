#!/usr/bin/env bash
# Draws the sequencer's window under a virtual X server at 1280x1024 with a song loaded and
# writes a PNG of the frame (default build/screenshots/virella.png, never inside the sources).
# With --dialog NAME it opens one of the frame's dialogs over it instead ("SongOpen" the song
# open dialog, "TEMPO" the tempo dialog, "METERMAP" the meter map, or one of the Edit menu's:
# QUANTIZE, SWING, HUMANIZE, SLIDE, LENGTH, RECHANNEL, TRANSPOSE, REMAP, REGIONS, EVTFILTER) and
# writes the whole screen with the dialog on it (default build/screenshots/NAME.png).
# A view's dialogs (EDITBOOKMARKS, and those the views name) are opened the same way.
# Usage: scripts/screenshot.sh [--dialog NAME | --view CLASS | --sheet64] [SONG] [OUT.png]
#   --view CLASS: the view of that window class (EvList, SongEdit, ...) maximised in the frame
#     (default build/screenshots/CLASS.png).
#   --sheet64: a 64-track song written by csvmidi, with the Track Sheet maximised.
#   --all-views [SONG] [DIR]: every view in turn, one PNG each (default build/screenshots/).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ "${1:-}" = "--all-views" ]; then
  dir="${3:-$root/build/screenshots}"
  for class in TrkSheet SongEdit Tempo EvList NoteEdit Velocity AfterTouch PitchBend Controller \
    Faders Staff; do
    "$0" --view "$class" "${2:-$root/data/songs/demo.mid}" "$dir/$class.png"
  done
  exit 0
fi
dialog=""
view=""
sheet64=0
if [ "${1:-}" = "--dialog" ]; then
  dialog="${2:?--dialog needs a dialog name: SongOpen, TEMPO, METERMAP, QUANTIZE, ...}"
  shift 2
elif [ "${1:-}" = "--view" ]; then
  view="${2:?--view needs a window class: EvList, SongEdit, ...}"
  shift 2
elif [ "${1:-}" = "--sheet64" ]; then
  sheet64=1
  shift
fi
song="${1:-$root/data/songs/demo.mid}"
name="${dialog:-${view:-virella}}"
out="${2:-$root/build/screenshots/$name.png}"
bin="${VIRELLA_BIN:-$root/build/debug/bin/virella}"
mkdir -p "$(dirname "$out")"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export VIRELLA_HOME="$home" XDG_RUNTIME_DIR="$home"
if [ -n "$dialog" ]; then
  export VIRELLA_SCREENSHOT="$home/frame.png" VIRELLA_SCREENSHOT_DIALOG="$dialog:$out"
else
  export VIRELLA_SCREENSHOT="$out"
  if [ -n "$view" ]; then export VIRELLA_SCREENSHOT_VIEW="$view"; fi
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
if [ "$sheet64" = 1 ]; then
  song="$home/sheet64.mid"
  {
    echo "0, 0, Header, 1, 64, 480"
    for t in $(seq 1 64); do
      ch=$(( (t - 1) % 16 ))
      echo "$t, 0, Start_track"
      echo "$t, 0, Title_t, \"Track $t of the sheet\""
      echo "$t, 0, Program_c, $ch, $(( (t * 7) % 128 ))"
      echo "$t, 0, Control_c, $ch, 7, $(( 40 + t ))"
      echo "$t, 0, Control_c, $ch, 10, $(( (t * 2) % 128 ))"
      for n in $(seq 0 $(( t % 8 ))); do
        echo "$t, $(( n * 480 )), Note_on_c, $ch, $(( 48 + t % 24 )), 90"
        echo "$t, $(( n * 480 + 400 )), Note_off_c, $ch, $(( 48 + t % 24 )), 0"
      done
      echo "$t, 3840, End_track"
    done
    echo "0, 0, End_of_file"
  } | csvmidi > "$song"
  # The frame maximised and the Track Sheet maximised inside it.
  python3 -c 'import struct,sys; open(sys.argv[1],"wb").write(struct.pack("<6h",2,2,1,1,0,0))' \
    "$home/virella.lay"
fi
export VIRELLA_DRIVER_DIR="${VIRELLA_DRIVER_DIR:-$(dirname "$bin")/../lib}"
xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb "$bin" "$song"
echo "$out"
