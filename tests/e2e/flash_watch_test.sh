# The flash watcher itself, on a screen that flashes at a known rate: a steady screen
# shows no flash, even with the watcher stopped for half a second, as a busy machine may
# stop it; five flashes a second, grabbed at its usual rate, are more than the three it
# allows. A watcher that cannot see must say so rather than pass the screen: at five grabs
# a second five flashes alias away, and a watcher stopped for half its run misses them.
source "$(dirname "$0")/lib.sh"
: "${PRISMOTH_FLASH_WATCH:?the flash_watch tool}"
: "${PRISMOTH_FLASH_WINDOW:?the flash_window tool}"
start_display

failed=
# HZ STOP EXPECTED WATCHER-ARGUMENTS...: the screen flashing HZ times a second, the watcher
# stopped for STOP seconds a second into its 4 s, and what it must find: a pass, flashes,
# or too few grabs a second, or too long between them.
while read -r hz stop expected args; do
    "$PRISMOTH_FLASH_WINDOW" "$hz" </dev/null >"$WORK/flashing" &
    flasher=$!
    wait_file "$WORK/flashing" || fail "no flashing window"
    status=0
    # shellcheck disable=SC2086 # the arguments are words
    "$PRISMOTH_FLASH_WATCH" --seconds 4 $args </dev/null >"$WORK/watch.txt" 2>&1 &
    watcher=$!
    if [ "$stop" != 0 ]; then
        sleep 1
        kill -STOP "$watcher"
        sleep "$stop"
        kill -CONT "$watcher"
    fi
    wait "$watcher" || status=$?
    stop_pid "$flasher"
    label="$hz Hz, the watcher${args:+ at $args}"
    [ "$stop" = 0 ] || label+=" stopped for $stop s"
    echo "--- $label: status $status"
    cat "$WORK/watch.txt"
    general=$(awk '/^worst_general/ {print $2}' "$WORK/watch.txt")
    case "$expected" in
    pass) [ "$status" = 0 ] && [ "$general" = 0 ] ;;
    flashes) [ "$status" = 1 ] && [ "${general:-0}" -gt 3 ] ;;
    too-*) [ "$status" = 3 ] && grep -q "^flash_watch: .*too ${expected#too-}" "$WORK/watch.txt" ;;
    esac || failed+=" $label: status $status, $general flashes, where $expected was due;"
done <<'CASES'
0 0 pass
0 0.5 pass
5 0 flashes
5 0 too-few --fps 5
0 2 too-blind
CASES
[ -z "$failed" ] || fail "$failed"
echo "the flash watcher: ok"
