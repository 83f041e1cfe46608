# Watching the screen for flashes, for the checks that source this after lib.sh:
# watch_flashes LABEL runs flash_watch on the whole screen for FLASH_SECONDS (12 unless
# given; the bench script asks for 30) and notes in FLASH_FAILED a run that counts more
# than three general or three red flashes in a second; flashes_ok fails if any did,
# once every run has been measured. A run the watcher could not judge (no screen to read,
# or too few grabs a second to see four flashes) fails at once with its reason.
# FLASH_RESULTS, if set, is a file that collects one line per run for a summary.
: "${PRISMOTH_FLASH_WATCH:?the flash_watch tool}"
FLASH_SECONDS=${FLASH_SECONDS:-12}
FLASH_FAILED=

watch_flashes() {
    local label=$1 status=0 general red
    "$PRISMOTH_FLASH_WATCH" --seconds "$FLASH_SECONDS" >"$WORK/flash-$label.txt" 2>&1 || status=$?
    echo "--- $label:"
    cat "$WORK/flash-$label.txt"
    general=$(awk '/^worst_general/ {print $2}' "$WORK/flash-$label.txt")
    red=$(awk '/^worst_red/ {print $2}' "$WORK/flash-$label.txt")
    [ "$status" -le 1 ] ||
        fail "$label: $(grep -m1 '^flash_watch: ' "$WORK/flash-$label.txt" | sed 's/^flash_watch: //' ||
            echo "no measurement (status $status)")"
    [ -n "$general" ] || fail "$label: no measurement"
    [ -z "${FLASH_RESULTS:-}" ] || echo "$label general $general red $red" >>"$FLASH_RESULTS"
    [ "$status" -eq 0 ] || FLASH_FAILED+=" $label: $general general and $red red flashes in one second;"
}

flashes_ok() {
    [ -z "$FLASH_FAILED" ] || fail "$FLASH_FAILED"
}
