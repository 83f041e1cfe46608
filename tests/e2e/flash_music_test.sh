# Our own music never flashes: the whole screen, grabbed about 30 times a second, shows at
# most three flashes in any second, at one pass and at ten.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/flash_lib.sh"
start_pulse
for passes in 1 10; do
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
