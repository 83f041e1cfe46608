# A video for a song of our own making: it lasts as long as the song, picture and sound,
# whatever the song's format, channels and rate, to its last sample, or as long as
# --seconds asks; and its picture starts to show the song's drums within 5 ms of their
# hits, measured inside the file by where picture and sound rise (one seed makes the
# figure the same every run).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/render_lib.sh"

# Hard hits at irregular times give the correlation one clear peak.
"$PRISMOTH_MAKE_TRACK" --seconds 16 --seed 5 --rate 44100 --drums-only "$WORK/drums.wav" >/dev/null
fps=60
"$PRISMOTH" --render "$WORK/drums.mp4" --audio "$WORK/drums.wav" --size 256x144 --fps "$fps" --seed 3 \
    2>"$WORK/stderr.log" || fail "drums: $(cat "$WORK/stderr.log")"
frame=$(awk -v f="$fps" 'BEGIN { print 1 / f }')
expect_near "$(stream_seconds "$WORK/drums.mp4" v)" 16 "$frame" "drums video"
expect_near "$(stream_seconds "$WORK/drums.mp4" a)" 16 "$frame" "drums sound"
expect_in_step "$WORK/drums.mp4" "$fps" 5 rises

# The song in other shapes: six channels of FLAC at 48 kHz, stereo Ogg Vorbis and MP3,
# mono WAV at 22050 Hz, and WAVs of 9 and 12 channels, which have no usual layout.
"$PRISMOTH_MAKE_TRACK" --seconds 5 --seed 2 --rate 44100 "$WORK/song.wav" >/dev/null
"$PRISMOTH_MAKE_TRACK" --seconds 5 --seed 2 --rate 22050 "$WORK/low.wav" >/dev/null
ffmpeg -v error -i "$WORK/song.wav" -ac 6 -ar 48000 -c:a flac "$WORK/six.flac"
ffmpeg -v error -i "$WORK/song.wav" -ac 2 -c:a libvorbis "$WORK/stereo.ogg"
ffmpeg -v error -i "$WORK/song.wav" -ac 2 -c:a libmp3lame "$WORK/stereo.mp3"
# The mono song copied into $1 channels.
channels_of() {
    local labels="" i
    for ((i = 0; i < $1; i++)); do labels+="[c$i]"; done
    ffmpeg -v error -i "$WORK/song.wav" -filter_complex "[0:a]asplit=$1$labels;${labels}amerge=inputs=$1" \
        -c:a pcm_s16le "$2"
}
channels_of 9 "$WORK/nine.wav"
channels_of 12 "$WORK/twelve.wav"
fps=30
for song in six.flac stereo.ogg stereo.mp3 low.wav nine.wav twelve.wav; do
    out="$WORK/$song.mkv"
    "$PRISMOTH" --render "$out" --audio "$WORK/$song" --size 160x96 --fps "$fps" 2>"$WORK/stderr.log" ||
        fail "$song: $(cat "$WORK/stderr.log")"
    grep -q "^prismoth: wrote $out: 5.00 s" "$WORK/stderr.log" || fail "$song: $(tail -1 "$WORK/stderr.log")"
    expect_near "$(stream_seconds "$out" v)" 5 "0.0334" "$song video"
    expect_near "$(stream_seconds "$out" a)" 5 "0.0334" "$song sound"
done
# A song that ends between two frames keeps its tail after the last whole frame: all of
# its 240480 samples (5.01 s at 48 kHz, the rate of the video's Opus sound).
ffmpeg -v error -f lavfi -i "sine=f=220:d=5.01:r=48000" -c:a pcm_s16le "$WORK/tail.wav"
"$PRISMOTH" --render "$WORK/tail.webm" --audio "$WORK/tail.wav" --size 160x96 --fps 30 2>"$WORK/stderr.log" ||
    fail "a 5.01 s song: $(cat "$WORK/stderr.log")"
samples=$(($(ffmpeg -v error -i "$WORK/tail.webm" -vn -f s16le -ac 1 - | wc -c) / 2))
[ "$samples" = 240480 ] || fail "a 5.01 s song: $samples samples in its video, not 240480"

# --seconds cuts a song's video short, picture and sound.
"$PRISMOTH_MAKE_TRACK" --seconds 4 --seed 3 --rate 44100 "$WORK/four.wav" >/dev/null
"$PRISMOTH" --render "$WORK/cut.mkv" --audio "$WORK/four.wav" --seconds 1.5 --size 160x96 --fps 30 \
    2>"$WORK/stderr.log" || fail "a 4 s song cut at 1.5 s: $(cat "$WORK/stderr.log")"
grep -q "^prismoth: wrote $WORK/cut.mkv: 1.50 s" "$WORK/stderr.log" ||
    fail "a 4 s song cut at 1.5 s: $(tail -1 "$WORK/stderr.log")"
expect_near "$(stream_seconds "$WORK/cut.mkv" v)" 1.5 "0.0334" "a 4 s song cut at 1.5 s, its video"
expect_near "$(stream_seconds "$WORK/cut.mkv" a)" 1.5 "0.0334" "a 4 s song cut at 1.5 s, its sound"
# Without --seconds a song's video lasts the whole song, past the minute our own music's
# video takes by default.
"$PRISMOTH_MAKE_TRACK" --seconds 61 --seed 4 --rate 22050 "$WORK/long.wav" >/dev/null
"$PRISMOTH" --render "$WORK/long.mkv" --audio "$WORK/long.wav" --size 64x36 --fps 10 \
    2>"$WORK/stderr.log" || fail "a 61 s song: $(cat "$WORK/stderr.log")"
grep -q "^prismoth: wrote $WORK/long.mkv: 61.00 s" "$WORK/stderr.log" ||
    fail "a 61 s song: $(tail -1 "$WORK/stderr.log")"
expect_near "$(stream_seconds "$WORK/long.mkv" v)" 61 "0.1" "a 61 s song, its video"
echo "render song: ok"
