#!/bin/bash
# Picture against sound over many runs of the end-to-end check, on PulseAudio and on
# PipeWire: each run's lead at the default setting and at ten passes (positive: the
# picture is ahead; the mean of two takes where the first was out of the check's bounds),
# then each setting's mean and its largest lead either way. The aim at the default
# setting is within 15 ms; one 22 s take strays too far on a busy machine for CI to judge
# that.
# Usage: bench/sound/offset_runs.sh <build dir> [runs] [servers...]
#   servers: pulseaudio and/or pipewire (both unless given)
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${2:-10}
shift $(($# > 2 ? 2 : $#))
servers=("$@")
[ ${#servers[@]} -gt 0 ] || servers=(pulseaudio pipewire)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for server in "${servers[@]}"; do
    test=e2e_picture_sound_offset_test
    [ "$server" = pipewire ] && test=e2e_pw_picture_sound_offset
    leads=()
    for run in $(seq "$runs"); do
        verdict=passed
        ctest --test-dir "$build" -R "^$test\$" -V >"$log" 2>&1 || verdict=failed
        # Per setting, the figure judged: the mean where there were two takes.
        read -r default passes10 < <(sed -E 's/^[0-9]+: //' "$log" | awk '
            /^--- / { setting = $2 }
            /^picture_lead_ms/ { lead[setting] = $2 + 0 }
            /^mean of the two takes/ { lead[setting] = $6 + 0 }
            END { printf "%s %s\n", lead["default-1366x768:"], lead["passes10-1280x720:"] }')
        printf '%s run %2d: default %4s ms, ten passes %4s ms (%s)\n' "$server" "$run" "${default:-?}" "${passes10:-?}" "$verdict"
        leads+=("${default:-nan} ${passes10:-nan}")
    done
    printf '%s\n' "${leads[@]}" | awk -v s="$server" '
        { for (i = 1; i <= 2; i++) if ($i != "nan") { n[i]++; sum[i] += $i; a = $i < 0 ? -$i : $i; if (a > w[i]) { w[i] = a; far[i] = $i } } }
        END { printf "%s: default mean %+.1f ms, farthest %+d; ten passes mean %+.1f ms, farthest %+d (%d runs)\n",
              s, sum[1] / n[1], far[1], sum[2] / n[2], far[2], n[1] }'
done
