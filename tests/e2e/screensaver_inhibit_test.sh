# The screen saver is held off in our name while our window shows, as the desktop's
# screen saver sees it on a session bus of the check's own: Inhibit names Prismoth and
# why, a minimised window lets it go (UnInhibit) and a restored one holds it again. As
# the screen saver itself (--root, --window-id) the program never holds it off and offers
# no media player.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/bus_lib.sh"
: "${PRISMOTH_PLAIN_WINDOW:?the plain_window tool}"
start_display
start_session_bus
watch_saver_calls
# An owner that hands out cookies, so that letting go shows as UnInhibit.
start_standin org.freedesktop.ScreenSaver screensaver_standin.py

start_prismoth
wait_saver_calls Inhibit 100 0 || fail "no Inhibit call for the full-screen window"
call=$(grep -A2 'member=Inhibit$' "$WORK/saver-calls.log" | head -3)
grep -q 'string "Prismoth"' <<<"$call" || fail "Inhibit does not name Prismoth: $call"
grep -q 'string "Showing the kaleidoscope"' <<<"$call" || fail "Inhibit gives no reason of ours: $call"
[ "$(saver_calls Inhibit)" = 1 ] || fail "$(saver_calls Inhibit) Inhibit calls for one window"

# Minimised, as a window manager's button would set it (see minimise_test.sh).
xprop -id "$WINDOW" -f _NET_WM_STATE 32a -set _NET_WM_STATE _NET_WM_STATE_HIDDEN
wait_saver_calls UnInhibit 50 0 || fail "the screen saver stayed held off while minimised"
xprop -id "$WINDOW" -f _NET_WM_STATE 32a -set _NET_WM_STATE _NET_WM_STATE_ABOVE
wait_saver_calls Inhibit 50 1 || fail "the screen saver was not held off again once restored"
press Escape
expect_exit_zero Escape

# As the screen saver, in a window of the check's own: drawn, yet nothing asked of the
# screen saver and no player on the bus.
held_lit() {
    local x y w h
    read -r x y w h <<<"$(window_geometry "$HELD" | tr ',x' '  ')"
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$WORK/held.png"
    [ "$(convert "$WORK/held.png" -fuzz 5% -fill white +opaque black -format '%[fx:round(mean*w*h)]' info:)" -gt 1000 ]
}
for mode in root window-id; do
    hold_window 640 480
    before=$(grep -c 'member=' "$WORK/saver-calls.log" || true)
    if [ "$mode" = root ]; then
        XSCREENSAVER_WINDOW=$HELD launch_prismoth --root
    else
        launch_prismoth --window-id "$HELD"
    fi
    for _ in $(seq 40); do
        held_lit && break
        kill -0 "$APP_PID" 2>/dev/null || fail "the screen saver ended (--$mode)"
        sleep 0.5
    done
    held_lit || fail "nothing drawn into the window (--$mode)"
    # Our player would be there well within this, as it is at a desktop start.
    sleep 2
    after=$(grep -c 'member=' "$WORK/saver-calls.log" || true)
    [ "$after" = "$before" ] ||
        fail "the screen saver was called on (--$mode): $(tail -n +1 "$WORK/saver-calls.log" | grep 'member=' | tail -3)"
    bus_names | grep -q '^org.mpris.MediaPlayer2.prismoth' && fail "a media player is offered (--$mode)"
    kill -TERM "$APP_PID"
    expect_exit_zero "SIGTERM (--$mode)"
done
echo "screen saver held off in our name: ok"
