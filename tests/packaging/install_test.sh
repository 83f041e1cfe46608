# `cmake --install` into a DESTDIR gives the program, its menu entry, icons, metainfo,
# manual, bash completion, copyright and changelog, and the screen saver's link and
# settings file.
set -euo pipefail
build=$1
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
u=$dest/usr
for f in bin/prismoth share/applications/prismoth.desktop share/man/man6/prismoth.6.gz \
         share/icons/hicolor/48x48/apps/prismoth.png share/icons/hicolor/128x128/apps/prismoth.png \
         share/icons/hicolor/256x256/apps/prismoth.png \
         share/metainfo/io.github.prismoth.Prismoth.metainfo.xml \
         share/xscreensaver/config/prismoth.xml \
         share/doc/prismoth/copyright share/doc/prismoth/changelog.gz \
         share/bash-completion/completions/prismoth; do
    [ -s "$u/$f" ] || fail "missing /usr/$f"
done
[ -x "$u/bin/prismoth" ] || fail "program not executable"
version=$("$u/bin/prismoth" --version) || fail "installed program does not run"
version=${version#prismoth }
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "odd version '$version'"
for px in 48 128 256; do
    file "$u/share/icons/hicolor/${px}x${px}/apps/prismoth.png" |
        grep -q "PNG image data, $px x $px, 8-bit/color RGBA" || fail "icon $px is not ${px}x$px RGBA"
done

out=$(desktop-file-validate "$u/share/applications/prismoth.desktop" 2>&1) ||
    fail "desktop entry rejected: $out"
# Not even a hint: one with more than one main category shows in the menu more than once.
[ -z "$out" ] || fail "desktop entry validates with remarks: $out"
grep -q '^Icon=prismoth$' "$u/share/applications/prismoth.desktop" || fail "entry has no icon"
# The menu offers a window and listening, each with options the program takes.
entry=$u/share/applications/prismoth.desktop
for action in "windowed:Play in a window:--windowed" "listen:Listen to the desktop:--listen"; do
    IFS=: read -r id name option <<<"$action"
    grep -q "^Actions=.*\b$id;" "$entry" || fail "no action $id in Actions="
    section=$(sed -n "/^\[Desktop Action $id\]/,/^\[/p" "$entry")
    grep -qx "Name=$name" <<<"$section" || fail "action $id is not named '$name'"
    grep -qx "Exec=prismoth $option" <<<"$section" || fail "action $id does not run prismoth $option"
    "$u/bin/prismoth" "$option" --version >/dev/null || fail "the program refuses $option"
done

# The daemon runs its programs from its own folder: the link there must reach the program.
hack=$u/libexec/xscreensaver/prismoth
[ -L "$hack" ] || fail "no link in libexec/xscreensaver"
[ "$(readlink -f "$hack")" = "$(readlink -f "$u/bin/prismoth")" ] || fail "link points to $(readlink "$hack")"
[ "$("$hack" --version)" = "prismoth $version" ] || fail "program does not run through the link"

# Software centres: valid metainfo whose launchable is the installed entry and whose
# release is this version.
metainfo=$u/share/metainfo/io.github.prismoth.Prismoth.metainfo.xml
out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "metainfo rejected: $out"
launchable=$(xmllint --xpath 'string(//launchable[@type="desktop-id"])' "$metainfo")
[ -f "$u/share/applications/$launchable" ] || fail "launchable '$launchable' is not installed"
[ "$(xmllint --xpath 'string(//releases/release[1]/@version)' "$metainfo")" = "$version" ] ||
    fail "metainfo's release is not $version"

# The daemon's settings file: well formed, named for the program, and every command line
# its dialog can build is one the program takes.
xss=$u/share/xscreensaver/config/prismoth.xml
xmllint --noout "$xss" || fail "screen-saver settings are not well-formed XML"
[ "$(xmllint --xpath 'string(/screensaver/@name)' "$xss")" = prismoth ] || fail "settings not named prismoth"
attr() { xmllint --xpath "$1" "$xss" | sed -E 's/^ *[a-z-]+="([^"]*)"$/\1/'; }
# Whether the program takes a command line whole: with no display to reach it gets past
# every check of its options (a refusal is status 2) to the display, and says so.
takes() {
    local status=0 err
    err=$(DISPLAY=:59999 WAYLAND_DISPLAY= XSCREENSAVER_WINDOW= timeout 20 "$u/bin/prismoth" "$@" 2>&1 >/dev/null) ||
        status=$?
    [ "$status" = 255 ] && grep -q "no display" <<<"$err"
}
# A pair that cannot go together is refused, so the check can tell.
takes --root --window-id 1 && fail "the check of the settings' command lines takes a conflicting pair"
command=$(attr '//command/@arg')
grep -qx -- --root <<<"$command" || fail "settings do not start --root"
mapfile -t numbers < <(xmllint --xpath '//number/@id' "$xss" | sed -E 's/.*="([^"]*)"/\1/')
[ ${#numbers[@]} -gt 0 ] || fail "settings offer no number"
for id in "${numbers[@]}"; do
    arg=$(attr "//number[@id='$id']/@arg")
    for bound in low high default; do
        value=$(attr "//number[@id='$id']/@$bound")
        # shellcheck disable=SC2086  # the dialog splits arguments at blanks too
        takes $command ${arg//%/$value} ||
            fail "program refuses '$command ${arg//%/$value}'"
    done
done
mapfile -t flags < <(attr '//boolean/@arg-set')
[ ${#flags[@]} -gt 0 ] || fail "settings offer no switch"
# shellcheck disable=SC2086
takes $command "${flags[@]}" ||
    fail "program refuses '$command ${flags[*]}'"

# Debian's documents: a machine-readable copyright file whose every licence is spelt out,
# and a changelog whose latest entry is this version.
copyright=$u/share/doc/prismoth/copyright
head -1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
    fail "copyright file is not machine-readable"
for licence in $(sed -n 's/^License: //p' "$copyright" | sort -u); do
    [ "$(grep -c "^License: $licence\$" "$copyright")" -ge 2 ] || fail "licence $licence has no text"
done
gzip -t "$u/share/doc/prismoth/changelog.gz" || fail "changelog is not gzip"
zcat "$u/share/doc/prismoth/changelog.gz" >"$dest/changelog"
[ "$(dpkg-parsechangelog -l "$dest/changelog" -S Version)" = "$version" ] ||
    fail "changelog's latest entry is not $version"

# Bash completion: every option --help lists is offered, and the completions are options
# the program takes (each with --version after it, and a value for those that need one).
completion=$u/share/bash-completion/completions/prismoth
complete_words() {
    bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _prismoth
             printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@"
}
bash -n "$completion" || fail "completion is not valid bash"
[ "$(bash -c 'source "$1"; complete -p prismoth' _ "$completion")" = "complete -F _prismoth prismoth" ] ||
    fail "completion does not register for prismoth"
offered=$(complete_words prismoth --)
listed=$("$u/bin/prismoth" --help | grep -oE -- '--[a-z-]+' | sort -u)
[ "$(sort -u <<<"$offered")" = "$listed" ] ||
    fail "completion offers $(echo $offered), --help lists $(echo $listed)"
for option in $offered; do
    case $option in
    --passes) "$u/bin/prismoth" "$option" 3 --version >/dev/null ;;
    --volume) "$u/bin/prismoth" "$option" -6 --version >/dev/null ;;
    --window-id | --seconds) "$u/bin/prismoth" "$option" 5 --version >/dev/null ;;
    --fps) "$u/bin/prismoth" "$option" 30 --version >/dev/null ;;
    --seed) "$u/bin/prismoth" "$option" 7 --version >/dev/null ;;
    --size) "$u/bin/prismoth" "$option" 640x360 --version >/dev/null ;;
    --render) "$u/bin/prismoth" "$option" clip.mp4 --version >/dev/null ;;
    --audio) "$u/bin/prismoth" "$option" song.flac --version >/dev/null ;;
    *) "$u/bin/prismoth" "$option" --version >/dev/null ;;
    esac || fail "program refuses the completed $option"
done
[ "$(complete_words prismoth --rec)" = "--record" ] || fail "--rec does not complete to --record"
[ "$(complete_words prismoth --re | tr '\n' ' ')" = "--record --render " ] ||
    fail "--re does not complete to --record and --render"
# Every frame rate and size offered is one a video takes.
for fps in $(complete_words prismoth --render clip.mp4 --fps ""); do
    "$u/bin/prismoth" --render clip.mp4 --fps "$fps" --version >/dev/null || fail "program refuses the completed --fps $fps"
done
for size in $(complete_words prismoth --size ""); do
    "$u/bin/prismoth" --render clip.mp4 --size "$size" --version >/dev/null || fail "program refuses the completed --size $size"
done
[ "$(complete_words prismoth --passes "" | tr '\n' ' ')" = "1 2 3 4 5 6 7 8 9 10 " ] ||
    fail "--passes does not complete to 1 to 10"
# Every volume offered is one the program takes; -1 narrows to -18, -15 and -12.
for db in $(complete_words prismoth --volume ""); do
    "$u/bin/prismoth" --volume "$db" --version >/dev/null || fail "program refuses the completed --volume $db"
done
[ "$(complete_words prismoth --volume -1 | tr '\n' ' ')" = "-18 -15 -12 " ] ||
    fail "--volume -1 does not complete to -18, -15 and -12"
for fps in $(complete_words prismoth --fps ""); do
    "$u/bin/prismoth" --fps "$fps" --version >/dev/null || fail "program refuses the completed --fps $fps"
done

man6=$u/share/man/man6/prismoth.6.gz
gzip -t "$man6" || fail "manual page is not gzip"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man6" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man page warnings: $warnings"
page=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$man6" 2>/dev/null)
for word in Escape F1 snap_WIDTH_x_HEIGHT_N.png prismoth_YYYYMMDD_HHMMSS.flac "EXIT STATUS" \
            --windowed --record --root --window-id --sound --passes --volume bash-completion \
            XSCREENSAVER_WINDOW .xscreensaver xscreensaver-settings; do
    grep -q -- "$word" <<<"$page" || fail "man page lacks $word"
done
grep -q "@VERSION@" <<<"$page" && fail "man page version not filled in"
echo "install: ok"
