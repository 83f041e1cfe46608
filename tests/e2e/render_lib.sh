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
