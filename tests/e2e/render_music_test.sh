# A video of our own music: its picture follows its sound within 6 ms, measured inside
# the file at 60 frames a second by rises (where the picture starts to brighten against
# where the sound's highs start to rise), for four seeds; each figure is the same every
# run (they read -3.0 to +5.4 ms). Whole shapes read such a picture, which rises at once
# and falls slowly, some 10-14 ms late, and are printed beside.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/render_lib.sh"

fps=60
for seed in 3 7 11 19; do
    "$PRISMOTH" --render "$WORK/music-$seed.mp4" --seed "$seed" --seconds 30 --size 256x144 --fps "$fps" \
        2>"$WORK/stderr.log" || fail "seed $seed: $(cat "$WORK/stderr.log")"
    expect_in_step "$WORK/music-$seed.mp4" "$fps" 6 rises
    echo "  by whole shapes: $(awk '$1 == "picture_lead_ms" { print $2 }' "$WORK/offset.log") ms"
done
echo "render music: ok"
