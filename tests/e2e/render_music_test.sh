# A video of our own music: its picture follows its sound within 5 ms, measured inside
# the file at 60 frames a second by the whole shapes, for four seeds (each figure the
# same every run; they read +0.3 to +2.2 ms).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/render_lib.sh"

fps=60
for seed in 3 7 11 19; do
    "$PRISMOTH" --render "$WORK/music-$seed.mp4" --seed "$seed" --seconds 30 --size 256x144 --fps "$fps" \
        2>"$WORK/stderr.log" || fail "seed $seed: $(cat "$WORK/stderr.log")"
    expect_in_step "$WORK/music-$seed.mp4" "$fps" 5
done
echo "render music: ok"
