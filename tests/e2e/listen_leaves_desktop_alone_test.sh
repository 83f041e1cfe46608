# Listening leaves the desktop's sound alone: a player on the default output keeps the
# buffering it had before the program listened to that output. On PulseAudio the sink's
# configured latency with the program listening must be at least half of what it is with
# the player alone (a monitor's latency request becomes its sink's). On PipeWire the
# graph's quantum must stay at 1024 frames or more (a record stream's fragment becomes its
# node latency, and the graph runs at the smallest), and over 20 s the player must count
# no more xruns than it counted beside the program drawing muted; an excess must be gone
# in a second 20 s. Then the picture must follow the track, trailing it by no more than the
# listen check allows (100 ms, 130 on PipeWire), measured as there over a minute, in one
# of at most two takes; the lag is printed with the sink's latency.
source "$(dirname "$0")/lib.sh"
: "${PRISMOTH_MAKE_TRACK:?the make_track tool}"
start_display
start_pulse
"$PRISMOTH_MAKE_TRACK" --seconds 60 "$WORK/track.wav" || fail "no test track"
# The player plays the track over and over, as a music player would.
bash -c 'trap "kill \$p 2>/dev/null; exit 0" TERM
    while :; do paplay "$1" & p=$!; wait $p || exit 1; done' player "$WORK/track.wav" &
HELPER_PIDS+=($!)

# Each step says when it ends, so that a check that runs out of time shows where.
step() { echo "[$SECONDS s] $*"; }

# "LATENCY CONFIGURED" of the null sink in microseconds, as pactl reports them.
sink_latency() {
    timeout -k 2 10 pactl list sinks | awk '/^\tName: / {ours = ($2 == "prismoth_null")}
        ours && /^\tLatency: / {print $2, $5; exit}'
}

# The smallest configured latency of the null sink over $1 seconds.
least_configured_latency() {
    local least='' _ configured
    for _ in $(seq $(($1 * 2))); do
        read -r _ configured <<<"$(sink_latency)"
        [ -z "$least" ] || [ "$configured" -lt "$least" ] && least=$configured
        sleep 0.5
    done
    echo "$least"
}

# pw-top for $1 seconds, under a pseudo-terminal (it has no batch mode), its screens
# cut into rows at the escape sequences. Each row: S|R ID QUANT RATE WAIT BUSY W/Q B/Q
# ERR FORMAT... NAME. The terminal type is set: under TERM=dumb, as a CI runner may have
# it, pw-top draws blanks, and with no TERM it does not start. pw-top stays in the
# terminal's foreground group (--foreground): in a group of timeout's own it is stopped
# as it sets the terminal up, and so it was whenever script's shell (from $SHELL, or
# /bin/sh when that is unset) forked timeout rather than exec'ing it.
pw_top_rows() {
    TERM=xterm SHELL=/bin/sh timeout -k 2 $(($1 + 10)) \
        script -qc "stty cols 200 rows 50; timeout --foreground -k 2 $1 pw-top" /dev/null \
        </dev/null >"$WORK/pw-top.out" 2>&1 || true
    sed 's/\x1b\[[0-9;?]*[a-zA-Z]/\n/g' "$WORK/pw-top.out" | tr '\r' '\n' | grep -aE '^[RS] +[0-9]+ ' || true
}

# From pw-top's rows on stdin: "LEAST_QUANTUM PLAYER_XRUNS", the null sink's smallest
# quantum and the growth of the player's error count over the run.
graph_figures() {
    awk '$NF == "prismoth_null" && $3 ~ /^[0-9]+$/ && $3 > 0 {
             if (least == "" || $3 + 0 < least) least = $3 + 0 }
         $NF == "paplay" && $9 ~ /^[0-9]+$/ {
             if (first == "") first = $9; last = $9 }
         END { print (least == "" ? "none" : least), (first == "" ? "none" : last - first) }'
}

graph_quantum_and_xruns() {
    local rows
    rows=$(pw_top_rows "$1")
    [ -n "$rows" ] ||
        fail "pw-top showed nothing; it printed: $(tr -cd '[:print:]\n' <"$WORK/pw-top.out" | head -c 300)"
    graph_figures <<<"$rows"
}

# The player beside the same picture drawn with no sound of ours: on two cores the
# drawing alone can cost a player an xrun, and that is not listening's doing.
step "the player plays"
start_prismoth --mute
step "the program draws muted"
sleep 3
if [ "$SOUND_SERVER" = pulseaudio ]; then
    alone=$(least_configured_latency 3)
    echo "the player beside the program muted: sink latency configured $((alone / 1000)) ms"
else
    read -r alone_quantum alone_xruns <<<"$(graph_quantum_and_xruns 20)"
    echo "the player beside the program muted, over 20 s: quantum $alone_quantum frames, the player's xruns $alone_xruns"
fi

press Escape
expect_exit_zero "Escape (--mute)"
step "the muted program ended"

failed=
start_prismoth --listen
wait_output 'listening to' 50 || fail "no word of what is listened to"
step "the program listens"
sleep 3
if [ "$SOUND_SERVER" = pulseaudio ]; then
    listening=$(least_configured_latency 5)
    echo "the player with the program listening: sink latency configured $((listening / 1000)) ms"
    [ $((listening * 2)) -ge "$alone" ] ||
        failed="listening took the sink from $((alone / 1000)) ms to $((listening / 1000)) ms; "
else
    read -r quantum xruns <<<"$(graph_quantum_and_xruns 20)"
    echo "the player with the program listening, over 20 s: quantum $quantum frames, the player's xruns $xruns"
    [ -n "$quantum" ] && [ "$quantum" != none ] && [ -n "$xruns" ] && [ "$xruns" != none ] ||
        fail "pw-top did not show the sink and the player"
    [ "$quantum" -ge 1024 ] || failed="listening took the graph's quantum down to $quantum frames; "
    # A machine too busy for the player beside our drawing shows xruns with or without
    # listening; then no more than it had then. A busy shared machine can cost the player
    # an xrun in any one window, so an excess is looked at again over a second window:
    # listening that starves the player does so in both.
    if [ "$xruns" -gt "$alone_xruns" ]; then
        read -r quantum again <<<"$(graph_quantum_and_xruns 20)"
        echo "again, over 20 s: quantum $quantum frames, the player's xruns $again"
        [ "$again" != none ] && [ "$again" -le "$alone_xruns" ] ||
            failed+="the player had $xruns and then $again xruns while the program listened ($alone_xruns beside it muted); "
        [ "$quantum" != none ] && [ "$quantum" -ge 1024 ] ||
            failed+="listening took the graph's quantum down to $quantum frames; "
    fi
fi

# The lag, measured and bounded as the listen check does it, whatever the above found. On a
# loaded machine a take of 20 s was too weak one time in four (two in five on PulseAudio),
# and one of 40 s now and then peaked by chance 220 ms out and still passed for following;
# so a minute, as there, and a take that is weak or out of bounds is followed by a second.
# The picture must follow the track within bounds in one of the two: a chance peak does not
# come back in the next minute, where a picture that ignores the track or lags too far
# does. (A mean of the two, as the picture-against-sound check takes, would let such a peak
# drag a good take out of bounds.) The measurement reads the monitor with a short fragment
# of its own, which sets the sink's latency during the run, printed with the lag.
# take N: one measurement, printed; true when the picture follows the track within bounds.
# Negative leads: the picture trails what is heard.
take() {
    local status=0 measuring lead during verdict= words
    av_offset --seconds 60 --search-ms 500 >"$WORK/offset-$1.txt" 2>&1 &
    measuring=$!
    sleep 10
    if [ "$SOUND_SERVER" = pulseaudio ]; then
        read -r latency configured <<<"$(sink_latency)"
        during="sink latency $((latency / 1000)) ms (configured $((configured / 1000)) ms)"
    else
        read -r quantum _ <<<"$(graph_quantum_and_xruns 3)"
        during="graph quantum $quantum frames at $(timeout -k 2 10 pactl list sinks | awk '/^\tName: prismoth_null/ {o=1} o && /Sample Specification/ {print $NF; exit}')"
    fi
    wait "$measuring" || status=$?
    step "measured"
    lead=$(awk '/^picture_lead_ms/ {print $2 + 0}' "$WORK/offset-$1.txt")
    [ -n "$lead" ] && [ "$status" -le 1 ] || { cat "$WORK/offset-$1.txt"; fail "no measurement of the lag"; }
    words="trails the track by $((-lead)) ms"
    [ "$lead" -le 0 ] || words="is $lead ms ahead of the track"
    if [ "$status" -ne 0 ]; then
        verdict="not following it"
    elif [ "$lead" -lt $((-LISTEN_MAX_LAG_MS)) ] || [ "$lead" -gt "$LISTEN_MAX_LAG_MS" ]; then
        verdict="out of bounds, at most $LISTEN_MAX_LAG_MS ms"
    fi
    echo "$SOUND_SERVER, take $1: the picture $words (${verdict:-following it};" \
        "$(awk '/^(contrast|significance)/ {printf "%s%s %s", sep, $1, $2; sep = ", "}' "$WORK/offset-$1.txt")), $during"
    [ -z "$verdict" ] && return 0
    LAG_FAULTS+="take $1: the picture $words, $verdict; "
    return 1
}
LAG_FAULTS=
take 1 || take 2 || failed+=$LAG_FAULTS
[ -z "$failed" ] || fail "$failed"
press Escape
expect_exit_zero Escape
echo "listening leaves the desktop alone: ok"
