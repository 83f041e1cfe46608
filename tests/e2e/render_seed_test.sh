# One seed and one set of options give the same video twice, picture and sound frame for
# frame; another seed gives another, and so does another number of feedback passes.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/render_lib.sh"

hashes() {
    "$PRISMOTH" --render "$WORK/$1.mkv" --seconds 2 --size 192x108 --fps 30 --seed "$2" --passes "${3:-3}" \
        2>"$WORK/stderr.log" || fail "seed $2: $(cat "$WORK/stderr.log")"
    ffmpeg -v error -i "$WORK/$1.mkv" -f framemd5 - | grep -v '^#' >"$WORK/$1.md5"
    [ "$(grep -c '^0,' "$WORK/$1.md5")" -ge 60 ] || fail "seed $2: under 60 frames hashed"
}
hashes first 11
hashes again 11
hashes other 12
hashes single 11 1
cmp -s "$WORK/first.md5" "$WORK/again.md5" ||
    fail "seed 11 twice: $(diff "$WORK/first.md5" "$WORK/again.md5" | head -4)"
cmp -s "$WORK/first.md5" "$WORK/other.md5" && fail "seeds 11 and 12 made the same video"
# The pictures, which the passes change.
cmp -s <(grep '^0,' "$WORK/first.md5") <(grep '^0,' "$WORK/single.md5") &&
    fail "seed 11 made the same picture at 1 and at 3 passes"
echo "render seed: ok"
