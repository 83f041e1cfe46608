# Keys that come while the program waits for its next frame are taken during the wait and
# shown in that frame, not one frame later. At four frames a second the difference is a
# quarter of a second: a key pressed anywhere in a frame's time shows within about one
# frame's time when taken at once, and only after more than one when the wait sleeps
# through it.
source "$(dirname "$0")/lib.sh"
: "${PRISMOTH_KEY_LATENCY:?the key_latency tool}"
# The patch below is placed for this shape of screen.
SCREEN_W=1280
SCREEN_H=800
start_display
start_prismoth --fps 4 --mute
sleep 1
# H shows and hides the table of keys; a patch of its bare margin is watched. The presses
# fall anywhere in a frame (a random pause of up to 250 ms before each).
"$PRISMOTH_KEY_LATENCY" $((SCREEN_W * 151 / 640)) $((SCREEN_H * 200 / 480)) \
    $((SCREEN_W * 18 / 640)) $((SCREEN_H * 80 / 480)) 12 300 250 >"$WORK/keys" ||
    fail "key_latency could not run"
cat "$WORK/keys"
read -r seen median <<<"$(awk '$1 != "none" { print $1 }' "$WORK/keys" | sort -n |
    awk '{ v[NR] = $1 } END { print NR, (NR ? v[int((NR + 1) / 2)] : 0) }')"
echo "presses seen: $seen of 12, median $median ms"
[ "$seen" -ge 8 ] || fail "only $seen of 12 presses showed on the screen"
awk -v m="$median" 'BEGIN { exit !(m < 250) }' ||
    fail "a key takes $median ms (median) to show at 4 frames a second: it waits for a frame more"
