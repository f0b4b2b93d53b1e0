#!/usr/bin/env bash
# Installs every build and test dependency from Debian 12 packages. Safe to run again.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-base-dev libqt6printsupport6 qt6-qpa-plugins qt6-tools-dev libqt6opengl6-dev
  libasound2-dev libjack-jackd2-dev jackd2 librtmidi-dev
  fluidsynth libfluidsynth-dev fluid-soundfont-gm
  python3 python3-mido python3-rtmidi midicsv libsmf-dev abcmidi jack-midi-clock
  desktop-file-utils lintian mscompress libglib2.0-bin lilypond musescore3 poppler-utils
  libfontconfig-dev fonts-dseg fonts-noto-core fonts-liberation2 fonts-dejavu-core xvfb xauth
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
# jackd2 asks about real-time priority on install; take the default without a prompt.
echo "jackd2 jackd/tweak_rt_limits boolean false" | $sudo debconf-set-selections 2>/dev/null || true
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
