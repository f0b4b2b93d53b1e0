#!/usr/bin/env bash
# Makes the distribution folder from a build: the installed tree's files compressed under their
# disk names (last character '_'), the INSTALL.INF that lists them, README.TXT, and
# virella-install with the libraries it runs on. Running virella-install from the folder installs
# the suite.
#
#   scripts/make-dist.sh [BUILD_DIR [DIST_DIR]]     (defaults: build/release, dist)
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build/release}" && pwd)
dist=${2:-$top/dist}
szdd=$build/bin/virella-szdd
[ -x "$szdd" ] || { echo "make-dist: $szdd is missing; build the project first" >&2; exit 1; }
[ -x "$build/bin/virella-install" ] || { echo "make-dist: virella-install is not built (needs Qt)" >&2; exit 1; }

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cmake --install "$build" --prefix "$stage/tree" >/dev/null
# The installer writes the user's own menu entries; the system-wide entry is the package's.
rm -rf "$stage/tree/share/applications"
cp "$top/data/install/README.TXT" "$stage/tree/README.TXT"
cmake --install "$build" --prefix "$stage/installer" --component distribution >/dev/null

rm -rf "$dist"
mkdir -p "$dist"
cp -p "$stage/installer/"* "$dist/"

version=$(sed -n 's/^project(Virella VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
dirs="1=."$'\n'
files=""
songs_dir=1
declare -A number=([.]=1)
declare -A on_disk=()
n=1
# Parents come before their children: a directory is created one level at a time.
while IFS= read -r d; do
  n=$((n + 1))
  number[$d]=$n
  dirs+="$n=$d"$'\n'
  [ "$d" = share/virella/songs ] && songs_dir=$n
done < <(cd "$stage/tree" && find . -mindepth 1 -type d -printf '%P\n' | sort)

bytes=0
while IFS= read -r f; do
  dir=$(dirname "$f")
  name=$(basename "$f")
  packed="${name%?}_"
  [ "${name: -1}" = . ] && packed="${name}_"
  if [ -n "${on_disk[$packed]:-}" ]; then
    echo "make-dist: $f and ${on_disk[$packed]} have the same disk name $packed" >&2
    exit 1
  fi
  on_disk[$packed]=$f
  mode=644
  [ -x "$stage/tree/$f" ] && mode=755
  description=$f
  [ ${#description} -gt 49 ] && description="...${description: -46}"
  files+="$description,$name,1,${number[$dir]},$mode"$'\n'
  "$szdd" -c "$stage/tree/$f" "$dist/$packed"
  touch -r "$stage/tree/$f" "$dist/$packed"
  bytes=$((bytes + $(stat -c %s "$stage/tree/$f")))
done < <(cd "$stage/tree" && find . -type f -printf '%P\n' | sort)

space=$(((bytes + 1023) / 1024))
awk -v dirs="$dirs" -v files="$files" -v space="$space" -v version="$version" -v songs="$songs_dir" '
  { gsub(/@SPACE@/, space); gsub(/@VERSION@/, version); gsub(/@SONGS_DIR@/, songs) }
  /^@DIRS@$/ { printf "%s", dirs; next }
  /^@FILES@$/ { printf "%s", files; next }
  { print }' "$top/data/install/INSTALL.INF.in" | sed 's/$/\r/' > "$dist/INSTALL.INF"

size=$(stat -c %s "$dist/INSTALL.INF")
if [ "$size" -gt 10240 ]; then
  echo "make-dist: INSTALL.INF is $size bytes, more than the installer reads (10240)" >&2
  exit 1
fi
echo "make-dist: $dist ($(ls "$dist" | wc -l) files, ${space}K installed)"
