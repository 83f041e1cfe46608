# On a Wayland desktop with an X display beside it (sway, headless, with its Xwayland):
# the program shows natively, takes the desktop's full screen on the output, draws every
# pixel of a display at scale 2, holds the idle off only while it shows, follows the
# output's rate, and F1 goes to a window and back. The compositor refuses to run as root,
# so as root the check runs it and the program as a user of its own.
source "$(dirname "$0")/lib.sh"

WL_USER=prismoth-wltest
as_user=()
if [ "$(id -u)" = 0 ]; then
    id "$WL_USER" >/dev/null 2>&1 || useradd --system --no-create-home "$WL_USER" 2>/dev/null ||
        id "$WL_USER" >/dev/null 2>&1 || fail "cannot make the user $WL_USER"
    as_user=(setpriv --reuid="$WL_USER" --regid="$(id -g "$WL_USER")" --init-groups --)
    chown "$WL_USER" "$WORK"
fi
chmod 755 "$WORK"
RT="$WORK/runtime"
mkdir -m 700 "$RT"
[ -z "${as_user[*]}" ] || chown "$WL_USER" "$RT"
# The program is run from a copy the user can reach, whatever the build tree's folders allow.
cp "$PRISMOTH" "$WORK/prismoth"
chmod 755 "$WORK/prismoth"
mkdir -p "$WORK/pictures"
[ -z "${as_user[*]}" ] || chown -R "$WL_USER" "$WORK/pictures" "$XDG_CONFIG_HOME"

cat >"$WORK/sway.conf" <<EOF
output HEADLESS-1 mode 2560x1440@60Hz scale 2
exec sh -c 'echo "\$WAYLAND_DISPLAY \$DISPLAY" >$RT/displays'
EOF
chmod 644 "$WORK/sway.conf"

# Runs a command as the user, with the session's environment and nothing of ours.
session() {
    "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$WORK" XDG_RUNTIME_DIR="$RT" \
        XDG_CONFIG_HOME="$XDG_CONFIG_HOME" "$@"
}

(exec "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$WORK" XDG_RUNTIME_DIR="$RT" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 sway -c "$WORK/sway.conf") \
    >"$WORK/sway.log" 2>&1 &
HELPER_PIDS+=($!)
wait_file "$RT/displays" || fail "sway did not start: $(tail -3 "$WORK/sway.log")"
read -r WDISPLAY XDISPLAY <"$RT/displays"
[ -n "$XDISPLAY" ] || fail "sway offers no X display"
SOCK=$(ls "$RT"/sway-ipc.*.sock)

sway_cmd() { swaymsg -s "$SOCK" "$@" >/dev/null; }
# The program's node in the compositor's tree, on one line of JSON.
node() {
    swaymsg -s "$SOCK" -t get_tree -r |
        jq -c '[.. | objects | select(.app_id? == "prismoth" or .window_properties?.class? == "prismoth")] | first // empty'
}
# Waits up to 10 s for the node to answer the jq test $1; the node stays in NODE.
wait_node() {
    for _ in $(seq 100); do
        NODE=$(node)
        [ -n "$NODE" ] && [ "$(jq -r "$1" <<<"$NODE")" = true ] && return 0
        kill -0 "$APP_PID" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
# One key, as a person presses it (a bare key is lost before the window sees it).
key() {
    session WAYLAND_DISPLAY="$WDISPLAY" wtype -s 700 "$@" -s 300
}
OUTPUT_RECT='{x: 0, y: 0, width: 1280, height: 720}'
fullscreen_on_output() {
    wait_node ".fullscreen_mode == 1 and (.rect | {x, y, width, height}) == $OUTPUT_RECT"
}

# Frames a second over the last $1 seconds, from the commits of the surface that committed
# last (the window's) in the protocol log: commits less one, over the time they span.
commit_rate() {
    sleep "$1"
    sed -n 's/^\[ *\([0-9.]*\)\] *-> wl_surface@\([0-9]*\)\.commit().*/\1 \2/p' "$WORK/prismoth.log" |
        tac | awk -v ms="$(($1 * 1000))" '
            NR == 1 {end = $1; surface = $2}
            $2 == surface && $1 > end - ms {n++; first = $1}
            END {if (n > 1) printf "%.1f\n", (n - 1) * 1000 / (end - first); else print 0}'
}

(cd "$WORK/pictures" && exec "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$WORK" \
    XDG_RUNTIME_DIR="$RT" XDG_CONFIG_HOME="$XDG_CONFIG_HOME" WAYLAND_DISPLAY="$WDISPLAY" \
    DISPLAY="$XDISPLAY" WAYLAND_DEBUG=1 "$WORK/prismoth" --mute) >"$WORK/prismoth.log" 2>&1 &
APP_PID=$!

fullscreen_on_output || fail "no full-screen window on the output: ${NODE:-none}"
[ "$(jq -r .shell <<<"$NODE")" = xdg_shell ] || fail "shown through $(jq -r .shell <<<"$NODE"), not natively"
[ "$(jq -r .inhibit_idle <<<"$NODE")" = true ] || fail "idle not held off while shown"

# Every pixel of the 2560 x 1440 output: in the snapshot and on the screen.
sleep 2
key p
wait_snapshot "$WORK/pictures/snap_2560_x_1440_1.png"
session WAYLAND_DISPLAY="$WDISPLAY" grim "$WORK/screen.png" || fail "grim took no screenshot"
shot_size=$(identify -format '%wx%h' "$WORK/screen.png")
[ "$shot_size" = 2560x1440 ] || fail "screenshot $shot_size, not 2560x1440"
blocks=$(convert "$WORK/screen.png" -gravity center -crop 1024x768+0+0 +repage ppm:- |
    "$PRISMOTH_PIXEL_BLOCKS") || fail "no picture to judge on the screen"
echo "screen at scale 2: $blocks"
awk '{exit !($4 < 0.5)}' <<<"$blocks" || fail "the picture is doubled from half its pixels ($blocks)"

# The table of keys as the screen shows it; prints its text's pixels. The table stands in
# the same share of the screen at every size.
table_text() {
    local shot="$WORK/table-$1.png" w h
    key h
    sleep 1
    session WAYLAND_DISPLAY="$WDISPLAY" grim "$shot" || fail "grim took no screenshot of the table"
    key h
    read -r w h <<<"$(identify -format '%w %h' "$shot")"
    text_in "$shot" "$((w * 350 / 640))x$((h * 266 / 480))+$((w * 150 / 640))+$((h * 107 / 480))"
}
TABLE_AT_2=$(table_text scale-2)

# The output's rate, at a mode cheap enough to draw on a loaded machine.
sway_cmd output HEADLESS-1 mode 1920x1080@60Hz scale 1
sleep 1
rate=$(commit_rate 3)
echo "frames a second at 60 Hz: $rate"
awk -v r="$rate" 'BEGIN {exit !(r > 40 && r < 64)}' || fail "$rate frames a second at 60 Hz"
sway_cmd output HEADLESS-1 mode 1280x720@30Hz
OUTPUT_RECT='{x: 0, y: 0, width: 1280, height: 720}'
sleep 1
rate=$(commit_rate 3)
echo "frames a second at 30 Hz: $rate"
awk -v r="$rate" 'BEGIN {exit !(r > 24 && r < 32)}' ||
    fail "$rate frames a second at 30 Hz; output: $(swaymsg -s "$SOCK" -t get_outputs -r | jq -c '.[0].current_mode')"

# Hidden away, as the compositor minimises, the idle is free; shown again, held.
sway_cmd '[app_id=prismoth]' move scratchpad
wait_node '.inhibit_idle == false' || fail "idle still held off while hidden: $NODE"
sway_cmd '[app_id=prismoth]' scratchpad show
wait_node '.inhibit_idle == true' || fail "idle not held off once shown again: $NODE"
sway_cmd '[app_id=prismoth]' fullscreen enable
fullscreen_on_output || fail "not full screen again after showing it: $NODE"

key -k F1
wait_node '.fullscreen_mode == 0 and .shell == "xdg_shell" and .visible == true' ||
    fail "no window after F1: ${NODE:-none}"
key -k F1
fullscreen_on_output || fail "not full screen after the second F1: ${NODE:-none}"

# The text reads as large at scale 2 as at scale 1: twice as high and wide, in pixels.
TABLE_AT_1=$(table_text scale-1)
echo "the table's text pixels: $TABLE_AT_2 at scale 2, $TABLE_AT_1 at scale 1"
awk -v a="$TABLE_AT_2" -v b="$TABLE_AT_1" 'BEGIN {exit !(b > 500 && a > 2.5 * b && a < 6 * b)}' ||
    fail "the table's text at scale 2 is not twice the size of that at scale 1 ($TABLE_AT_2 against $TABLE_AT_1 pixels)"

key -k Escape
expect_exit_zero Escape

# As a screen saver it draws into an X window, here the X display's root beside Wayland.
(cd "$WORK/pictures" && exec "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$WORK" \
    XDG_RUNTIME_DIR="$RT" WAYLAND_DISPLAY="$WDISPLAY" DISPLAY="$XDISPLAY" "$WORK/prismoth" --root) \
    >"$WORK/prismoth.log" 2>&1 &
APP_PID=$!
sleep 3
kill -0 "$APP_PID" 2>/dev/null || fail "--root beside Wayland ended: $(cat "$WORK/prismoth.log")"
kill "$APP_PID"
expect_exit_zero "SIGTERM to --root"

# The software renderer's threads are counted in the pixels a scaled output is drawn
# with: nine for 3840x2160 at scale 2, where its 1920x1080 units would give four.
sway_cmd output HEADLESS-1 mode 3840x2160@60Hz scale 2
OUTPUT_RECT='{x: 0, y: 0, width: 1920, height: 1080}'
(cd "$WORK/pictures" && exec "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$WORK" \
    XDG_RUNTIME_DIR="$RT" XDG_CONFIG_HOME="$XDG_CONFIG_HOME" WAYLAND_DISPLAY="$WDISPLAY" \
    "$WORK/prismoth" --mute) >"$WORK/prismoth.log" 2>&1 &
APP_PID=$!
fullscreen_on_output || fail "no full-screen window on the 3840x2160 output: ${NODE:-none}"
threads=0
for task in /proc/"$APP_PID"/task/*; do
    [[ "$(cat "$task/comm" 2>/dev/null)" == llvmpipe-* ]] && threads=$((threads + 1))
done
cores=$(nproc)
echo "renderer threads at 3840x2160, scale 2: $threads"
[ "$threads" -eq $((cores < 9 ? cores : 9)) ] || fail "$threads renderer threads at 3840x2160, scale 2, not 9"
key -k Escape
expect_exit_zero Escape
echo "wayland: ok"
