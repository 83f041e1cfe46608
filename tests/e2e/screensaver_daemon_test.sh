# The real XScreenSaver daemon, run by an ordinary user with Prismoth as its one program:
# activated, it runs `prismoth --root`, which fills the daemon's window with a coloured,
# symmetric kaleidoscope; deactivated, it stops Prismoth, which ends without a word.
source "$(dirname "$0")/lib.sh"
: "${PRISMOTH_PICTURE_CHECK:?the swarm_picture_check tool}"
command -v xscreensaver >/dev/null || fail "xscreensaver is not installed"

# The daemon refuses to run as root. The user it runs as may not read the build tree, so
# it gets a copy of the program (which carries all its resources) in a folder of its own.
SAVER_USER=$(id -un)
[ "$(id -u)" = 0 ] && SAVER_USER=nobody
SAVER=$(mktemp -d)
chmod 755 "$SAVER"
install -m 755 "$PRISMOTH" "$SAVER/prismoth"
mkdir "$SAVER/home"
cat >"$SAVER/home/.xscreensaver" <<EOF
mode:		one
selected:	0
timeout:	0:30:00
cycle:		0:00:00
lock:		False
fade:		False
unfade:		False
splash:		False
programs:	GL: $SAVER/prismoth --root \\n\\

EOF
chown -R "$SAVER_USER" "$SAVER/home"

# A clean environment: the display, a home, and nothing of this shell's sound server.
as_saver_user() {
    local run=()
    [ "$(id -u)" = 0 ] && run=(runuser -u "$SAVER_USER" --)
    "${run[@]}" env -i HOME="$SAVER/home" DISPLAY="$DISPLAY" PATH=/usr/bin:/bin "$@"
}

DAEMON_PID=
SAVER_PID=
stop_daemon() {
    if [ -n "$DAEMON_PID" ]; then
        kill "$DAEMON_PID" 2>/dev/null || true
        wait "$DAEMON_PID" 2>/dev/null || true
    fi
    [ -n "$SAVER_PID" ] && kill "$SAVER_PID" 2>/dev/null
    rm -rf "$SAVER"
    return 0
}
trap 'stop_daemon; cleanup' EXIT

# The pid of the running copy of the program, if any.
saver_pid() {
    local exe
    for exe in /proc/[0-9]*/exe; do
        if [ "$(readlink "$exe" 2>/dev/null)" = "$SAVER/prismoth" ]; then
            exe=${exe#/proc/}
            echo "${exe%/exe}"
            return 0
        fi
    done
    return 1
}

# The server takes any client, so the daemon's user can draw on it.
start_display -ac

as_saver_user xscreensaver -no-splash -verbose >"$WORK/daemon.log" 2>&1 &
DAEMON_PID=$!
for _ in $(seq 100); do
    as_saver_user xscreensaver-command -version >/dev/null 2>&1 && break
    kill -0 "$DAEMON_PID" 2>/dev/null || fail "the daemon did not start: $(tail -5 "$WORK/daemon.log")"
    sleep 0.1
done
as_saver_user xscreensaver-command -activate >/dev/null || fail "the daemon did not take -activate"

for _ in $(seq 100); do
    SAVER_PID=$(saver_pid) && break
    sleep 0.2
done
[ -n "$SAVER_PID" ] || fail "the daemon did not start Prismoth: $(tail -5 "$WORK/daemon.log")"
[ "$(stat -c %U "/proc/$SAVER_PID")" = "$SAVER_USER" ] || fail "Prismoth does not run as $SAVER_USER"
tr '\0' ' ' <"/proc/$SAVER_PID/cmdline" | grep -q -- ' --root' || fail "Prismoth was not started with --root"

wait_picture || fail "nothing drawn on the screen"
# The picture is centred on the screen and as large as full screen makes it. Its edge
# follows the buttons near the rim, so one frame may stand a little off; a few are tried.
centred() {
    [ $((2 * x + w - SCREEN_W)) -ge -30 ] && [ $((2 * x + w - SCREEN_W)) -le 30 ] &&
        [ $((2 * y + h - SCREEN_H)) -ge -30 ] && [ $((2 * y + h - SCREEN_H)) -le 30 ]
}
for attempt in $(seq 5); do
    read -r w h x y <<<"$(picture_box "$(screenshot "filled-$attempt")")"
    echo "picture box ${w}x${h} at $x,$y"
    centred && break
    sleep 0.5
done
centred || fail "the picture is not centred on the screen"
[ "$h" -gt $((SCREEN_H / 2)) ] || fail "the picture is ${h} pixels high on a screen of $SCREEN_H"

expect_kaleidoscope saver screenshot "the screen saver shows no kaleidoscope"

as_saver_user xscreensaver-command -deactivate >/dev/null || fail "the daemon did not take -deactivate"
for _ in $(seq 100); do
    kill -0 "$SAVER_PID" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$SAVER_PID" 2>/dev/null && fail "Prismoth still runs 10 s after the daemon stopped it"
SAVER_PID=
# The daemon logs a program's output and any status but 0.
if grep -iE 'prismoth[^ ]*\)? .*(abnormally|signal)|^prismoth:|^Prismoth:' "$WORK/daemon.log"; then
    fail "Prismoth did not end quietly"
fi
echo "screen saver under the daemon: ok"
