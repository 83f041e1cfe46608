# A second output becomes the default (a headset joins): the music moves to it within
# 2 s, and goes on playing there.
source "$(dirname "$0")/lib.sh"
start_display
start_pulse
start_prismoth
wait_own_stream || fail "the program plays no sound"

pactl load-module module-null-sink sink_name=prismoth_headset >/dev/null || fail "no second sink"
headset=$(pactl list short sinks | awk '$2 == "prismoth_headset" {print $1}')
start=$(date +%s%N)
pactl set-default-sink prismoth_headset
on_headset() { pactl list short sink-inputs | awk -v s="$headset" '$2 == s' | grep -q .; }
ms_until "$start" 50 0.05 on_headset || fail "the music stayed on the old output"
moved=$ELAPSED_MS
echo "the music moved to the new default output in $moved ms"
[ "$moved" -le 2000 ] || fail "the music took $moved ms to move"

# It plays there: the new output's monitor carries sound.
start_recording headset
wait_moving headset-picture || fail "the picture stood still"
stop_recording
[ "$(stat -c %s "$WORK/headset.raw")" -gt 0 ] || fail "nothing recorded from the new output"
[ "$(sound_lines)" -eq 0 ] || fail "the program complains about its sound"
press Escape
expect_exit_zero Escape
echo "sound follows the default output: ok"
