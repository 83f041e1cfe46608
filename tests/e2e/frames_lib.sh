# The pace of the frames, from the log of the motion shim (tests/e2e/motion_shim.cpp),
# sourced after lib.sh.

# The shim's clock now: monotonic, in ns.
frames_now() {
    /usr/bin/python3 -c 'import time; print(time.monotonic_ns())'
}

# "COUNT GAP": the frames logged in $1 from $2 to $3 (the shim's clock) and the longest
# time in ms without one, the stretches before the first and after the last counted in.
frame_pace() {
    awk -v from="$2" -v to="$3" '$1 >= from && $1 <= to {
        gap = $1 - last; if (gap > most) most = gap
        last = $1; n++
    } BEGIN { last = from } END {
        if (to - last > most) most = to - last
        printf "%d %.0f\n", n, most / 1e6 }' "$1"
}
