# A video's name is a path in the file system, whatever it holds: a colon, a "proto:"
# prefix FFmpeg would take for a protocol, the longest name the folder allows. Each is
# made under exactly that name in the working directory, whole, with nothing hidden
# left and nothing written anywhere else (the root, stdout). And a video follows the
# umask, as cp makes a file.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/render_lib.sh"

NAMES="$WORK/names"
mkdir -p "$NAMES/file:" "$NAMES/http:"
cd "$NAMES"
# $1 copies of the text $2.
long() {
    local text= k
    for ((k = 0; k < $1; ++k)); do text+=$2; done
    printf %s "$text"
}
short=(--seconds 1 --size 64x64 --fps 10)
names=(
    "take-12:30.mp4"
    "file:/a-$$.mp4"
    "http://b-$$.webm"
    "pipe:1.mkv"
    "$(long 245 a).mp4"
    "$(long 251 b).mp4"
    "x$(long 122 é).mkv"
)
for name in "${names[@]}"; do
    status=0
    "$PRISMOTH" --render "$name" "${short[@]}" >"$WORK/stdout.bin" 2>"$WORK/stderr.log" || status=$?
    [ "$status" = 0 ] || fail "${name:0:40}: exit status $status: $(cat "$WORK/stderr.log")"
    # The folder's own spelling of the name, for a check that takes no URL either.
    path=$NAMES/$(realpath -m --relative-to="$NAMES" "$name")
    [ -f "$path" ] || fail "${name:0:40}: no file $path; the folder holds $(ls -A "$NAMES" | head -c 300)"
    ffmpeg -v error -xerror -i "$path" -f null - 2>"$WORK/decode.log" || fail "${name:0:40}: $(cat "$WORK/decode.log")"
    expect_near "$(stream_seconds "$path" v)" 1 0.1 "${name:0:40}"
    line=$(cat "$WORK/stderr.log")
    [ "$line" = "prismoth: wrote $name: 1.00 s, $(awk -v b="$(stat -c %s "$path")" 'BEGIN { printf "%.0f", b / 1e3 }') kB" ] ||
        fail "${name:0:40}: said $(cat "$WORK/stderr.log") of a file of $(stat -c %s "$path") bytes"
    [ ! -s "$WORK/stdout.bin" ] || fail "${name:0:40}: $(stat -c %s "$WORK/stdout.bin") bytes on stdout"
    for folder in "$NAMES" "$NAMES/file:" "$NAMES/http:"; do expect_no_hidden "$folder"; done
done
left=$(find / -maxdepth 1 -name ".[ab]-$$.*" | head -3)
[ -z "$left" ] || { rm -f $left; fail "files made in the root: $left"; }

# The mode a new video gets under each umask.
for c in "022 644" "002 664" "077 600" "027 640"; do
    read -r mask mode <<<"$c"
    status=0
    (umask "$mask" && exec "$PRISMOTH" --render "mode-$mask.mp4" "${short[@]}") 2>"$WORK/stderr.log" || status=$?
    [ "$status" = 0 ] || fail "umask $mask: exit status $status: $(cat "$WORK/stderr.log")"
    [ "$(stat -c %a "mode-$mask.mp4")" = "$mode" ] ||
        fail "umask $mask: made $(stat -c %a "mode-$mask.mp4"), not $mode"
done
echo "render names: ok"
