#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and checks the result the way
# a desktop would use it: files in their places, a valid desktop entry, MIME
# description, icons and manual pages, and the installed program started from
# a folder that is not its own, with HOME and XDG_CONFIG_HOME in a temporary
# folder. Needs a display (the test suite runs under Xvfb).
#   install_test.sh BUILD_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
tmp=$(mktemp -d /tmp/velmaris-install-XXXXXX)
trap 'rm -rf "$tmp"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "--- $*"; }

prefix=$tmp/prefix
step "cmake --install into $prefix"
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" || { cat "$tmp/install.log"; fail "cmake --install"; }

step "installed files"
for f in \
    bin/velmaris \
    share/velmaris/data/fonts/Vera.ttf \
    share/velmaris/data/icons/cursor20x20.png \
    share/velmaris/data/icons/resize20x20.png \
    share/velmaris/demo/rundgang.demo \
    share/velmaris/demo/rundgang.vlm \
    share/applications/velmaris.desktop \
    share/mime/packages/velmaris.xml \
    share/icons/hicolor/scalable/apps/velmaris.svg \
    share/icons/hicolor/48x48/apps/velmaris.png \
    share/man/man1/velmaris.1.gz \
    share/man/de/man1/velmaris.1.gz; do
  [ -f "$prefix/$f" ] || fail "not installed (or a dangling link): $f"
done
[ -x "$prefix/bin/velmaris" ] || fail "bin/velmaris is not executable"
# Nothing but the program goes into bin/.
[ "$(ls "$prefix/bin")" = "velmaris" ] || fail "unexpected files in bin/: $(ls "$prefix/bin")"

step "desktop entry"
desktop=$prefix/share/applications/velmaris.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
for line in "Exec=velmaris %f" "MimeType=application/x-velmaris;" "Icon=velmaris" "Type=Application" \
            "GenericName=Diagrammeditor"; do
  grep -qxF "$line" "$desktop" || fail "desktop entry lacks: $line"
done
grep -q '^Comment=.*Diagramme' "$desktop" || fail "desktop entry lacks the German comment"

step "MIME description"
mime=$prefix/share/mime/packages/velmaris.xml
xmllint --noout "$mime" || fail "xmllint rejects the MIME description"
# The database built from the description alone maps the glob and the root
# element to the type (the folder is named as a data folder, so that the
# database does not remark that nobody will look there).
mkdir -p "$tmp/mime/packages"
cp "$mime" "$tmp/mime/packages/"
XDG_DATA_DIRS="$tmp" update-mime-database "$tmp/mime" 2>"$tmp/mime.err" || { cat "$tmp/mime.err"; fail "update-mime-database"; }
[ ! -s "$tmp/mime.err" ] || { cat "$tmp/mime.err"; fail "update-mime-database warns about the description"; }
grep -q '^50:application/x-velmaris:\*\.vlm$' "$tmp/mime/globs2" || fail "glob *.vlm missing: $(cat "$tmp/mime/globs2")"
grep -q 'Map application/x-velmaris$' "$tmp/mime/XMLnamespaces" || fail "root element Map missing"
[ -f "$tmp/mime/application/x-velmaris.xml" ] || fail "no entry for application/x-velmaris"

step "icons"
[ "$(identify -format '%wx%h' "$prefix/share/icons/hicolor/48x48/apps/velmaris.png")" = "48x48" ] \
  || fail "the PNG icon is not 48 x 48"
svg=$prefix/share/icons/hicolor/scalable/apps/velmaris.svg
xmllint --noout "$svg" || fail "xmllint rejects the SVG icon"
[ "$(xmllint --xpath 'local-name(/*)' "$svg")" = "svg" ] || fail "the scalable icon is not an SVG document"
[ "$(xmllint --xpath 'string(/*/@viewBox)' "$svg")" = "0 0 48 48" ] || fail "the SVG icon has no square view box"

step "manual pages"
for page in man1/velmaris.1.gz de/man1/velmaris.1.gz; do
  source_text=$(zcat "$prefix/share/man/$page") || fail "$page is not gzip data"
  out=$(printf '%s\n' "$source_text" | preconv | groff -man -ww -z -Tutf8 2>&1) || fail "groff fails on $page"
  [ -z "$out" ] || fail "groff warns about $page: $out"
  plain=${source_text//\\-/-}
  for word in '--export' '--testmode' '--window-size' 'XDG_CONFIG_HOME' 'velmaris.ini' 'share/velmaris'; do
    [[ $plain == *"$word"* ]] || fail "$page does not mention $word"
  done
  case $page in
    de/*) heading='.SH RÜCKGABEWERT' ;;
    *) heading='.SH EXIT STATUS' ;;
  esac
  [[ $source_text == *"$heading"* ]] || fail "$page lacks the section $heading"
done

# Runs the installed program from $work with the given environment; the log
# goes to $tmp/$name.log and the exit code to $rc.
work=$tmp/work
mkdir -p "$work" "$tmp/home"
run() {
  local name=$1; shift
  set +e
  (cd "$work" && env "$@" "$prefix/bin/velmaris" --log "$tmp/$name.log" "${ARGS[@]}")
  rc=$?
  set -e
}
no_settings_in_prefix() {
  local found
  found=$(find "$prefix" "$work" -name 'velmaris.ini*')
  [ -z "$found" ] || fail "settings written outside the configuration folder: $found"
}
data_found() {
  ! grep -q 'Schriftart konnte nicht geladen werden' "$tmp/$1.log" || fail "$1: the font was not found"
  ! grep -q 'cannot load image' "$tmp/$1.log" || fail "$1: tool bar icons were not found"
}

step "the installed guided tour plays to the end"
ARGS=(--testmode)
run tour HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config"
[ "$rc" = 0 ] || { tail -30 "$tmp/tour.log"; fail "--testmode exit code $rc"; }
grep -q 'Testmodus: Drehbuch .*/share/velmaris/demo/rundgang.demo' "$tmp/tour.log" || fail "not the installed tour"
grep -q 'Testmodus: bestanden' "$tmp/tour.log" || fail "no verdict in the log"
data_found tour
[ -f "$tmp/config/velmaris/velmaris.ini" ] || fail "velmaris.ini not in \$XDG_CONFIG_HOME/velmaris"
grep -q '\[Path\]' "$tmp/config/velmaris/velmaris.ini" || fail "velmaris.ini has no Path section"
[ ! -e "$tmp/home/.config" ] || fail "~/.config used although XDG_CONFIG_HOME is set"
no_settings_in_prefix

step "the installed program exports the installed demo diagram"
set +e
(cd "$work" && env HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" "$prefix/bin/velmaris" \
   --export rundgang.png "$prefix/share/velmaris/demo/rundgang.vlm" >"$tmp/export.log" 2>&1)
rc=$?
(cd "$work" && env HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" "$prefix/bin/velmaris" \
   --export rundgang.svg "$prefix/share/velmaris/demo/rundgang.vlm" >>"$tmp/export.log" 2>&1)
rc_svg=$?
set -e
[ "$rc" = 0 ] && [ "$rc_svg" = 0 ] || { cat "$tmp/export.log"; fail "--export exit codes $rc, $rc_svg"; }
# The relative output path is taken from the folder the program was started in.
size=$(identify -format '%wx%h' "$work/rundgang.png") || fail "no PNG written into the starting folder"
[ "${size%x*}" -gt 100 ] && [ "${size#*x}" -gt 100 ] || fail "exported PNG too small: $size"
xmllint --noout "$work/rundgang.svg" || fail "exported SVG is not XML"
rm -f "$work/rundgang.png" "$work/rundgang.svg"
no_settings_in_prefix

# A short screenplay for the remaining runs: the window appears, then the end.
cat >"$tmp/kurz.demo" <<'DEMO'
window Velmaris
wait 0.2
finish
DEMO
ARGS=(--testmode --demo "$tmp/kurz.demo")

step "without XDG_CONFIG_HOME the settings go to ~/.config/velmaris"
run home HOME="$tmp/home" XDG_CONFIG_HOME=
[ "$rc" = 0 ] || { tail -30 "$tmp/home.log"; fail "exit code $rc"; }
[ -f "$tmp/home/.config/velmaris/velmaris.ini" ] || fail "velmaris.ini not in ~/.config/velmaris"
no_settings_in_prefix

step "a settings file that cannot be written is reported once"
touch "$tmp/not-a-folder"
run unwritable HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/not-a-folder"
[ "$rc" = 0 ] || { tail -30 "$tmp/unwritable.log"; fail "exit code $rc"; }
[ "$(grep -c 'Could not write settings file' "$tmp/unwritable.log")" = 1 ] || fail "not reported exactly once"
no_settings_in_prefix

step "the prefix can move"
mv "$prefix" "$tmp/moved"
prefix=$tmp/moved
run moved HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config"
[ "$rc" = 0 ] || { tail -30 "$tmp/moved.log"; fail "exit code $rc after moving the prefix"; }
data_found moved
no_settings_in_prefix

echo "PASS"
