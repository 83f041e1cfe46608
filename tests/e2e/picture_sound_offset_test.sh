# The picture follows the music as heard: on the real program in full screen with its own
# music, av_offset records the default sink's monitor and grabs the screen's central
# quarter, and the picture's rises (where it starts to brighten, against where the sound's
# highs start to rise) must come within 20 ms of the sound's (45 ms at ten passes), and
# stand out clearly from chance (av_offset's verdict on the rises). The rises are what a
# person sees of a hit; av_offset reads them within 8 ms of a known delay, and they
# stand out 8-22 times over chance here. Whole shapes, printed beside, read a picture
# that rises at once and falls slowly, as the meters do, 10-25 ms late; their contrast
# comes as low as 3 on a busy machine; and a lead over the sound (6-34 ms by rises in
# videos of twelve seeds, when each block's meters were shown from its start) passed
# with them for being in step. The lag is looked for within a quarter of a second: the
# music's beat (272 ms) makes its drums correlate again two beats on, and a feature that
# follows the drums alone may peak there. Two settings, each on a display of its own: the
# default one, and ten drawing passes at 1280x720, where every frame costs most. Each
# measures at least the frames a full-paced picture shows in 22 s: a machine too slow for
# the pace is measured for longer (up to 66 s), as fewer, longer frames pin the lag less
# well. A lag out of bounds is measured twice more and the three are judged by their
# median: on a busy machine one 22 s take strays (once +46 ms by rises, where the takes
# beside it read -3 and +5, with whole shapes at -17 in all), a mean of two let it fail
# the setting, and a real fault lies out of bounds in most takes.
source "$(dirname "$0")/lib.sh"
: "${PRISMOTH_AV_OFFSET:?the av_offset tool}"
start_pulse

failed=
# Whether the lead $1 (ms, with a fraction) lies beyond $2 either way.
out_of_bounds() {
    awk -v a="$1" -v d="$2" 'BEGIN { exit !(a > d || -a > d) }'
}
# take LABEL: one measurement, printed and kept in $WORK/offset-LABEL.txt; av_offset's status.
take() {
    local status=0
    av_offset --seconds 22 --frames 450 --search-ms 250 >"$WORK/offset-$1.txt" 2>&1 || status=$?
    echo "--- $1:"
    cat "$WORK/offset-$1.txt"
    return "$status"
}

# measure LABEL MAX-LEAD-MS PROGRAM-ARGUMENTS...: one setting on a fresh display, the program quit
# and the display stopped afterwards.
measure() {
    local label=$1 max_lead_ms=$2 status=0 lead significance follows
    shift 2
    start_display
    start_prismoth "$@"
    wait_playing || fail "$label: the program plays no sound"
    # The first seconds are the music's start-up, and a fresh null sink's hiccup.
    sleep 4
    take "$label" || status=$?
    lead=$(awk '/^onset_lead_ms/ {print $2 + 0}' "$WORK/offset-$label.txt")
    local kept=$label
    if [ -n "$lead" ] && [ "$status" -le 1 ] && out_of_bounds "$lead" "$max_lead_ms"; then
        local n again
        for n in 2 3; do
            again=0
            take "$label-$n" || again=$?
            [ "$again" -gt "$status" ] && status=$again
        done
        # The take whose lead is the median of the three, and its verdict.
        kept=$(for n in "$label" "$label-2" "$label-3"; do
            awk -v t="$n" '/^onset_lead_ms/ { print $2 + 0, t }' "$WORK/offset-$n.txt"
        done | sort -g | awk 'NR == 2 { print $2 }')
        lead=
        [ -n "$kept" ] && lead=$(awk '/^onset_lead_ms/ { printf "%+.1f\n", $2 }' "$WORK/offset-$kept.txt")
        echo "median of the three takes: ${lead:-none} ms ($kept)"
    fi
    significance=$(awk '/^onset_significance/ {print $2}' "$WORK/offset-$kept.txt" 2>/dev/null)
    follows=$(awk '/^onset_follows/ {print $2}' "$WORK/offset-$kept.txt" 2>/dev/null)
    if [ -z "$lead" ] || [ "$status" -gt 1 ]; then
        failed+=" $label: no measurement;"
    elif [ "$follows" != yes ]; then
        failed+=" $label: the picture's rises do not follow the sound's (significance $significance);"
    elif out_of_bounds "$lead" "$max_lead_ms"; then
        failed+=" $label: the picture rises $lead ms ahead of the sound (at most $max_lead_ms either way);"
    fi
    press Escape
    expect_exit_zero "Escape ($label)"
    stop_display
}

measure default-1366x768 20
SCREEN_W=1280
SCREEN_H=720
measure passes10-1280x720 45 --passes 10
[ -z "$failed" ] || fail "$failed"
echo "picture against sound: ok"
