#!/usr/bin/env bash
# Draws one of the manager's tools under a virtual X server and writes a PNG of its main window
# (default build/screenshots/TOOL.png, never inside the sources). The tool runs in a private
# home whose settings name the multimedia driver with the built-in synthesizer as the one port,
# so that no question about missing MIDI systems waits on the screen.
# Usage: scripts/screenshot_tools.sh [pxsetup|pxprefs|pxports] [OUT.png]
#        scripts/screenshot_tools.sh pxsetup --dialog NAME [OUT.png]
#        scripts/screenshot_tools.sh pxprefs --dialog DEVICES [OUT.png]
#   NAME: METRODIAL, SYNCDIAL, INPUTDIAL, StatDial, ErrorDial, OPMAPDIAL, KMAPDIAL or PCMAPDIAL
#   (pxsetup), DEVICES (pxprefs).
#   pxports lists the drivers of the project's own PXPORTS.INF.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tool="${1:-pxsetup}"
shift || true
case "$tool" in
  pxsetup|pxprefs|pxports) ;;
  *) echo "usage: $0 [pxsetup|pxprefs|pxports] [--dialog NAME] [OUT.png]" >&2; exit 2 ;;
esac
dialog=""
if [ "${1:-}" = "--dialog" ]; then
  [ "$tool" != pxports ] || { echo "--dialog is for pxsetup and pxprefs" >&2; exit 2; }
  dialog="${2:?--dialog needs a dialog name}"
  shift 2
fi
out="${1:-$root/build/screenshots/${dialog:-$tool}.png}"
bindir="${VIRELLA_BIN_DIR:-$root/build/debug/bin}"
bin="$bindir/$tool"
[ -x "$bin" ] || { echo "$bin is not built" >&2; exit 1; }
mkdir -p "$(dirname "$out")"
out="$(cd "$(dirname "$out")" && pwd)/$(basename "$out")"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export VIRELLA_HOME="$home" XDG_RUNTIME_DIR="$home/run"
printf '[MIDIPlx.Ports]\npxmpc.so=0, 0, 0\n' > "$home/MPlxDemo.INI"
printf '[Virella.MMSystem]\nALSA=0\nJACK=0\nSynthesizer=1\nSynthWave=%s\n' "$home/out.wav" \
  > "$home/SYSTEM.INI"
export VIRELLA_DRIVER_DIR="${VIRELLA_DRIVER_DIR:-$bindir/../lib}"
if [ -n "$dialog" ]; then
  args=(--screenshot-dialog "$dialog" "$out")
else
  args=(--screenshot "$out")
fi
[ "$tool" != pxports ] || args+=(--source "$root/tools/ports")
xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb "$bin" "${args[@]}"
