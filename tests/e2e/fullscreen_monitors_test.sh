# On a desktop of two monitors (an X server with two outputs, under a window manager), the
# window opens as the desktop's full screen on the monitor the pointer is on; F1 gives a
# framed window on that monitor, F1 full screen on it again.
source "$(dirname "$0")/lib.sh"

cat >"$WORK/xorg.conf" <<'CONF'
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 4096 2048
    EndSubSection
EndSection
CONF
rm -f "$WORK/display"
Xorg -displayfd 3 -config "$WORK/xorg.conf" -noreset -nolisten tcp -logfile "$WORK/xorg.log" \
    3>"$WORK/display" >/dev/null 2>&1 &
XVFB_PID=$!
wait_file "$WORK/display" || fail "Xorg did not start: $(tail -3 "$WORK/xorg.log")"
export DISPLAY=":$(head -1 "$WORK/display")"
for _ in $(seq 50); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done
xrandr --addmode DUMMY1 1024x768
xrandr --output DUMMY0 --mode 1280x1024 --pos 0x0 --output DUMMY1 --mode 1024x768 --pos 1280x100
# The server probes its outputs when asked; until then a client sees one monitor.
xrandr >/dev/null
start_window_manager

full_screen_state() {
    xprop -id "$WINDOW" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN
}

# pointer x y | monitor's box: x,y w h
while read -r -u 3 px py mx my mw mh; do
    xdotool mousemove "$px" "$py"
    launch_prismoth --mute
    wait_window "$mw" "$mh" "$mx,$my" || fail "no full screen on the monitor at $mx,$my with the pointer at $px,$py"
    full_screen_state || fail "not the desktop's full screen at $mx,$my: $(xprop -id "$WINDOW" _NET_WM_STATE)"
    wait_picture || fail "nothing drawn on the monitor at $mx,$my"

    # Keys are pressed with the pointer on the first monitor: the windows after F1 follow
    # where the window was, not the pointer.
    press F1
    wait_window $((mw - 8)) $((mh - 64)) '*' || fail "no framed window after F1 at $mx,$my"
    read -r at _ <<<"$(window_geometry "$WINDOW")"
    IFS=, read -r wx wy <<<"$at"
    [ "$wx" -ge "$mx" ] && [ "$wx" -lt $((mx + mw)) ] && [ "$wy" -ge "$my" ] && [ "$wy" -lt $((my + mh)) ] ||
        fail "the framed window at $at is not on the monitor at $mx,$my"
    full_screen_state && fail "the framed window is full screen"
    press F1
    wait_window "$mw" "$mh" "$mx,$my" || fail "no full screen on the monitor at $mx,$my after the second F1"
    full_screen_state || fail "not the desktop's full screen after the second F1"
    press Escape
    expect_exit_zero Escape
    echo "pointer at $px,$py: full screen and back on the monitor at $mx,$my"
done 3<<'CASES'
1500 400 1280 100 1024 768
300 900 0 0 1280 1024
CASES
echo "fullscreen on monitors: ok"
