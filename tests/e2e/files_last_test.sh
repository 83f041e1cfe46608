# Each file a person keeps (a video, a snapshot, the settings) is on the disk before it
# takes its name, and its folder after: a crash or a power cut then leaves the old state
# or the whole file, never a short or empty one under the final name. Seen from outside,
# in the order of the calls: fsync of the passing file, the rename to the final name,
# fsync of the folder.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/render_lib.sh"
strace -qq -o /dev/null true || fail "strace cannot trace here (ptrace refused), and this check watches through it"

# The calls that make a file last or name it, each with the paths of its descriptors.
TRACE=(strace -f -y -qq --seccomp-bpf -e trace=fsync,fdatasync,rename,renameat,renameat2,link,linkat -o)

# Fails unless the trace $1 shows an fsync of a file whose path matches $3, then its
# rename (or link) to the name $4, then an fsync of the folder $5, in that order.
expect_lasting() {
    local trace=$1 what=$2 passing=$3 final=$4 folder=$5 synced named folded
    synced=$(grep -nE "fsync\([0-9]+<$passing>\) += 0" "$trace" | head -1 | cut -d: -f1 || true)
    named=$(grep -nE "(rename|link)[a-z0-9]*\(.*\"([^\"]*/)?$passing\", .*\"([^\"]*/)?$final\".* = 0" "$trace" |
        head -1 | cut -d: -f1 || true)
    [ -n "$named" ] || fail "$what: never renamed to $final: $(cat "$trace")"
    [ -n "$synced" ] && [ "$synced" -lt "$named" ] || fail "$what: not synced before its rename: $(cat "$trace")"
    folded=$(tail -n +"$named" "$trace" | grep -nE "fsync\([0-9]+<$folder>\) += 0" | head -1 || true)
    [ -n "$folded" ] || fail "$what: its folder $folder not synced after the rename: $(cat "$trace")"
}

cd "$WORK"
"${TRACE[@]}" "$WORK/render.trace" "$PRISMOTH" --render clip.mp4 --seconds 1 --size 64x64 --fps 10 2>"$WORK/stderr.log" ||
    fail "the video: $(cat "$WORK/stderr.log")"
expect_lasting "$WORK/render.trace" "the video" "([^>]*/)?\.clip\.mp4\.[A-Za-z0-9]{6}\.part" "clip\.mp4" "$WORK"

# The live program: a snapshot, then M (mirrors) remembered in the settings at the end.
start_display
"${TRACE[@]}" "$WORK/live.trace" "$PRISMOTH" >"$WORK/prismoth.log" 2>&1 &
APP_PID=$!
wait_window "$SCREEN_W" "$SCREEN_H" || fail "no full-screen window appeared"
wait_picture || fail "nothing drawn in the full-screen window"
press p
snapshot="snap_${SCREEN_W}_x_${SCREEN_H}_1.png"
wait_snapshot "$WORK/$snapshot"
press m
press Escape
expect_exit_zero Escape
expect_lasting "$WORK/live.trace" "the snapshot" "([^>]*/)?\.${snapshot//./\\.}\.[0-9]+-[0-9]+\.part" "${snapshot//./\\.}" "$WORK"
grep -qxF 'mirrors = off' "$SETTINGS" || fail "M was not saved: $(cat "$SETTINGS")"
expect_lasting "$WORK/live.trace" "the settings" "${SETTINGS//./\\.}\.[A-Za-z0-9]{6}" "${SETTINGS//./\\.}" \
    "$(dirname "$SETTINGS")"
echo "files last: ok"
