# --window-id draws the kaleidoscope into another program's window at that window's size,
# follows a resize, takes no keys or pointer, opens no window of its own, and ends with
# status 0 and nothing said on SIGTERM and when the window is destroyed. A window id that
# names no window gives one line and status 1.
source "$(dirname "$0")/lib.sh"
: "${PRISMOTH_PLAIN_WINDOW:?the plain_window tool}" "${PRISMOTH_PICTURE_CHECK:?the swarm_picture_check tool}"
start_display

start_in_window() {
    (cd "$WORK" && exec "$PRISMOTH" --window-id "$1") >"$WORK/prismoth.log" 2>"$WORK/stderr" &
    APP_PID=$!
}

# The window's part of a screenshot as $WORK/<name>.png; prints the path.
window_shot() {
    local x y w h
    read -r x y w h <<<"$(window_geometry "$2" | tr ',x' '  ')"
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$WORK/$1.png"
    echo "$WORK/$1.png"
}

# The held window's part of a screenshot; prints the path.
held_shot() {
    window_shot "$1" "$HELD"
}

# A kaleidoscope centred in the window, within a few frames. The pointer at the left
# edge would steer it to four reflections.
expect_window_kaleidoscope() {
    expect_kaleidoscope "$1" held_shot "no kaleidoscope centred in the window ($1)"
}

# Everything on screen that is not black lies within the window.
expect_nothing_outside() {
    local x y w h shot outside
    read -r x y w h <<<"$(window_geometry "$HELD" | tr ',x' '  ')"
    shot=$(screenshot "$1-screen")
    outside=$(convert "$shot" -fill black -draw "rectangle $x,$y $((x + w - 1)),$((y + h - 1))" \
        -fuzz 5% -fill white +opaque black -format '%[fx:round(mean*w*h)]' info:)
    [ "$outside" -eq 0 ] || fail "$outside pixels drawn outside the window ($1)"
}

hold_window 640 480
start_in_window "$HELD"

# Keys and the pointer are the window owner's: Escape and F1 change nothing, and the
# pointer at the window's left edge, which would steer to four reflections, leaves ten.
xdotool mousemove 45 100
xdotool key --delay 50 Escape F1 Down
expect_window_kaleidoscope first
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended on a key"
expect_nothing_outside first
[ -z "$(xdotool search --name '^Prismoth$' 2>/dev/null)" ] || fail "the program opened a window of its own"

# A resize moves the centre and the size; the picture follows.
xdotool windowsize "$HELD" 900 560
[ "$(window_geometry "$HELD")" = "40,30 900x560" ] || fail "the window was not resized"
expect_window_kaleidoscope resized
expect_nothing_outside resized

kill -TERM "$APP_PID"
expect_exit_zero SIGTERM
[ ! -s "$WORK/stderr" ] || fail "output on SIGTERM: $(cat "$WORK/stderr")"

# The window's end is the program's end.
hold_window 320 240
start_in_window "$HELD"
expect_window_kaleidoscope small
kill -USR1 "$HOLDER_PID"
expect_exit_zero "the window's destruction"
[ ! -s "$WORK/stderr" ] || fail "output when the window went: $(cat "$WORK/stderr")"

# The id of the window just destroyed names nothing now, given directly or by the daemon.
# (Its owner is still connected, so the server does not hand the id out again.)
for how in direct daemon; do
    status=0
    if [ "$how" = direct ]; then
        timeout 20 "$PRISMOTH" --window-id "$HELD" >"$WORK/out" 2>"$WORK/stderr" || status=$?
    else
        XSCREENSAVER_WINDOW=$HELD timeout 20 "$PRISMOTH" --root >"$WORK/out" 2>"$WORK/stderr" || status=$?
    fi
    [ "$status" = 1 ] || fail "status $status for a vanished window ($how)"
    [ "$(wc -l <"$WORK/stderr")" = 1 ] || fail "not one line for a vanished window ($how): $(cat "$WORK/stderr")"
    grep -q "window $HELD" "$WORK/stderr" || fail "the line does not name the window: $(cat "$WORK/stderr")"
    [ ! -s "$WORK/out" ] || fail "output on stdout for a vanished window"
done
# In a Wayland session with no X display there is no window to draw into: said in one
# line, before any display is tried.
for args in "--root" "--window-id $HELD"; do
    status=0
    # shellcheck disable=SC2086 # two words for the second
    env -u DISPLAY WAYLAND_DISPLAY=wayland-check timeout 20 "$PRISMOTH" $args >"$WORK/out" 2>"$WORK/stderr" ||
        status=$?
    [ "$status" = 1 ] || fail "status $status for $args under Wayland alone"
    [ "$(wc -l <"$WORK/stderr")" = 1 ] || fail "not one line for $args under Wayland alone: $(cat "$WORK/stderr")"
    grep -q "Wayland session has no X display" "$WORK/stderr" || fail "$args under Wayland alone said: $(cat "$WORK/stderr")"
done
echo "window id: ok"
