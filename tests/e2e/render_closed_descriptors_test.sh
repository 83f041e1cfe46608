# Started with standard descriptors closed (as `2>&-` or a careless service leaves
# them), the program opens them on /dev/null before it makes any file: the video never
# takes descriptor 0, 1 or 2, so no line meant for stderr lands in it, and it decodes
# without an error.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/render_lib.sh"

cd "$WORK"
# The descriptors closed, and the redirections that close them.
for c in "0:<&-" "1:>&-" "2:2>&-" "012:<&- >&- 2>&-"; do
    fds=${c%%:*} closed=${c#*:}
    file="c-$fds.mp4"
    bash -c "exec \"\$@\" $closed" prismoth "$PRISMOTH" --render "$file" --seconds 20 --size 640x360 &
    pid=$!
    for _ in $(seq 300); do
        [ -n "$(find . -maxdepth 1 -name ".$file.*.part" -size +1k)" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    for fd in 0 1 2; do
        # Those left open are as they were given.
        want=$(readlink "/proc/$$/fd/$fd")
        [[ $fds == *$fd* ]] && want=/dev/null
        held=$(readlink "/proc/$pid/fd/$fd" || echo "closed")
        [ "$held" = "$want" ] || fail "$closed: descriptor $fd is $held, not $want"
        # Read from 0, written to 1 and 2: the access mode, the flags' last octal digit.
        access=$(awk '/^flags:/ { print substr($2, length($2)) % 4 }' "/proc/$pid/fdinfo/$fd")
        case "$fd:$access" in
        0:0 | 0:2 | [12]:1 | [12]:2) ;;
        *) fail "$closed: descriptor $fd opened with access mode $access" ;;
        esac
    done
    status=0
    wait "$pid" || status=$?
    [ "$status" = 0 ] || fail "$closed: exit status $status"
    ffmpeg -v error -xerror -i "$file" -f null - 2>"$WORK/decode.log" || fail "$closed: $(cat "$WORK/decode.log")"
    expect_near "$(stream_seconds "$file" v)" 20 0.05 "$closed"
    expect_no_hidden .
done
echo "render closed descriptors: ok"
