# `cmake --install` into a DESTDIR gives the program, its menu entry, icons and manual.
set -euo pipefail
build=$1
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
for f in bin/prismoth share/applications/prismoth.desktop share/man/man6/prismoth.6 \
         share/icons/hicolor/48x48/apps/prismoth.png share/icons/hicolor/128x128/apps/prismoth.png \
         share/icons/hicolor/256x256/apps/prismoth.png; do
    [ -s "$dest/usr/$f" ] || fail "missing /usr/$f"
done
[ -x "$dest/usr/bin/prismoth" ] || fail "program not executable"
"$dest/usr/bin/prismoth" --version | grep -q '^prismoth [0-9]' || fail "installed program does not run"
for px in 48 128 256; do
    file "$dest/usr/share/icons/hicolor/${px}x${px}/apps/prismoth.png" |
        grep -q "PNG image data, $px x $px, 8-bit/color RGBA" || fail "icon $px is not ${px}x$px RGBA"
done

out=$(desktop-file-validate "$dest/usr/share/applications/prismoth.desktop" 2>&1) ||
    fail "desktop entry rejected: $out"
grep -q '^Icon=prismoth$' "$dest/usr/share/applications/prismoth.desktop" || fail "entry has no icon"

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$dest/usr/share/man/man6/prismoth.6" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man page warnings: $warnings"
page=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$dest/usr/share/man/man6/prismoth.6" 2>/dev/null)
for word in Escape F1 snap_WIDTH_x_HEIGHT_N.png "EXIT STATUS" --windowed; do
    grep -q -- "$word" <<<"$page" || fail "man page lacks $word"
done
grep -q "@VERSION@" <<<"$page" && fail "man page version not filled in"
echo "install: ok"
