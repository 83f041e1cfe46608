# The real XScreenSaver daemon, run by an ordinary user with Prismoth as its one program,
# for the checks that source this after lib.sh. SAVER_ARGS: options after --root;
# SAVER_ENV: NAME=value words for the daemon's (and so Prismoth's) environment. Ends with
# Prismoth started by the daemon, as SAVER_PID.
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
programs:	GL: $SAVER/prismoth --root${SAVER_ARGS:+ $SAVER_ARGS} \\n\\

EOF
chown -R "$SAVER_USER" "$SAVER/home"

# A clean environment: the display, a home, and nothing of this shell's sound server.
as_saver_user() {
    local run=()
    [ "$(id -u)" = 0 ] && run=(runuser -u "$SAVER_USER" --)
    "${run[@]}" env -i HOME="$SAVER/home" DISPLAY="$DISPLAY" PATH=/usr/bin:/bin ${SAVER_ENV:-} "$@"
}

DAEMON_PID=
SAVER_PID=
stop_daemon() {
    stop_pid "$DAEMON_PID"
    [ -n "$SAVER_PID" ] && kill "$SAVER_PID" 2>/dev/null
    rm -rf "$SAVER" ${SAVER_EXTRA_DIR:+"$SAVER_EXTRA_DIR"}
    return 0
}
trap 'stop_daemon; cleanup' EXIT

# The state letter of a process or thread, from its /proc/.../stat file $1.
task_state() {
    awk '{sub(/^.*\) /, ""); print $1}' "$1" 2>/dev/null
}

# Whether process $1 still runs: an ended one that its parent has not yet reaped does not.
still_runs() {
    local state
    state=$(task_state "/proc/$1/stat") || return 1
    [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}

# What process $1 is doing, thread by thread, for a check that finds it did not end.
process_state() {
    local task
    echo "signals pending: $(awk '/^(SigPnd|ShdPnd|SigBlk|SigCgt):/ {printf "%s %s ", $1, $2}' "/proc/$1/status" 2>/dev/null)"
    for task in /proc/"$1"/task/*; do
        echo "thread $(cat "$task/comm" 2>/dev/null): $(task_state "$task/stat") in $(cat "$task/wchan" 2>/dev/null)"
    done
}

# Deactivates the daemon and requires it to stop Prismoth within 10 s.
stop_saver() {
    as_saver_user xscreensaver-command -deactivate >/dev/null || fail "the daemon did not take -deactivate"
    for _ in $(seq 100); do
        still_runs "$SAVER_PID" || break
        sleep 0.1
    done
    still_runs "$SAVER_PID" &&
        fail "Prismoth still runs 10 s after the daemon stopped it
$(process_state "$SAVER_PID")
--- the daemon:
$(tail -15 "$WORK/daemon.log")"
    # An orphan whose new parent does not reap it (a container's init may not) stays a
    # zombie; it has ended all the same.
    [ -e "/proc/$SAVER_PID" ] &&
        echo "note: Prismoth ended; its parent, $(ps -o ppid= -p "$SAVER_PID" | tr -d ' '), has not reaped it yet"
    SAVER_PID=
}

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

# The daemon, answering. It ends with status 1 and no word when it cannot reach the
# display, and once in a full run it ended so on a display that had just answered; one
# that ends on its way up is started again, and its end is told on stderr.
start_daemon() {
    local attempt status
    for attempt in 1 2 3; do
        as_saver_user xscreensaver -no-splash -verbose >>"$WORK/daemon.log" 2>&1 &
        DAEMON_PID=$!
        for _ in $(seq 100); do
            as_saver_user xscreensaver-command -version >/dev/null 2>&1 && return 0
            kill -0 "$DAEMON_PID" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$DAEMON_PID" 2>/dev/null; then
            fail "the daemon does not answer: $(tail -5 "$WORK/daemon.log")"
        fi
        status=0
        wait "$DAEMON_PID" || status=$?
        DAEMON_PID=
        echo "note: the daemon ended as it started (status $status), attempt $attempt: $(tail -3 "$WORK/daemon.log" | tr '\n' ' ')" >&2
    done
    fail "the daemon did not start: $(tail -15 "$WORK/daemon.log")"
}
start_daemon
as_saver_user xscreensaver-command -activate >/dev/null || fail "the daemon did not take -activate"

for _ in $(seq 100); do
    SAVER_PID=$(saver_pid) && break
    sleep 0.2
done
[ -n "$SAVER_PID" ] || fail "the daemon did not start Prismoth: $(tail -5 "$WORK/daemon.log")"
[ "$(stat -c %U "/proc/$SAVER_PID")" = "$SAVER_USER" ] || fail "Prismoth does not run as $SAVER_USER"
tr '\0' ' ' <"/proc/$SAVER_PID/cmdline" | grep -q -- ' --root' || fail "Prismoth was not started with --root"

