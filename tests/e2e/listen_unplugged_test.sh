# The output being listened to is unplugged (its module unloaded, as a USB headset's goes):
# listening moves to the output that becomes the default within 2 s, says so, and never
# says there is nothing to listen to while another output exists. Plugged in and pulled
# out five times: the server's word that the stream is gone and its word of the new
# default race each other, and either may come first.
source "$(dirname "$0")/lib.sh"
start_display
start_pulse
start_prismoth --listen
wait_output 'listening to' 50 || fail "not listening"

# The description the program names an output by.
description_of() {
    pactl list sinks | awk -v n="$1" '/^\tName: / {ours = ($2 == n)}
        ours && /^\tDescription: / {sub(/^\tDescription: /, ""); print; exit}'
}
said() { grep -cF "listening to $1" "$WORK/prismoth.log" || true; }
# Said so once more than $2 times, and every capture of ours is on the monitor of $1.
listening_to() {
    [ "$(said "$(description_of "$1")")" -gt "$2" ] &&
        [ "$(pactl list short source-outputs | awk '{print $2}' | sort -u)" = \
          "$(pactl list short sources | awk -v m="$1.monitor" '$2 == m {print $1}')" ]
}

slowest=0
for plug in 1 2 3 4 5; do
    # Once chosen, the headset is the default again whenever it comes back.
    before=$(said Headset)
    headset=$(pactl load-module module-null-sink sink_name=prismoth_headset \
        sink_properties=device.description=Headset) || fail "no second sink"
    pactl set-default-sink prismoth_headset
    ms_until "$(date +%s%N)" 100 0.05 listening_to prismoth_headset "$before" ||
        fail "not listening to the headset ($plug): the server's default is $(pactl get-default-sink), our captures are on source $(pactl list short source-outputs | awk '{print $2}' | tr '\n' ' ')of $(pactl list short sources | awk '{print $1 "=" $2}' | tr '\n' ' ')"

    before=$(said "$(description_of prismoth_null)")
    pactl unload-module "$headset"
    start=$(date +%s%N)
    new_default=$(pactl get-default-sink)
    [ "$new_default" = prismoth_null ] || fail "the server made $new_default the default"
    ms_until "$start" 100 0.05 listening_to prismoth_null "$before" ||
        fail "listening did not move to $(description_of prismoth_null) ($plug)"
    echo "unplugged $plug: listening moved to $(description_of prismoth_null) in $ELAPSED_MS ms"
    [ "$ELAPSED_MS" -gt "$slowest" ] && slowest=$ELAPSED_MS
done
# A loss of the connection would say so, and retry, within 2 s of it.
sleep 2
grep -q 'nothing to listen to' "$WORK/prismoth.log" && fail "said there was nothing to listen to"
[ "$slowest" -le 2000 ] || fail "listening took $slowest ms to move"
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended"
press Escape
expect_exit_zero Escape
echo "listening through an unplugged output: ok (slowest move $slowest ms)"
