# F1 gives a framed window 8 pixels narrower and 64 lower than the screen, centred on
# it, F1 again the whole screen, and F1 the window where it was; the program keeps drawing.
source "$(dirname "$0")/lib.sh"
start_display
start_prismoth

press F1
wait_framed_window || fail "no framed window after F1"
if xprop -id "$WINDOW" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_ABOVE; then
    fail "framed window is kept on top"
fi
wait_picture || fail "framed window shows nothing"

press F1
wait_window "$SCREEN_W" "$SCREEN_H" || fail "no full-screen window after the second F1"
wait_picture || fail "the full-screen window shows nothing after the second F1"
wait_moving fullscreen-again 1000 || fail "the full-screen window does not move after the second F1"

# And the window comes back where it was.
press F1
wait_framed_window || fail "the framed window after the third F1 is not where the first was"

press Escape
expect_exit_zero Escape
echo "toggle: ok"
