# Session-bus steps of the end-to-end checks, sourced after lib.sh: a private bus, the
# desktop's view of our player (playerctl), a watch on the bus, and stand-ins for other
# programs on it. Everything started here is stopped with the check.

BUS_PID=

# A session bus of the check's own, for the program and every tool after it.
start_session_bus() {
    dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$WORK/bus.address" 4>"$WORK/bus.pid" ||
        fail "no session bus"
    BUS_PID=$(head -1 "$WORK/bus.pid")
    HELPER_PIDS+=("$BUS_PID")
    DBUS_SESSION_BUS_ADDRESS=$(head -1 "$WORK/bus.address")
    export DBUS_SESSION_BUS_ADDRESS
}

# playerctl on our player, bounded: a player that does not answer must not hold the check.
our_player() {
    timeout 5 playerctl -p prismoth "$@" 2>/dev/null
}

# Waits up to $2 tenths of a second until our player's status reads $1; the last reading
# goes to STATUS.
wait_status() {
    for _ in $(seq "$2"); do
        STATUS=$(our_player status || true)
        [ "$STATUS" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

# Follows our player's status as the desktop's panels do, by its PropertiesChanged
# signals, into $WORK/follow.log, one line a change.
follow_status() {
    timeout 110 playerctl -p prismoth --follow status >"$WORK/follow.log" 2>/dev/null &
    HELPER_PIDS+=($!)
}

# Waits up to $2 tenths of a second for the followed status to be $1 by a signal; the
# last one followed goes to FOLLOWED.
wait_followed() {
    for _ in $(seq "$2"); do
        FOLLOWED=$(tail -1 "$WORK/follow.log" 2>/dev/null)
        [ "$FOLLOWED" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

# The names on the bus, one a line.
bus_names() {
    timeout 5 dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.ListNames 2>/dev/null | sed -n 's/^ *string "\(.*\)"$/\1/p'
}

# Waits up to 10 s for our player on the bus, as the desktop's controls list it.
wait_player() {
    for _ in $(seq 100); do
        timeout 5 playerctl -l 2>/dev/null | grep -qx prismoth && return 0
        kill -0 "$APP_PID" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Calls a method of our player's root interface (Quit, Raise) as a desktop would.
call_root() {
    timeout 5 dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.prismoth \
        /org/mpris/MediaPlayer2 "org.mpris.MediaPlayer2.$1" >/dev/null
}

# Watches the bus for the screen-saver calls, into $WORK/saver-calls.log.
watch_saver_calls() {
    dbus-monitor --session "interface='org.freedesktop.ScreenSaver'" >"$WORK/saver-calls.log" 2>&1 &
    HELPER_PIDS+=($!)
    # The monitor is in place once the bus has told it its own name.
    for _ in $(seq 50); do
        grep -q NameAcquired "$WORK/saver-calls.log" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "dbus-monitor did not start"
}

# Number of calls of the screen saver's method $1 seen so far.
saver_calls() {
    grep -c "member=$1\$" "$WORK/saver-calls.log" || true
}

# Waits up to $2 tenths of a second for more than $3 calls of $1.
wait_saver_calls() {
    for _ in $(seq "$2"); do
        [ "$(saver_calls "$1")" -gt "$3" ] && return 0
        sleep 0.1
    done
    return 1
}

# Debian's own python3, which python3-dbus and python3-gi are for, whatever else is first
# on the PATH.
PYTHON=/usr/bin/python3

# Starts a python3 stand-in from this folder with its arguments, and waits up to 10 s for
# the bus name it takes ($1).
start_standin() {
    local name=$1 script=$2
    shift 2
    "$PYTHON" "$(dirname "${BASH_SOURCE[0]}")/$script" "$@" >"$WORK/$script.log" 2>&1 &
    HELPER_PIDS+=($!)
    for _ in $(seq 100); do
        bus_names | grep -qx "$name" && return 0
        sleep 0.1
    done
    fail "the stand-in $script took no name: $(tail -3 "$WORK/$script.log")"
}

# The largest sample of a raw recording (16-bit little-endian), in 1/32768.
raw_peak() {
    "$PYTHON" -c '
import sys, array
a = array.array("h")
data = open(sys.argv[1], "rb").read()
a.frombytes(data[: len(data) // 2 * 2])
print(max((abs(x) for x in a), default=0))' "$1"
}

# Records the default output's monitor for $2 seconds into $WORK/<$1>.raw and prints the
# recording's peak; fails when nothing was recorded, so that silence is never taken from
# an empty file. The recorder's first data may come a second or more after its start
# and its last may be lost as it is stopped, so a recording should last some seconds.
recorded_peak() {
    parec -d "$(default_monitor)" --latency-msec=40 --format=s16le --rate=22050 --channels=2 \
        --raw >"$WORK/$1.raw" 2>"$WORK/parec.log" &
    RECORDER_PID=$!
    sleep "$2"
    stop_recording
    [ "$(stat -c %s "$WORK/$1.raw")" -ge 22050 ] || fail "the monitor's recording $1 holds next to nothing"
    raw_peak "$WORK/$1.raw"
}
