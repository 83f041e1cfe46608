# Minimising stops drawing; restoring resumes it. Without a window manager the test
# plays its part and sets the window's state as a minimise button would.
source "$(dirname "$0")/lib.sh"
start_display
start_prismoth

set_hidden() {
    if [ "$1" = yes ]; then
        xprop -id "$WINDOW" -f _NET_WM_STATE 32a -set _NET_WM_STATE _NET_WM_STATE_HIDDEN
    else
        xprop -id "$WINDOW" -f _NET_WM_STATE 32a -set _NET_WM_STATE _NET_WM_STATE_ABOVE
    fi
}

wait_moving running || fail "the picture does not move while drawing"

set_hidden yes
wait_still hidden || fail "still drawing while minimised"

set_hidden no
wait_moving restored || fail "drawing did not resume after restore"

press Escape
expect_exit_zero Escape
echo "minimise: ok"
