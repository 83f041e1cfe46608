# What cannot become a video says so in one line and exits non-zero, leaving no file and
# nothing hidden behind: an existing file (left as it was), an unknown extension, a
# missing or unwritable folder, an odd size, a full disk, and songs that cannot be read
# (noise, words, nothing, a missing file, a pipe, a folder).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/render_lib.sh"

"$PRISMOTH" --help | grep -q -- '--render FILE' || fail "--help does not tell of --render"

OUT="$WORK/out"
mkdir -p "$OUT"
chmod 755 "$WORK"
# A folder nobody may write in; as root the check runs as nobody.
mkdir -p "$WORK/locked"
chmod 555 "$WORK/locked"
as_user=()
[ "$(id -u)" = 0 ] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
printf 'taken' >"$OUT/taken.mp4"
head -c 20000 /dev/urandom >"$OUT/noise.wav"
printf 'not a song at all\n' >"$OUT/words.mp3"
: >"$OUT/empty.flac"

# Runs the program, which must fail with one line matching $2; then nothing new may be
# in the target's folder.
expect_refused() {
    local what=$1 pattern=$2 folder=$3
    shift 3
    local before status=0
    before=$(ls -A "$folder")
    "$@" 2>"$WORK/stderr.log" >/dev/null || status=$?
    [ "$status" != 0 ] || fail "$what: exit status 0"
    [ "$(wc -l <"$WORK/stderr.log")" = 1 ] || fail "$what: not one line: $(cat "$WORK/stderr.log")"
    grep -Eq "^prismoth: $pattern" "$WORK/stderr.log" || fail "$what: said: $(cat "$WORK/stderr.log")"
    [ "$(ls -A "$folder")" = "$before" ] || fail "$what: left $(ls -A "$folder")"
}

short=(--seconds 1 --size 64x64 --fps 10)
expect_refused "an existing file" "$OUT/taken.mp4 already exists; it is not replaced" "$OUT" \
    "$PRISMOTH" --render "$OUT/taken.mp4" "${short[@]}"
[ "$(cat "$OUT/taken.mp4")" = taken ] || fail "the existing file was changed"
expect_refused "an unknown extension" "cannot tell what video to make of .*; use one of .mp4 \(H.264 \+ AAC\), .webm \(VP9 \+ Opus\), .mkv \(H.264 \+ FLAC\)$" \
    "$OUT" "$PRISMOTH" --render "$OUT/clip.avi" "${short[@]}"
expect_refused "a missing folder" "no folder $OUT/missing to write" "$OUT" \
    "$PRISMOTH" --render "$OUT/missing/clip.mp4" "${short[@]}"
expect_refused "an unwritable folder" "cannot write in $WORK/locked: Permission denied$" "$WORK/locked" \
    "${as_user[@]}" "$PRISMOTH" --render "$WORK/locked/clip.mp4" "${short[@]}"
expect_refused "an odd size" "321x180 cannot be encoded as H.264 in yuv420p" "$OUT" \
    "$PRISMOTH" --render "$OUT/odd.mp4" --seconds 1 --size 321x180
expect_refused "an odd size in VP9" "64x63 cannot be encoded as VP9 in yuv420p" "$OUT" \
    "$PRISMOTH" --render "$OUT/odd.webm" --seconds 1 --size 64x63
expect_refused "a song of noise" "cannot read the song $OUT/noise.wav: " "$OUT" \
    "$PRISMOTH" --render "$OUT/noise.mp4" --audio "$OUT/noise.wav" "${short[@]}"
expect_refused "words named .mp3" "cannot read the song $OUT/words.mp3: not a song in a format that can be read" \
    "$OUT" "$PRISMOTH" --render "$OUT/words.mp4" --audio "$OUT/words.mp3" "${short[@]}"
# A pipe could be read once only, and its open would wait for a writer: refused at once.
mkfifo "$WORK/pipe.wav"
expect_refused "a pipe as the song" "cannot read the song $WORK/pipe.wav: it is a pipe, not a file$" "$OUT" \
    timeout 10 "$PRISMOTH" --render "$OUT/pipe.mp4" --audio "$WORK/pipe.wav" "${short[@]}"
expect_refused "a folder as the song" "cannot read the song $WORK/locked: it is a folder, not a file$" "$OUT" \
    "$PRISMOTH" --render "$OUT/folder.mp4" --audio "$WORK/locked" "${short[@]}"
expect_refused "an empty song" "cannot read the song $OUT/empty.flac: " "$OUT" \
    "$PRISMOTH" --render "$OUT/empty.mp4" --audio "$OUT/empty.flac" "${short[@]}"
expect_refused "a missing song" "cannot read the song $OUT/gone.ogg: No such file or directory$" "$OUT" \
    "$PRISMOTH" --render "$OUT/gone.mp4" --audio "$OUT/gone.ogg" "${short[@]}"

# A full disk: a small file system of our own where one can be mounted, else a limit on
# the file's size, which fails the writes the same way.
mkdir -p "$WORK/small"
if unshare -m true 2>/dev/null; then
    expect_refused "a full disk" "cannot write the video: the disk is full$" "$WORK/small" \
        unshare -m sh -c 'mount -t tmpfs -o size=64k tmpfs "$1" && shift && "$@" && ls -A "$1"' \
        full "$WORK/small" "$PRISMOTH" --render "$WORK/small/full.mp4" --seconds 10 --size 320x180 --fps 30
else
    expect_refused "a full disk" "cannot write the video: the file grew beyond what may be written$" \
        "$WORK/small" sh -c 'trap "" XFSZ; ulimit -f 64; exec "$@"' full \
        "$PRISMOTH" --render "$WORK/small/full.mp4" --seconds 10 --size 320x180 --fps 30
fi
echo "render errors: ok"
