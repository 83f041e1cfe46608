# The output being listened to is unplugged (its module unloaded, as a USB headset's goes):
# listening moves to the output that becomes the default within 2 s, says so, and never
# says there is nothing to listen to while another output exists.
source "$(dirname "$0")/lib.sh"
start_display
start_pulse
headset=$(pactl load-module module-null-sink sink_name=prismoth_headset \
    sink_properties=device.description=Headset) || fail "no second sink"
pactl set-default-sink prismoth_headset
start_prismoth --listen
wait_output 'listening to Headset' 50 || fail "not listening to the headset"

# The description the program names an output by.
description_of() {
    pactl list sinks | awk -v n="$1" '/^\tName: / {ours = ($2 == n)}
        ours && /^\tDescription: / {sub(/^\tDescription: /, ""); print; exit}'
}
pactl unload-module "$headset"
start=$(date +%s%N)
new_default=$(pactl get-default-sink)
[ "$new_default" = prismoth_null ] || fail "the server made $new_default the default"
description=$(description_of "$new_default")
# Said so, and our capture is on the new default's monitor.
listening_there() {
    grep -qF "listening to $description" "$WORK/prismoth.log" &&
        [ "$(pactl list short source-outputs | awk '{print $2}' | sort -u)" = \
          "$(pactl list short sources | awk -v m="$new_default.monitor" '$2 == m {print $1}')" ]
}
ms_until "$start" 100 0.05 listening_there || fail "listening did not move to $description"
moved=$ELAPSED_MS
echo "listening moved to $description $moved ms after the headset went"
[ "$moved" -le 2000 ] || fail "listening took $moved ms to move"
# A loss of the connection would say so, and retry, within 2 s of it.
sleep 2
grep -q 'nothing to listen to' "$WORK/prismoth.log" && fail "said there was nothing to listen to"
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended"
press Escape
expect_exit_zero Escape
echo "listening through an unplugged output: ok"
