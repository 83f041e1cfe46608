# Shared steps of the checks of making videos: the real program with no display and no
# sound server, and ffprobe to read what it made. Source after lib.sh.
unset DISPLAY PULSE_SERVER

# Length of a file's video (v) or sound (a) stream in seconds: where its last packet ends.
stream_seconds() {
    ffprobe -v error -select_streams "$2" -show_entries packet=pts_time,duration_time -of csv=p=0 "$1" |
        awk -F, 'BEGIN { end = 0 } $1 != "N/A" && $1 + $2 > end { end = $1 + $2 } END { printf "%.4f\n", end }'
}

# One field of a file's first video (v) or sound (a) stream, as ffprobe names it.
stream_field() {
    ffprobe -v error -select_streams "$2" -show_entries "stream=$3" -of default=nw=1:nk=1 "$1" | head -1
}

# Fails unless $1 and $2 seconds are within $3 seconds of each other.
expect_near() {
    awk -v a="$1" -v b="$2" -v d="$3" 'BEGIN { exit !((a - b) <= d && (b - a) <= d) }' ||
        fail "$4: $1 s, not within $3 s of $2 s"
}

# Fails if a folder holds anything hidden: the name a video is made under.
expect_no_hidden() {
    local left
    left=$(find "$1" -maxdepth 1 -name '.*.part' | head -3)
    [ -z "$left" ] || fail "a hidden file was left behind: $left"
}

# Picture against sound inside a video, by the file_av_offset tool on frames scaled to
# 64x36 and the sound as mono at 22050 Hz ($2: the frame rate; $3: "rises" to judge by the
# rises, anything else by the whole shapes); its output goes to $WORK/offset.log. Fails
# if the tool cannot run; returns its status.
measure_in_file() {
    local video=$1 fps=$2 how=() status=0
    [ "${3:-}" = rises ] && how=(--rises)
    ffmpeg -v error -i "$video" -an -vf scale=64:36 -f rawvideo -pix_fmt rgb24 - >"$WORK/frames.rgb" ||
        fail "$video: no frames"
    ffmpeg -v error -i "$video" -vn -ac 1 -ar 22050 -f s16le - >"$WORK/sound.s16" || fail "$video: no sound"
    "$PRISMOTH_FILE_AV_OFFSET" "${how[@]}" "$WORK/frames.rgb" 64x36 "$fps" "$WORK/sound.s16" >"$WORK/offset.log" ||
        status=$?
    [ "$status" -le 1 ] || fail "file_av_offset: $(cat "$WORK/offset.log")"
    return "$status"
}

# Fails unless the picture follows the sound within $3 ms either way ($2: the frame rate),
# measured as measure_in_file does ($4: how).
expect_in_step() {
    local video=$1 fps=$2 bound=$3 how=${4:-shapes} figure=picture_lead_ms lead
    [ "$how" = rises ] && figure=onset_lead_ms
    measure_in_file "$video" "$fps" "$how" ||
        fail "$video: the picture does not follow the sound: $(tr '\n' ' ' <"$WORK/offset.log")"
    lead=$(awk -v f="$figure" '$1 == f { print $2 }' "$WORK/offset.log")
    [ -n "$lead" ] || fail "$video: no $figure from file_av_offset: $(tr '\n' ' ' <"$WORK/offset.log")"
    echo "$(basename "$video"): picture ahead of the sound by $lead ms ($how)"
    awk -v a="$lead" -v d="$bound" 'BEGIN { exit !(a <= d && -a <= d) }' ||
        fail "$(basename "$video"): the picture is $lead ms ahead of the sound (at most $bound either way)"
}
