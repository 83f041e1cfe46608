# The window's close request ends the program with status 0, as Escape does.
source "$(dirname "$0")/lib.sh"
start_display

start_prismoth
"$PRISMOTH_SEND_CLOSE" "$WINDOW" || fail "could not send the close request"
expect_exit_zero "the close request"

start_prismoth
press F1
wait_framed_window || fail "no framed window after F1"
"$PRISMOTH_SEND_CLOSE" "$WINDOW" || fail "could not send the close request"
expect_exit_zero "closing the framed window"
echo "quit: ok"
