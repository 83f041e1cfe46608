# R records the music as heard: R, a few seconds, R leaves a FLAC file that decodes to
# the drone chord, whose length is the stop line's frame count and, within the time the
# program takes to see a key, the time between the two presses. While recording the title says so and
# the full-screen picture shows a red dot that snapshots leave out.
source "$(dirname "$0")/lib.sh"
start_display
start_pulse
start_prismoth
wait_playing || fail "the music did not reach the sound server"
# The first R comes once the music has been heard for a few seconds, as the sink's monitor
# tells: pressed before the first sound, the file would start at that sound, not at the
# key, and its length would say nothing of what the recorder keeps.
wait_heard 3 || fail "the music was not heard for 3 s within 30 s"

dot=e60d0d
# Pixels of the dot's colour in the top right corner of a picture.
corner_dot() {
    convert "$1" -crop 60x60+$((SCREEN_W - 60))+0 +repage "$WORK/corner.png"
    count_colour "$WORK/corner.png" "#$dot"
}

[ "$(corner_dot "$(screenshot before)")" = 0 ] || fail "a red dot before recording"
before=$(date +%s.%N)
press r
after=$(date +%s.%N)
wait_output 'recording the music to prismoth_[0-9]{8}_[0-9]{6}\.flac' 30 ||
    fail "no line said the recording started"
WINDOW_NAME='^Prismoth \(recording\)$'
wait_window "$SCREEN_W" "$SCREEN_H" || fail "the title does not say it records"
sleep 1
shot=$(screenshot recording)
pixels=$(corner_dot "$shot")
[ "$pixels" -gt 100 ] || fail "no red dot in the corner while recording ($pixels pixels)"
press p
wait_file "$WORK/snap_${SCREEN_W}_x_${SCREEN_H}_1.png" || fail "no snapshot while recording"
sleep 0.5
[ "$(corner_dot "$WORK/snap_${SCREEN_W}_x_${SCREEN_H}_1.png")" = 0 ] ||
    fail "the snapshot shows the red dot"
sleep 5
start_r=$(echo "($before + $after) / 2" | bc -l)
before=$(date +%s.%N)
press r
after=$(date +%s.%N)
wait_output 'recording stopped' 30 || fail "no line said the recording stopped"
WINDOW_NAME='^Prismoth$'
wait_window "$SCREEN_W" "$SCREEN_H" || fail "the title still says it records"
sleep 0.5
[ "$(corner_dot "$(screenshot after)")" = 0 ] || fail "the red dot stays after recording"
wall=$(echo "($before + $after) / 2 - $start_r" | bc -l)

expect_whole_recording
file=$RECORDING
decoded=$RECORDING_FRAMES
# Against the clock: the file runs from the frame heard at the first R to the one heard
# at the second, so it lasts as long as the time between the presses, give or take the
# difference in how soon the program saw each key (a few drawn frames). Runs on a loaded
# machine, and pinned to two busy cores, measured -0.044 to +0.033 s; 0.15 s either way
# leaves three times that, and a recorder that loses a fifth of a second fails. Only a
# stall longer than the output's lead, which the listener would hear as a gap, could make
# a correct program's file that much shorter.
drift=$(echo "$decoded / 22050 - $wall" | bc -l)
echo "recorded $decoded frames ($(echo "$decoded / 22050" | bc -l | cut -c1-6) s) over $(echo "$wall" | cut -c1-6) s between the presses: $(echo "$drift" | cut -c1-6) s apart"
awk -v d="$drift" 'BEGIN { exit !(d < 0.15 && d > -0.15) }' ||
    fail "the recording's length is $drift s off the time between the presses"
# Six seconds from the middle of the music: the drones are struck again only by chance,
# so two of the chord's four tones standing clear will do.
result=$("$PRISMOTH_ANALYSE_RECORDING" --min-tones 2 "$file") || true
echo "$result"
grep -q '^recording ok$' <<<"$result" || fail "the recording does not ring with the drone chord"

press Escape
expect_exit_zero Escape
[ "$(ls "$WORK"/prismoth_*.flac | wc -l)" = 1 ] || fail "Escape made another recording"
echo "record: ok"
