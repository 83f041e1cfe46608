# Run by bench/flash/run.sh. Our own music: the whole screen, grabbed about 30 times a
# second, should show at most three flashes in any second, at one pass and at ten
# (MUSIC_PASSES, if set, names other pass counts). Judged by the meters alone, one pass
# counted 3 to 5.
source "$(dirname "$0")/../../tests/e2e/lib.sh"
source "$(dirname "$0")/../../tests/e2e/flash_lib.sh"
start_pulse
for passes in ${MUSIC_PASSES:-1 10}; do
    start_display
    start_prismoth --passes "$passes"
    wait_playing || fail "the program plays no sound"
    sleep 2
    watch_flashes "music-passes$passes"
    press Escape
    expect_exit_zero "Escape (passes $passes)"
    stop_display
done
flashes_ok
echo "no flashes with our own music: ok"
