# Calibrates the measurement of picture against sound inside a video file: fixtures whose
# picture rises exactly as each hit starts and falls slowly, as our meters do, made into
# videos as ours are, with the sound moved by known amounts (a frame and 10 ms either
# way, at 60 and 30 frames a second). file_av_offset's rises must read each offset within
# 2 ms, and a picture 200 ms ahead, beyond the lags looked at, must count as not
# following the sound. The fixtures are the same every run.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/render_lib.sh"
: "${PRISMOTH_FILE_AV_FIXTURE:?the file_av_fixture tool}"

# A fixture made into an MP4 at $1 frames a second; the rest are file_av_fixture's
# options. Its own figure for the picture's lead goes to $WORK/truth.
fixture_video() {
    local fps=$1
    shift
    "$PRISMOTH_FILE_AV_FIXTURE" --fps "$fps" "$@" "$WORK/fixture.rgb" "$WORK/fixture.s16" >"$WORK/fixture.log" ||
        fail "no fixture for $*"
    awk '/^picture_lead_ms/ { print $2 }' "$WORK/fixture.log" >"$WORK/truth"
    ffmpeg -v error -y -f rawvideo -pix_fmt rgb24 -s 64x36 -r "$fps" -i "$WORK/fixture.rgb" \
        -f s16le -ar 22050 -ac 1 -i "$WORK/fixture.s16" -c:v libx264 -pix_fmt yuv420p -c:a aac -ar 48000 \
        "$WORK/fixture.mp4" || fail "cannot encode the fixture for $*"
}

failed=
# fps and the fixture's options; the picture's true lead is what the fixture says.
cases=(
    "60 --lead-ms 0"
    "60 --lead-ms 16.667"
    "60 --lead-ms -16.667"
    "60 --lead-ms 10"
    "60 --lead-ms -10"
    "60 --lead-ms 0 --fade"
    "60 --lead-ms 10 --fade --seed 4"
    "60 --anywhere --seed 2"
    "60 --anywhere --lead-ms -8.333 --seed 3"
    "30 --lead-ms 0"
    "30 --lead-ms -33.333"
    "30 --lead-ms 10 --seed 5"
)
for c in "${cases[@]}"; do
    # shellcheck disable=SC2086
    fixture_video $c
    truth=$(cat "$WORK/truth")
    measure_in_file "$WORK/fixture.mp4" "${c%% *}" rises || failed+=" $c: does not follow;"
    lead=$(awk '$1 == "onset_lead_ms" { print $2 }' "$WORK/offset.log")
    echo "$c: true lead $truth ms, read $lead ms"
    if [ -z "$lead" ] || [ -z "$truth" ]; then
        failed+=" $c: no figure;"
        continue
    fi
    awk -v a="$lead" -v b="$truth" 'BEGIN { exit !((a - b) <= 2 && (b - a) <= 2) }' ||
        failed+=" $c: read $lead ms, truly $truth ms;"
done

fixture_video 60 --lead-ms 200
status=0
measure_in_file "$WORK/fixture.mp4" 60 rises || status=$?
echo "a picture 200 ms ahead: status $status, $(tr '\n' ' ' <"$WORK/offset.log")"
[ "$status" = 1 ] || failed+=" a picture 200 ms ahead counted as following the sound;"
[ -z "$failed" ] || fail "$failed"
echo "file calibration: ok"
