# `cpack -G DEB` makes a package that Debian's checker accepts without an error or a
# warning, holding the program, its screen-saver link and settings, entry, icons, metainfo,
# manual, copyright and changelog, with its library dependencies computed from the program.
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
for lib in libsndfile1 libsdl2 libstk libjpeg62-turbo libpng16 libfreetype6 libfontconfig1 libglu1 libx11; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
contents=$(dpkg-deb --contents "$deb")
for f in ./usr/bin/prismoth ./usr/share/applications/prismoth.desktop \
         ./usr/share/man/man6/prismoth.6.gz ./usr/share/icons/hicolor/256x256/apps/prismoth.png \
         ./usr/share/metainfo/io.github.prismoth.Prismoth.metainfo.xml \
         ./usr/share/xscreensaver/config/prismoth.xml \
         ./usr/share/doc/prismoth/copyright ./usr/share/doc/prismoth/changelog.gz \
         ./usr/share/bash-completion/completions/prismoth \
         "./usr/libexec/xscreensaver/prismoth -> ../../bin/prismoth"; do
    grep -qF " $f" <<<"$contents" || fail "package lacks $f"
done
grep -qE '^-rwxr-xr-x root/root .* \./usr/bin/prismoth$' <<<"$contents" || fail "program not 0755 root"
dpkg-deb -x "$deb" "$out/root"
file "$out/root/usr/bin/prismoth" | grep -q ', stripped' || fail "program not stripped"

# Lintian refuses nothing and warns of nothing; its notes on root use go to stderr.
if ! tags=$(lintian --fail-on error,warning "$deb" 2>"$out/lintian.err"); then
    echo "$tags" >&2
    cat "$out/lintian.err" >&2
    fail "lintian found errors or warnings"
fi
grep -E '^[EW]: ' <<<"$tags" && fail "lintian tags above"
echo "deb: ok ($(basename "$deb"))"
