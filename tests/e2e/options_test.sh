# The command-line courtesies: --version and --help print and exit 0, a wrong option
# exits 2 with a hint, --windowed opens the framed window, and --mute opens no stream on
# a sound server that is there to take one.
source "$(dirname "$0")/lib.sh"

out=$("$PRISMOTH" --version) || fail "--version exit status $?"
grep -Eq '^prismoth [0-9]+\.[0-9]+\.[0-9]+$' <<<"$out" || fail "--version printed: $out"
"$PRISMOTH" --help | grep -q -- '--windowed' || fail "--help does not list --windowed"

status=0
err=$("$PRISMOTH" --fullscreen 2>&1 >/dev/null) || status=$?
[ "$status" = 2 ] || fail "unknown option exit status $status"
[ "$(wc -l <<<"$err")" = 2 ] && grep -q "unknown option '--fullscreen'" <<<"$err" &&
    grep -q -- "--help" <<<"$err" || fail "unknown option said: $err"

start_display
start_pulse
launch_prismoth --windowed --mute
wait_framed_window || fail "--windowed opened no framed window"
xprop -id "$WINDOW" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_ABOVE && fail "framed window kept on top"
wait_picture || fail "nothing drawn in the framed window"
expect_no_stream "--mute still opened a stream"
[ "$(sound_lines)" -eq 0 ] || fail "--mute still spoke of the sound: $(grep -iE 'audio|sound' "$WORK/prismoth.log")"
press Escape
expect_exit_zero Escape
echo "options: ok"
