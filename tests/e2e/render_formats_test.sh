# Videos of our music in each container: the codecs the extension stands for, the size
# (1920x1080 at 60 frames a second unless given),
# the frame rate, 4:2:0, the index at the front of an .mp4, and both streams lasting
# --seconds within one frame; the last line names the file and its length.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/render_lib.sh"

# extension  size  fps  seconds  video codec  sound codec  options: size and rate given,
# or left to their defaults
cases=(
    "mp4 320x180 30 2 h264 aac given"
    "webm 256x144 24 2.5 vp9 opus given"
    "mkv 160x96 60 1.5 h264 flac given"
    "mp4 1920x1080 60 0.5 h264 aac default"
)
for c in "${cases[@]}"; do
    read -r ext size fps seconds vcodec acodec options <<<"$c"
    file="$WORK/out-$options.$ext"
    shape=()
    [ "$options" = default ] || shape=(--size "$size" --fps "$fps")
    status=0
    "$PRISMOTH" --render "$file" --seconds "$seconds" "${shape[@]}" --seed 3 \
        2>"$WORK/stderr.log" || status=$?
    [ "$status" = 0 ] || fail ".$ext: exit status $status: $(cat "$WORK/stderr.log")"
    last=$(tail -1 "$WORK/stderr.log")
    grep -Eq "^prismoth: wrote $file: $(printf '%.2f' "$seconds") s, [0-9.]+ [kMG]B$" <<<"$last" ||
        fail ".$ext: last line: $last"
    [ "$(stream_field "$file" v codec_name)" = "$vcodec" ] || fail ".$ext: video codec $(stream_field "$file" v codec_name)"
    [ "$(stream_field "$file" a codec_name)" = "$acodec" ] || fail ".$ext: sound codec $(stream_field "$file" a codec_name)"
    [ "$(stream_field "$file" v width)x$(stream_field "$file" v height)" = "$size" ] || fail ".$ext: size ($options)"
    [ "$(stream_field "$file" v avg_frame_rate)" = "$fps/1" ] ||
        fail ".$ext: frame rate $(stream_field "$file" v avg_frame_rate)"
    [ "$(stream_field "$file" v pix_fmt)" = yuv420p ] || fail ".$ext: pixel format $(stream_field "$file" v pix_fmt)"
    frame=$(awk -v f="$fps" 'BEGIN { print 1 / f }')
    expect_near "$(stream_seconds "$file" v)" "$seconds" "$frame" ".$ext video"
    expect_near "$(stream_seconds "$file" a)" "$seconds" "$frame" ".$ext sound"
    if [ "$ext" = mp4 ]; then
        moov=$(grep -abo moov "$file" | head -1 | cut -d: -f1)
        mdat=$(grep -abo mdat "$file" | head -1 | cut -d: -f1)
        [ -n "$moov" ] && [ -n "$mdat" ] && [ "$moov" -lt "$mdat" ] || fail ".mp4: the index is not at the front"
    fi
    expect_no_hidden "$WORK"
done
# On a terminal the progress is one line, rewritten in place, until the closing line.
script -qec "'$PRISMOTH' --render '$WORK/tty.mp4' --seconds 60 --size 320x180 --fps 30" /dev/null \
    </dev/null >"$WORK/tty.log" 2>&1 || fail "on a terminal: $(tr '\r' '\n' <"$WORK/tty.log" | tail -3)"
tr -d '\r' <"$WORK/tty.log" | grep -q "^prismoth: wrote $WORK/tty.mp4: 60.00 s" ||
    fail "on a terminal, no closing line: $(tr '\r' '\n' <"$WORK/tty.log" | tail -2)"
grep -q $'\rprismoth: [0-9.]* s of 60.0 s, [0-9.]*x real time' "$WORK/tty.log" ||
    fail "on a terminal, no progress rewritten in place"
[ "$(grep -c 'real time' "$WORK/tty.log")" = 1 ] || fail "on a terminal, the progress took more than one line"
echo "render formats: ok"
