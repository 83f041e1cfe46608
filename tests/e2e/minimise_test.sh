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
# Number of pixels that differ between two screenshots.
changed() {
    compare -metric AE "$1" "$2" null: 2>&1 || true
}

a=$(screenshot running-a); sleep 1; b=$(screenshot running-b)
[ "$(changed "$a" "$b")" -gt 0 ] || fail "the picture does not move while drawing"

set_hidden yes
sleep 1
a=$(screenshot hidden-a); sleep 1; b=$(screenshot hidden-b)
[ "$(changed "$a" "$b")" -eq 0 ] || fail "still drawing while minimised"

set_hidden no
sleep 1
a=$(screenshot restored-a); sleep 1; b=$(screenshot restored-b)
[ "$(changed "$a" "$b")" -gt 0 ] || fail "drawing did not resume after restore"

press Escape
expect_exit_zero Escape
echo "minimise: ok"
