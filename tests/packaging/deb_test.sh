# `cpack -G DEB` makes a package holding the program, entry, icons and manual, with its
# library dependencies computed from the program.
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$out"/prismoth_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no prismoth_*.deb made"

info=$(dpkg-deb --info "$deb")
depends=$(sed -n 's/^ Depends: //p' <<<"$info")
for lib in libsdl2 libstk libjpeg62-turbo libpng16 libfreetype6 libfontconfig1 libglu1; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
contents=$(dpkg-deb --contents "$deb")
for f in ./usr/bin/prismoth ./usr/share/applications/prismoth.desktop \
         ./usr/share/man/man6/prismoth.6 ./usr/share/icons/hicolor/256x256/apps/prismoth.png; do
    grep -q " $f\$" <<<"$contents" || fail "package lacks $f"
done
echo "deb: ok ($(basename "$deb"))"
