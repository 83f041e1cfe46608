# Shared steps of the end-to-end checks. A check sources this file with the path of the
# program as $1, then calls start_display, start_prismoth, screenshot and the waits.
# Everything started here is stopped on exit, whatever happens.
set -euo pipefail

PRISMOTH=$(realpath "$1")
SCREEN_W=1366
SCREEN_H=768
WORK=$(mktemp -d)
# Settings of the check's own, never the person's; a file already there, so the first
# start's hint stays away unless a check removes it.
export XDG_CONFIG_HOME="$WORK/config"
SETTINGS="$XDG_CONFIG_HOME/prismoth/settings.conf"
mkdir -p "$(dirname "$SETTINGS")"
: >"$SETTINGS"
XVFB_PID=
APP_PID=
# Other programs a check starts in the background, stopped before the servers.
HELPER_PIDS=()
# The title the window waits look for; a recording program's title says so.
WINDOW_NAME='^Prismoth$'
HOLDER_PID=

# Stops a process this shell started: asked to end, then killed if it is still there
# after $2 seconds (5 unless given). A daemon that hangs on its way out (pipewire-pulse now
# and then does) must not hold the check until its timeout.
stop_pid() {
    local pid=$1 tenths=$((${2:-5} * 10))
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || true
    kill -CONT "$pid" 2>/dev/null || true
    for _ in $(seq "$tenths"); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "note: process $pid ($(ps -o comm= -p "$pid" 2>/dev/null)) did not end when asked; killed" >&2
        kill -9 "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
}

cleanup() {
    local pid
    for pid in "${HELPER_PIDS[@]}"; do
        stop_pid "$pid"
    done
    if [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; then
        kill "$APP_PID" 2>/dev/null || true
        sleep 0.5
        kill -9 "$APP_PID" 2>/dev/null || true
    fi
    stop_sound_helpers
    stop_holder
    stop_pid "$XVFB_PID"
    if [ "${KEEP_WORK:-0}" = 1 ]; then echo "kept $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [ -f "$WORK/prismoth.log" ]; then
        echo "--- program output:" >&2
        tail -20 "$WORK/prismoth.log" >&2
    fi
    exit 1
}

# Starts a virtual X display of its own, on the first free display number; arguments go
# to the server. A check may start one after another, so the last one's number goes first.
start_display() {
    local attempt
    # A server that named its display but does not answer (one just gone left its number
    # behind) is replaced by another.
    for attempt in 1 2 3; do
        rm -f "$WORK/display"
        Xvfb -displayfd 3 -screen 0 ${SCREEN_W}x${SCREEN_H}x24 -nolisten tcp "$@" 3>"$WORK/display" \
            >"$WORK/xvfb.log" 2>&1 &
        XVFB_PID=$!
        for _ in $(seq 100); do
            [ -s "$WORK/display" ] && break
            sleep 0.1
        done
        [ -s "$WORK/display" ] || fail "Xvfb did not start"
        export DISPLAY=":$(head -1 "$WORK/display")"
        for _ in $(seq 30); do
            xdpyinfo >/dev/null 2>&1 && return 0
            sleep 0.1
        done
        stop_pid "$XVFB_PID"
    done
    fail "Xvfb does not answer on $DISPLAY"
}

# Starts a window manager on the display, one that keeps the windows' states as desktops
# do (full screen among them).
start_window_manager() {
    openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
    HELPER_PIDS+=($!)
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.1
    done
    fail "openbox did not start: $(tail -3 "$WORK/openbox.log")"
}

# Stops the display a check started, so that it may start another.
stop_display() {
    stop_pid "$XVFB_PID"
    XVFB_PID=
}

# Starts the program in the work directory, with any arguments given, as APP_PID.
launch_prismoth() {
    (cd "$WORK" && exec "$PRISMOTH" "$@") >"$WORK/prismoth.log" 2>&1 &
    APP_PID=$!
    # Now and then, on this shared machine, a fresh Xvfb that xdpyinfo has just reached
    # refuses the program's first connection. Say so and try once more.
    sleep 0.5
    if ! kill -0 "$APP_PID" 2>/dev/null && grep -q "no display to open a window on" "$WORK/prismoth.log" &&
        xdpyinfo >/dev/null 2>&1; then
        echo "note: the program found no display on $DISPLAY, which answers; starting it again" >&2
        (cd "$WORK" && exec "$PRISMOTH" "$@") >"$WORK/prismoth.log" 2>&1 &
        APP_PID=$!
    fi
}

# Starts the program as launch_prismoth does and waits for its full-screen window.
start_prismoth() {
    launch_prismoth "$@"
    wait_window "$SCREEN_W" "$SCREEN_H" || fail "no full-screen window appeared"
    wait_picture || fail "nothing drawn in the full-screen window"
}

# The id of the program's window whose client area is W x H, within 20 s, at the
# position X,Y (a pattern: 0,0 unless given; '*' for anywhere).
wait_window() {
    local w=$1 h=$2 at=${3:-0,0} id
    for _ in $(seq 200); do
        for id in $(xdotool search --name "$WINDOW_NAME" 2>/dev/null); do
            # shellcheck disable=SC2053 # $at is a pattern
            if [[ "$(window_geometry "$id")" == $at" ${w}x${h}" ]]; then
                WINDOW=$id
                return 0
            fi
        done
        kill -0 "$APP_PID" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# The framed window's id, within 20 s: 8 pixels narrower and 64 lower than the screen,
# centred on it (no window manager adds a frame here).
wait_framed_window() {
    wait_window $((SCREEN_W - 8)) $((SCREEN_H - 64)) "4,32"
}

# "x,y WxH" of a window's client area in root coordinates.
window_geometry() {
    xwininfo -id "$1" 2>/dev/null | awk '
        /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /Width:/ {w=$NF} /Height:/ {h=$NF}
        END {print x "," y " " w "x" h}'
}

# Saves the whole screen as $WORK/<name>.png and prints the path.
screenshot() {
    import -window root "$WORK/$1.png"
    echo "$WORK/$1.png"
}

# Size "W H X Y" of the box around everything on screen that is not black, leaving out
# the faint logo at the lower right (the view is 11 units high, the logo starts 2.9 units
# right of and 4.5 units below the centre).
picture_box() {
    local unit=$((SCREEN_H / 11))
    convert "$1" -fill black \
        -draw "rectangle $((SCREEN_W / 2 + unit * 29 / 10)),$((SCREEN_H / 2 + unit * 9 / 2)) $SCREEN_W,$SCREEN_H" \
        -fuzz 5% -trim -format '%w %h %X %Y' info: 2>/dev/null | tr -d '+'
}

# Waits up to 15 s (the music's start-up comes first) for a picture on the screen.
wait_picture() {
    local w h
    for _ in $(seq 30); do
        read -r w h _ <<<"$(picture_box "$(screenshot waiting)")"
        [ "${w:-0}" -gt 200 ] && [ "${h:-0}" -gt 200 ] && return 0
        sleep 0.5
    done
    return 1
}

# Number of pixels of the given colour (#rrggbb) in a picture.
count_colour() {
    convert "$1" -alpha off -fill black +opaque "$2" -fill white -opaque "$2" \
        -format '%[fx:round(mean*w*h)]' info:
}

# Waits up to 10 s for a file that is not empty.
wait_file() {
    for _ in $(seq 100); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

# Waits up to 10 s for the snapshot $1 and fails unless it is a whole PNG the moment it
# shows: the program puts a snapshot under its name only once it is written.
wait_snapshot() {
    wait_file "$1" || fail "P wrote no $(basename "$1")"
    [ "$(tail -c 12 "$1" | od -An -tx1 | tr -d ' \n')" = 0000000049454e44ae426082 ] ||
        fail "$(basename "$1") showed before it was whole ($(stat -c %s "$1") bytes)"
}

# Waits up to 10 s for a centred kaleidoscope in the pictures that "$2 NAME" saves (and
# whose path it prints); fails with $3 otherwise. $4 lists the reflection counts to accept;
# unsteered, the swarm starts with ten reflections and glides to eight, so either will do.
expect_kaleidoscope() {
    local label=$1 shoot=$2 why=$3 counts=${4:-8 10} result= attempt shot reflections
    for attempt in $(seq 20); do
        sleep 0.5
        shot=$("$shoot" "$label-$attempt")
        for reflections in $counts; do
            result=$("$PRISMOTH_PICTURE_CHECK" "$shot" "$reflections") && break 2
        done
    done
    echo "$label, $reflections reflections:"
    echo "$result"
    grep -q '^picture ok$' <<<"$result" || fail "$why"
}

# Waits up to 5 s for the picture to stand centred on the screen, its centre within $1
# pixels of the screen's; its box goes to PICTURE_BOX ("W H X Y"). The box's edge follows
# the buttons near the rim, so one frame may stand a little off.
wait_centred() {
    local tolerance=$1 attempt w h x y
    for attempt in $(seq 10); do
        read -r w h x y <<<"$(picture_box "$(screenshot "centred-$attempt")")"
        PICTURE_BOX="${w:-0} ${h:-0} ${x:-0} ${y:-0}"
        if [ "${w:-0}" -gt 200 ] && [ "${h:-0}" -gt 200 ] &&
            [ $(((2 * x + w - SCREEN_W) / 2)) -ge "-$tolerance" ] &&
            [ $(((2 * x + w - SCREEN_W) / 2)) -le "$tolerance" ] &&
            [ $(((2 * y + h - SCREEN_H) / 2)) -ge "-$tolerance" ] &&
            [ $(((2 * y + h - SCREEN_H) / 2)) -le "$tolerance" ]; then
            return 0
        fi
        sleep 0.5
    done
    return 1
}

# The overlay's text colour, and the number of text-coloured pixels within a region
# (WxH+X+Y) of a picture.
TEXT_COLOUR='#8080bf'
text_in() {
    convert "$1" -crop "$2" +repage -alpha off -fill black +opaque "$TEXT_COLOUR" -fill white \
        -opaque "$TEXT_COLOUR" -format '%[fx:round(mean*w*h)]' info:
}

# Waits up to 10 s for a screenshot in which `COUNTER SCREENSHOT ARG` counts more than
# LIMIT pixels: wait_count COUNTER ARG LIMIT. The last count goes to COUNT.
wait_count() {
    local attempt
    for attempt in $(seq 20); do
        COUNT=$("$1" "$(screenshot "$1-$attempt")" "$2")
        [ "$COUNT" -gt "$3" ] && return 0
        sleep 0.5
    done
    return 1
}

# Waits up to 10 s for more than $2 pixels of the colour $1 on the screen; the last count
# goes to COLOUR_COUNT.
wait_colour() {
    local status=0
    wait_count count_colour "$1" "$2" || status=$?
    COLOUR_COUNT=$COUNT
    return $status
}

# Waits up to 10 s for more than $2 text pixels in the screen's region $1 (WxH+X+Y); the
# last count goes to TEXT_COUNT.
wait_text() {
    local status=0
    wait_count text_in "$1" "$2" || status=$?
    TEXT_COUNT=$COUNT
    return $status
}

# Screenshots taken back to back for $2 seconds, named $1-N, their paths in BURST: what
# shows only briefly is caught by one of them, though counting a busy machine's picture
# may take longer than it shows.
grab_burst() {
    local end=$(($(date +%s%N) + $2 * 1000000000)) i=0
    BURST=()
    while [ "$(date +%s%N)" -lt "$end" ]; do
        i=$((i + 1))
        BURST+=("$(screenshot "$1-$i")")
    done
}

# The most text pixels in the region $1 (WxH+X+Y) of any of the pictures that follow.
most_text() {
    local region=$1 most=0 count picture
    shift
    for picture in "$@"; do
        count=$(text_in "$picture" "$region")
        [ "$count" -gt "$most" ] && most=$count
    done
    echo "$most"
}

# Waits up to 10 s for the picture to move: two screenshots half a second apart that
# differ in more than $2 pixels (0 unless given).
wait_moving() {
    local a b attempt
    a=$(screenshot "$1-0")
    for attempt in $(seq 20); do
        sleep 0.5
        b=$(screenshot "$1-$attempt")
        [ "$(pixels_changed "$a" "$b")" -gt "${2:-0}" ] && return 0
        a=$b
    done
    return 1
}

# Waits up to 10 s for the picture to stand still (two screenshots half a second apart
# that are the same), then requires it to stay so for another second: a frame that is
# only late does not pass for a stop.
wait_still() {
    local a b attempt
    a=$(screenshot "$1-0")
    for attempt in $(seq 20); do
        sleep 0.5
        b=$(screenshot "$1-$attempt")
        if [ "$(pixels_changed "$a" "$b")" -eq 0 ]; then
            sleep 1
            [ "$(pixels_changed "$b" "$(screenshot "$1-later")")" -eq 0 ]
            return
        fi
        a=$b
    done
    return 1
}

# Runs `COMMAND...` every INTERVAL seconds, up to TRIES times, until it succeeds; the
# milliseconds from START (date +%s%N) to then go to ELAPSED_MS:
# ms_until START TRIES INTERVAL COMMAND...
ms_until() {
    local start=$1 tries=$2 interval=$3
    shift 3
    for _ in $(seq "$tries"); do
        if "$@"; then
            ELAPSED_MS=$((($(date +%s%N) - start) / 1000000))
            return 0
        fi
        sleep "$interval"
    done
    return 1
}

# Plays a sound file into the default output in the background, until the check ends.
play_track() {
    paplay "$1" &
    HELPER_PIDS+=($!)
}

# A plain window of W x H from another process, for the screen-saver mode to draw into;
# its id goes to HELD. Another call replaces it.
hold_window() {
    : "${PRISMOTH_PLAIN_WINDOW:?the plain_window tool}"
    stop_holder
    rm -f "$WORK/held"
    "$PRISMOTH_PLAIN_WINDOW" "$1" "$2" >"$WORK/held" &
    HOLDER_PID=$!
    for _ in $(seq 50); do
        [ -s "$WORK/held" ] && break
        sleep 0.1
    done
    HELD=$(head -1 "$WORK/held")
    [ -n "$HELD" ] || fail "no plain window"
}

stop_holder() {
    if [ -n "$HOLDER_PID" ]; then
        stop_pid "$HOLDER_PID"
        HOLDER_PID=
    fi
}

# Presses keys with the pointer over the window, as keys go to the window under it.
press() {
    xdotool mousemove 100 100
    xdotool key --delay 50 "$@"
}

# Waits up to 20 s for the program to end; its exit status goes to EXIT_STATUS.
# (Not a command substitution: only this shell can wait for its child.)
wait_exit() {
    EXIT_STATUS=timeout
    for _ in $(seq 200); do
        if ! kill -0 "$APP_PID" 2>/dev/null; then
            EXIT_STATUS=0
            wait "$APP_PID" || EXIT_STATUS=$?
            APP_PID=
            return 0
        fi
        sleep 0.1
    done
}

# Waits for the program to end and fails unless its status is 0.
expect_exit_zero() {
    wait_exit
    [ "$EXIT_STATUS" = 0 ] || fail "exit status after $1: $EXIT_STATUS"
}

# --- Sound server, recording and CPU use ---

PULSE_PID=
RECORDER_PID=
# The sound server the checks run on: PulseAudio itself, or PipeWire with its PulseAudio
# server (pipewire-pulse), as Debian's desktops have it. The program speaks to either
# through libpulse; PULSE_PID is the process that serves that protocol, the one a check
# kills, restarts or freezes.
SOUND_SERVER=${PRISMOTH_SOUND_SERVER:-pulseaudio}
case "$SOUND_SERVER" in
pulseaudio | pipewire) ;;
*) echo "PRISMOTH_SOUND_SERVER is pulseaudio or pipewire, not $SOUND_SERVER" >&2; exit 2 ;;
esac
# How far listening's picture may trail what is heard, in ms, for the checks that measure
# it. On PulseAudio it trails by about 47 ms here (45-51): a frame is begun some 6 ms
# before it goes up and stands for the middle of its time on screen, 15 ms after the
# newest reading known, and the band meters that colour it rise some 20 ms after their
# sound. On PipeWire the capture comes a graph cycle later (its newest reading 17 ms
# older on average): 68-77 ms. The bounds leave 20 ms or more for a loaded machine, and
# a take out of them is measured once more.
LISTEN_MAX_LAG_MS=75
[ "$SOUND_SERVER" = pipewire ] && LISTEN_MAX_LAG_MS=100
# PipeWire's own daemons and their session bus, which outlive a restart of pipewire-pulse.
PIPEWIRE_PIDS=()

# A private sound server with a null sink (prismoth_null) as its default output, kept in
# the work directory, so a check can record or kill it without touching anyone else's
# server. On PipeWire a second call after kill_pulse starts pipewire-pulse alone again:
# the graph and its sink stay, as they do on a desktop when that one process restarts.
start_pulse() {
    use_private_pulse_paths
    if [ "$SOUND_SERVER" = pipewire ]; then
        start_pipewire_pulse
        return
    fi
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --log-target=stderr \
        -L module-native-protocol-unix -L "module-null-sink sink_name=prismoth_null" \
        >"$WORK/pulse.log" 2>&1 &
    PULSE_PID=$!
    for _ in $(seq 100); do
        pactl info >/dev/null 2>&1 && break
        kill -0 "$PULSE_PID" 2>/dev/null || fail "PulseAudio did not start: $(tail -3 "$WORK/pulse.log")"
        sleep 0.1
    done
    pactl set-default-sink prismoth_null >/dev/null 2>&1 || fail "no PulseAudio server to play into"
}

# Runs a PipeWire daemon in the background with the environment of the private graph,
# and no display: PipeWire's bell module would reach for the test's X server.
pipewire_daemon() {
    local log=$1
    shift
    env -u DISPLAY XDG_CONFIG_HOME="$WORK/pipewire-config" XDG_STATE_HOME="$WORK/pipewire-state" \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus" "$@" >>"$WORK/$log.log" 2>&1 &
}

# PipeWire, headless: a session bus of its own (WirePlumber will not run without one),
# no hardware monitors, and a null sink that the daemon owns, so that it outlives
# pipewire-pulse as a sound card would. The state (the remembered default) starts fresh.
start_pipewire_graph() {
    local config=$WORK/pipewire-config
    mkdir -p "$config/wireplumber/main.lua.d" "$config/wireplumber/bluetooth.lua.d" \
        "$config/pipewire/pipewire.conf.d"
    rm -rf "$WORK/pipewire-state"
    mkdir -p "$WORK/pipewire-state"
    # Before 90-enable-all.lua, which starts the monitors that are enabled.
    printf '%s\n' 'alsa_monitor.enabled = false' 'v4l2_monitor.enabled = false' \
        'libcamera_monitor.enabled = false' >"$config/wireplumber/main.lua.d/51-headless.lua"
    printf '%s\n' 'bluez_monitor.enabled = false' >"$config/wireplumber/bluetooth.lua.d/51-headless.lua"
    cat >"$config/pipewire/pipewire.conf.d/50-null-sink.conf" <<'EOF'
context.objects = [
    { factory = adapter
      args = {
          factory.name     = support.null-audio-sink
          node.name        = prismoth_null
          node.description = "Null output"
          media.class      = Audio/Sink
          audio.position   = [ FL FR ]
          priority.session = 2000
          object.linger    = true
      }
    }
]
EOF
    cat >"$WORK/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$XDG_RUNTIME_DIR/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
    dbus-daemon --nofork --config-file="$WORK/bus.conf" >"$WORK/dbus.log" 2>&1 &
    PIPEWIRE_PIDS+=($!)
    for _ in $(seq 100); do
        [ -S "$XDG_RUNTIME_DIR/bus" ] && break
        sleep 0.05
    done
    [ -S "$XDG_RUNTIME_DIR/bus" ] || fail "no session bus for PipeWire: $(tail -3 "$WORK/dbus.log")"
    pipewire_daemon pipewire pipewire
    PIPEWIRE_PIDS+=($!)
    for _ in $(seq 100); do
        pw-cli info 0 >/dev/null 2>&1 && break
        sleep 0.1
    done
    pw-cli info 0 >/dev/null 2>&1 || fail "PipeWire did not start: $(tail -3 "$WORK/pipewire.log")"
    pipewire_daemon wireplumber wireplumber
    PIPEWIRE_PIDS+=($!)
    for _ in $(seq 100); do
        pw-metadata -n default 0 default.audio.sink 2>/dev/null | grep -q prismoth_null && return 0
        sleep 0.1
    done
    fail "WirePlumber chose no default output: $(tail -3 "$WORK/wireplumber.log")"
}

# pipewire-pulse, on the graph (started first if it does not run), answering on the
# private socket; its null sink made the default, as start_pulse does on PulseAudio.
start_pipewire_pulse() {
    [ ${#PIPEWIRE_PIDS[@]} -gt 0 ] || start_pipewire_graph
    pipewire_daemon pipewire-pulse pipewire-pulse
    PULSE_PID=$!
    for _ in $(seq 100); do
        pactl info 2>/dev/null | grep -q '^Server Name: .*on PipeWire' && break
        kill -0 "$PULSE_PID" 2>/dev/null || fail "pipewire-pulse did not start: $(tail -3 "$WORK/pipewire-pulse.log")"
        sleep 0.1
    done
    pactl set-default-sink prismoth_null >/dev/null 2>&1 || fail "no pipewire-pulse server to play into"
}

stop_pipewire_graph() {
    local i
    # The bus last, the session manager before the daemon it manages.
    for ((i = ${#PIPEWIRE_PIDS[@]} - 1; i >= 0; i--)); do
        stop_pid "${PIPEWIRE_PIDS[i]}"
    done
    PIPEWIRE_PIDS=()
}

# The default output's monitor, by name. (On pipewire-pulse, @DEFAULT_MONITOR@ is the
# default source, which is a microphone where there is one.)
default_monitor() {
    echo "$(pactl get-default-sink).monitor"
}

# The options that make av_offset and av_standin read the default output's monitor, into
# MONITOR_OPTIONS. On PipeWire in fragments of 25 ms: a shorter one would become the
# graph's quantum, whose short cycles a loaded machine misses, losing recorded samples.
monitor_options() {
    local fragment=10
    [ "$SOUND_SERVER" = pipewire ] && fragment=25
    MONITOR_OPTIONS=(--source "$(default_monitor)" --fragment-ms "$fragment")
}

# av_offset on the default output's monitor, ended if it runs a minute past the longest
# it may measure (--seconds, three times that with --frames; a server that stops
# answering holds a blocking read); that status is 124.
av_offset() {
    : "${PRISMOTH_AV_OFFSET:?the av_offset tool}"
    local seconds=20 longest=1 arg previous=
    for arg in "$@"; do
        [ "$previous" = --seconds ] && seconds=${arg%.*}
        [ "$previous" = --frames ] && longest=3
        previous=$arg
    done
    monitor_options
    timeout -k 5 $((longest * seconds + 60)) "$PRISMOTH_AV_OFFSET" "${MONITOR_OPTIONS[@]}" "$@"
}

# Points PulseAudio clients at a socket in the work directory and never lets them start a
# server of their own; with no server started there, no sound server can be reached.
use_private_pulse_paths() {
    export XDG_RUNTIME_DIR="$WORK/run"
    export PULSE_RUNTIME_PATH="$XDG_RUNTIME_DIR/pulse"
    mkdir -p "$PULSE_RUNTIME_PATH"
    chmod 700 "$XDG_RUNTIME_DIR" "$PULSE_RUNTIME_PATH"
    printf 'autospawn = no\n' >"$WORK/client.conf"
    export PULSE_CLIENTCONFIG="$WORK/client.conf"
    export PULSE_SERVER="unix:$PULSE_RUNTIME_PATH/native"
}

# Records the default sink's monitor, as the mixer hears it, into $WORK/<name>.raw.
start_recording() {
    # pipewire-pulse hands a record stream that asks no latency 2 s fragments; 40 ms ones
    # keep the graph's quantum at its usual 1024 frames.
    local latency=()
    [ "$SOUND_SERVER" = pipewire ] && latency=(--latency-msec=40)
    parec -d "$(default_monitor)" "${latency[@]}" --format=s16le --rate=22050 --channels=2 \
        --raw >"$WORK/$1.raw" 2>"$WORK/parec.log" &
    RECORDER_PID=$!
}

stop_recording() {
    if [ -n "$RECORDER_PID" ]; then
        stop_pid "$RECORDER_PID"
        RECORDER_PID=
    fi
}

# Kills the private server at once, as a crash would (on PipeWire, pipewire-pulse alone).
kill_pulse() {
    kill -9 "$PULSE_PID" 2>/dev/null || true
    wait "$PULSE_PID" 2>/dev/null || true
    PULSE_PID=
}

# Waits up to 5 s for the program's stream to appear on the server.
wait_playing() {
    for _ in $(seq 50); do
        [ -n "$(pactl list short sink-inputs 2>/dev/null)" ] && return 0
        sleep 0.1
    done
    return 1
}

# How long a stream may take to appear once the program runs: the music's start-up comes
# first. A check that no stream appears watches this long.
STREAM_SECONDS=10

# Streams on the server that belong to the running program.
own_streams() {
    pactl list sink-inputs 2>/dev/null | grep -c "application.process.id = \"$APP_PID\"" || true
}

# Waits up to STREAM_SECONDS for a stream of the program's own.
wait_own_stream() {
    for _ in $(seq $((STREAM_SECONDS * 10))); do
        [ "$(own_streams)" != 0 ] && return 0
        sleep 0.1
    done
    return 1
}

# Fails with $1 if a stream of the program's own appears within STREAM_SECONDS.
expect_no_stream() {
    for _ in $(seq $((STREAM_SECONDS * 10))); do
        [ "$(own_streams)" = 0 ] || fail "$1"
        kill -0 "$APP_PID" 2>/dev/null || fail "the program ended while watched for a stream"
        sleep 0.1
    done
}

# Freezes the server as a hung process would, and lets it go on.
# A second door to the private sound server that the screen-saver daemon's user can
# reach, as a desktop session's own server would be; sets SAVER_ENV for saver_lib.sh,
# which removes the door's folder when it stops the daemon.
open_saver_sound_door() {
    SAVER_EXTRA_DIR=$(mktemp -d)
    chmod 755 "$SAVER_EXTRA_DIR"
    pactl load-module module-native-protocol-unix auth-anonymous=1 socket="$SAVER_EXTRA_DIR/native" >/dev/null ||
        fail "no socket for the daemon's user"
    SAVER_ENV="PULSE_SERVER=unix:$SAVER_EXTRA_DIR/native"
}

freeze_pulse() { kill -STOP "$PULSE_PID" 2>/dev/null || true; }
thaw_pulse() { kill -CONT "$PULSE_PID" 2>/dev/null || true; }

# Waits up to $1 seconds until the recording $2 holds 8 s from its onset, then says
# whether those ring with the drone chord; the analysis goes to RECORDING_RESULT. Music
# that goes on mid-phrase needs the longer look, and one drone may be between plucks, so
# three of the chord's four tones will do.
wait_chord() {
    : "${PRISMOTH_ANALYSE_RECORDING:?the analyse_recording tool}"
    RECORDING_RESULT=
    for _ in $(seq $(($1 * 2))); do
        RECORDING_RESULT=$("$PRISMOTH_ANALYSE_RECORDING" --min-tones 3 --from-onset 8 "$2" || true)
        grep -q 'frames 176400 ' <<<"$RECORDING_RESULT" && break
        sleep 0.5
    done
    grep -q '^recording ok$' <<<"$RECORDING_RESULT"
}

# True when the recording $WORK/heard.raw holds $1 whole seconds from its onset.
heard_for() {
    "$PRISMOTH_ANALYSE_RECORDING" --min-tones 1 --from-onset "$1" "$WORK/heard.raw" 2>/dev/null |
        grep -q "frames $(($1 * 22050)) "
}

# Waits up to 30 s until the default output's monitor has carried $1 seconds of sound
# from its onset, recording it to $WORK/heard.raw meanwhile. The music is at steady state
# then: what it queued at its start has been heard.
wait_heard() {
    : "${PRISMOTH_ANALYSE_RECORDING:?the analyse_recording tool}"
    local status=0
    start_recording heard
    ms_until "$(date +%s%N)" 60 0.5 heard_for "$1" || status=$?
    stop_recording
    return $status
}

stop_sound_helpers() {
    thaw_pulse
    stop_recording
    if [ -n "$PULSE_PID" ]; then
        stop_pid "$PULSE_PID"
        PULSE_PID=
    fi
    stop_pipewire_graph
}

# Lines of the program's output about its sound.
sound_lines() {
    grep -ciE 'audio|sound|pulse|alsa' "$WORK/prismoth.log" || true
}

# Waits up to $2 tenths of a second for a line matching $1 in the program's output.
wait_output() {
    for _ in $(seq "$2"); do
        grep -qiE "$1" "$WORK/prismoth.log" && return 0
        sleep 0.1
    done
    return 1
}

# CPU use of the program over $1 seconds, in percent of one core: "OWN BUSIEST TOTAL".
# OWN leaves out the GL driver's threads, whose share follows what the picture shows;
# BUSIEST is the busiest thread other than the drawing thread and the driver's; TOTAL is
# the whole process.
cpu_use() {
    local seconds=$1 hz tid before after
    hz=$(getconf CLK_TCK)
    declare -A start=()
    ticks() { sed 's/^.*) //' "$1" 2>/dev/null | awk '{print $12 + $13}'; }
    before=$(ticks "/proc/$APP_PID/stat")
    for tid in $(ls "/proc/$APP_PID/task"); do
        start[$tid]=$(ticks "/proc/$APP_PID/task/$tid/stat")
    done
    sleep "$seconds"
    after=$(ticks "/proc/$APP_PID/stat")
    local busiest=0 own=0 t
    for tid in "${!start[@]}"; do
        grep -q '^llvmpipe' "/proc/$APP_PID/task/$tid/comm" 2>/dev/null && continue
        t=$(ticks "/proc/$APP_PID/task/$tid/stat")
        [ -n "$t" ] || continue
        own=$((own + t - start[$tid]))
        [ "$tid" = "$APP_PID" ] && continue
        [ $((t - start[$tid])) -gt "$busiest" ] && busiest=$((t - start[$tid]))
    done
    echo "$(( own * 100 / (hz * seconds) )) $(( busiest * 100 / (hz * seconds) )) $(( (after - before) * 100 / (hz * seconds) ))"
}

# CPU use as cpu_use gives it, once two readings of $1 s in a row agree within 15 points
# of a core (at most five readings): the swarm gathers in its wedge over the first
# seconds, and drawing costs more as it does.
steady_cpu() {
    local previous current total before _
    previous=$(cpu_use "$1")
    for _ in 1 2 3 4; do
        current=$(cpu_use "$1")
        read -r total _ <<<"$current"
        read -r before _ <<<"$previous"
        [ $((total - before)) -le 15 ] && [ $((before - total)) -le 15 ] && break
        previous=$current
    done
    echo "$current"
}

# Number of pixels that differ between two screenshots.
pixels_changed() {
    { compare -metric AE "$1" "$2" null: 2>&1 || true; } | awk '{printf "%d\n", $1}'
}

# --- The program's own recordings ---

# Decodes a FLAC file with the standard decoder, through errors (a killed program leaves
# its last frame cut), to raw samples, and prints the number of stereo frames decoded.
flac_frames() {
    local raw=$WORK/decoded.raw bytes bits
    rm -f "$raw"
    flac -d -F -s -f --force-raw-format --endian=little --sign=signed -o "$raw" "$1" 2>/dev/null || true
    bits=$(metaflac --show-bps "$1")
    bytes=$(stat -c %s "$raw" 2>/dev/null || echo 0)
    echo $((bytes / (bits / 8) / 2))
}

# The frame count the program's stop line gives for recording $1.
stopped_frames() {
    sed -n "s/.*recording stopped; .*$1 holds \([0-9]*\) frames.*/\1/p" "$WORK/prismoth.log"
}

# The one recording in the work directory.
recording_file() {
    local files=("$WORK"/prismoth_*.flac)
    [ ${#files[@]} = 1 ] && [ -f "${files[0]}" ] || fail "not one recording: ${files[*]}"
    echo "${files[0]}"
}

# The one recording is whole: the standard decoder takes it, and it decodes to as many
# frames as the stop line says. Its path, name and frames go to RECORDING,
# RECORDING_NAME and RECORDING_FRAMES; failures begin with "after $1 " when given.
expect_whole_recording() {
    local when=${1:+after $1 } reported
    RECORDING=$(recording_file)
    RECORDING_NAME=$(basename "$RECORDING")
    flac -t -s "$RECORDING" || fail "${when}the standard decoder rejects $RECORDING_NAME"
    reported=$(stopped_frames "$RECORDING_NAME")
    RECORDING_FRAMES=$(flac_frames "$RECORDING")
    [ -n "$reported" ] || fail "${when}the stop line gives no frame count"
    [ "$RECORDING_FRAMES" = "$reported" ] ||
        fail "${when}$RECORDING_NAME decodes to $RECORDING_FRAMES frames, the stop line says $reported"
}
