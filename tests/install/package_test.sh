#!/usr/bin/env bash
# Builds the Debian package from the build tree with CPack into a temporary
# folder and checks it with dpkg-deb: name, version, dependencies (from the
# linked libraries and the fonts) and the installed paths.
#   package_test.sh BUILD_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
tmp=$(mktemp -d /tmp/velmaris-package-XXXXXX)
trap 'rm -rf "$tmp"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp" >"$tmp/cpack.log" 2>&1 \
  || { cat "$tmp/cpack.log"; fail "cpack -G DEB"; }
debs=("$tmp"/velmaris_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "no single velmaris_*.deb: $(ls "$tmp")"
deb=${debs[0]}
echo "--- $(basename "$deb")"

dpkg-deb --info "$deb" >"$tmp/info" || fail "dpkg-deb --info"
grep -q 'control archive' "$tmp/info" || fail "no control archive: $(cat "$tmp/info")"
dpkg-deb --field "$deb"
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = velmaris ] || fail "package name"
[ -n "$(field Version)" ] || fail "no version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture"
depends=$(field Depends)
# One package name per line, without versions.
depends_names=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')
# Named by dpkg-shlibdeps from the libraries the program links, and the fonts.
for pkg in libc6 libsdl2-2.0-0 libsdl2-ttf-2.0-0 libsdl2-image-2.0-0 libcairo2 libpango-1.0-0 \
           libpangocairo-1.0-0 libmxml1 libfreetype6 ttf-bitstream-vera fonts-dejavu-core; do
  grep -qxF "$pkg" <<<"$depends_names" || fail "Depends lacks $pkg: $depends"
done

contents=$(dpkg-deb --contents "$deb")
paths=$(awk '{print $6}' <<<"$contents")
for path in \
    ./usr/bin/velmaris \
    ./usr/share/applications/velmaris.desktop \
    ./usr/share/mime/packages/velmaris.xml \
    ./usr/share/icons/hicolor/scalable/apps/velmaris.svg \
    ./usr/share/icons/hicolor/48x48/apps/velmaris.png \
    ./usr/share/man/man1/velmaris.1.gz \
    ./usr/share/man/de/man1/velmaris.1.gz \
    ./usr/share/velmaris/data/icons/cursor20x20.png \
    ./usr/share/velmaris/demo/rundgang.demo \
    ./usr/share/velmaris/demo/rundgang.vlm; do
  grep -qxF "$path" <<<"$paths" || fail "package lacks $path"
done
grep -qE ' \./usr/share/velmaris/data/fonts/Vera\.ttf -> /usr/share/fonts/truetype/ttf-bitstream-vera/Vera\.ttf$' <<<"$contents" \
  || fail "the font link is missing or points elsewhere"
# Only the program and its data: no test programs, nothing outside /usr.
outside=$(grep -v -e '^\./usr/' -e '^\./$' <<<"$paths" || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"
[ "$(grep -c '^\./usr/bin/.' <<<"$paths")" = 1 ] || fail "more than the program in /usr/bin"

# The program in the package is stripped.
dpkg-deb -x "$deb" "$tmp/root"
kind=$(file "$tmp/root/usr/bin/velmaris")
[[ $kind == *ELF* && $kind == *", stripped"* ]] || fail "the program is not a stripped ELF file: $kind"

echo "PASS"
