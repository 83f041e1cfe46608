# A video for a song of our own making: it lasts as long as the song, picture and sound,
# whatever the song's format, channels and rate; and its picture follows the song's
# drums within 5 ms, measured inside the file (seeds 1-5 read -3.2 to +2.2 ms; one seed
# makes the figure the same every run).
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
expect_in_step "$WORK/drums.mp4" "$fps" 5

# The song in other shapes: six channels of FLAC at 48 kHz, stereo Ogg Vorbis and MP3,
# mono WAV at 22050 Hz.
"$PRISMOTH_MAKE_TRACK" --seconds 5 --seed 2 --rate 44100 "$WORK/song.wav" >/dev/null
"$PRISMOTH_MAKE_TRACK" --seconds 5 --seed 2 --rate 22050 "$WORK/low.wav" >/dev/null
ffmpeg -v error -i "$WORK/song.wav" -ac 6 -ar 48000 -c:a flac "$WORK/six.flac"
ffmpeg -v error -i "$WORK/song.wav" -ac 2 -c:a libvorbis "$WORK/stereo.ogg"
ffmpeg -v error -i "$WORK/song.wav" -ac 2 -c:a libmp3lame "$WORK/stereo.mp3"
fps=30
for song in six.flac stereo.ogg stereo.mp3 low.wav; do
    out="$WORK/$song.mkv"
    "$PRISMOTH" --render "$out" --audio "$WORK/$song" --size 160x96 --fps "$fps" 2>"$WORK/stderr.log" ||
        fail "$song: $(cat "$WORK/stderr.log")"
    grep -q "^prismoth: wrote $out: 5.00 s" "$WORK/stderr.log" || fail "$song: $(tail -1 "$WORK/stderr.log")"
    expect_near "$(stream_seconds "$out" v)" 5 "0.0334" "$song video"
    expect_near "$(stream_seconds "$out" a)" 5 "0.0334" "$song sound"
done
echo "render song: ok"
