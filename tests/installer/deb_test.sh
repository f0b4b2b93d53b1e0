#!/usr/bin/env bash
# The Debian package, built from this build with cpack: its control data, its file list against
# the install tree, lintian without errors, its menu entry valid, and its programs runnable from
# the unpacked tree.   deb_test.sh BUILD_DIR
set -euo pipefail
build=$1
for tool in cpack dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack -G DEB"; }
debs=("$work"/out/virella_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single virella_*.deb: ${debs[*]}"
deb=${debs[0]}

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = virella ] || fail "package name $(field Package)"
for dep in fluid-soundfont-gm libfluidsynth3 libasound2 libc6; do
  field Depends | grep -q "$dep" || fail "Depends lacks $dep: $(field Depends)"
done

# The package holds exactly the files of an installation under /usr.
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "/", $6); print $6 }' | sort >"$work/deb.list"
DESTDIR="$work/tree" cmake --install "$build" --prefix /usr >/dev/null
(cd "$work/tree" && find . -type f -printf '/%P\n' | sort) >"$work/tree.list"
diff -u "$work/tree.list" "$work/deb.list" || fail "package files differ from the install tree"
for f in /usr/bin/virella /usr/bin/midiplxd /usr/lib/libmidiplx.so /usr/lib/virella/pxmpc.so \
         /usr/share/applications/virella.desktop /usr/share/virella/songs/demo.mid; do
  grep -qx "$f" "$work/deb.list" || fail "$f is not in the package"
done

# Unpacked anywhere, the programs find their libraries.
dpkg-deb -x "$deb" "$work/root"
"$work/root/usr/bin/virella" --help 2>&1 | grep -q -- "--play" || fail "the packaged virella does not run"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$work/root/usr/share/applications/virella.desktop" ||
    fail "the menu entry is not valid"
fi

if ! command -v lintian >/dev/null; then
  echo "SKIP: lintian is not installed; the rest passed"
  exit 77
fi
lintian --allow-root "$deb" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
if grep -q '^E: ' "$work/lintian.log"; then fail "lintian reports errors"; fi
echo "PASS: $(basename "$deb"), $(wc -l <"$work/deb.list") files"
