# On the software renderer the program draws with a few threads, not one per core: at
# 1920x1080 four, at 3840x2160 nine (one for each million pixels beyond four million), or
# as many cores as it may run on where that is fewer; a count the user sets is kept, and
# an empty one is not a count.
# Counted from outside, among the program's threads.
source "$(dirname "$0")/lib.sh"
SCREEN_W=1920 SCREEN_H=1080
start_display
cores=$(nproc)

renderer_threads() {
    local n=0 task
    for task in /proc/"$APP_PID"/task/*; do
        [[ "$(cat "$task/comm" 2>/dev/null)" == llvmpipe-* ]] && n=$((n + 1))
    done
    echo "$n"
}

# check LABEL EXPECTED: the running program's count, then it is quit.
check() {
    local got
    wait_window "$SCREEN_W" "$SCREEN_H" || fail "$1: no full-screen window appeared"
    wait_picture || fail "$1: nothing drawn"
    got=$(renderer_threads)
    echo "$1: $got renderer threads on $cores cores"
    [ "$got" -eq "$2" ] || fail "$1: $got renderer threads, $2 wanted"
    press Escape
    expect_exit_zero Escape
}

launch_prismoth --mute
check "by itself" $((cores < 4 ? cores : 4))

LP_NUM_THREADS=3 launch_prismoth --mute
check "the user's count" 3

LP_NUM_THREADS= launch_prismoth --mute
check "an empty count" $((cores < 4 ? cores : 4))

stop_display
SCREEN_W=3840 SCREEN_H=2160
start_display
launch_prismoth --mute
check "at 3840x2160" $((cores < 9 ? cores : 9))

if [ "$cores" -ge 2 ]; then
    # Started on two cores only, as a user may with taskset: the program's children
    # inherit this shell's cores.
    two=$(python3 -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0))[:2])))')
    taskset -pc "$two" $$ >/dev/null || fail "cannot narrow the cores to $two"
    launch_prismoth --mute
    check "on two cores" 2
fi
echo "renderer threads: ok"
