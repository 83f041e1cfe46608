# Other players on the session bus cannot freeze, slow or hold up our own. While we
# listen, one that sends a title of a megabyte, full of terminal sequences, and 100,000
# artists gets a short, plain note, and the frames keep coming; forty players that never
# answer do not delay our answers, and a track that starts meanwhile is still noted
# within a few seconds. Listening again notes the track again.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/bus_lib.sh"
source "$(dirname "$0")/frames_lib.sh"
: "${PRISMOTH_MOTION_SHIM:?the motion shim}"
start_display
start_pulse
start_session_bus
frames=$WORK/frames.log
PRISMOTH_MOTION_LOG=$frames LD_PRELOAD=$PRISMOTH_MOTION_SHIM start_prismoth
wait_player || fail "no player on the bus"
press l
wait_status Paused 50 || fail "status $STATUS while listening"

# A hostile player: a megabyte of title that would retitle the terminal, clear it and
# colour it, and 100,000 artists.
"$PYTHON" -c '
import sys
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write("\x1b]0;owned\x07\x1b[2J\x1b[31mLoud\nTitle\x1b[0m" + "x" * (1 << 20))' "$WORK/title"
# The note of the key L goes first, so that what is seen there next is the track's.
NOTE=400x50+80+40
note_gone() { [ "$(text_in "$(screenshot key-note)" $NOTE)" -eq 0 ]; }
ms_until "$(date +%s%N)" 100 0.1 note_gone || fail "the note of L stays"
from=$(frames_now)
start_standin org.mpris.MediaPlayer2.hostile mpris_standin.py hostile Playing "@$WORK/title" Crowd 100000
wait_output 'Listening: ' 100 || fail "no note of the hostile player's track"
# On screen the note stands at the top left, over black, and stops well short of the
# right edge: 120 characters at most, not a megabyte's worth.
for attempt in $(seq 20); do
    picture=$(screenshot "hostile-note-$attempt")
    near=$(text_in "$picture" $NOTE)
    [ "$near" -gt 40 ] && break
    sleep 0.1
done
far=$(text_in "$picture" 266x50+1100+40)
echo "the note on screen: $near text pixels at the left, $far towards the right edge"
[ "$near" -gt 40 ] || fail "no note of the hostile track on screen ($near text pixels)"
[ "$far" -lt 20 ] || fail "the note on screen runs to the right edge ($far text pixels there)"
sleep 6
to=$(frames_now)
read -r count gap <<<"$(frame_pace "$frames" "$from" "$to")"
echo "after the hostile track: $count frames in $(((to - from) / 1000000)) ms, the longest gap $gap ms"
[ "$count" -ge 30 ] || fail "only $count frames in the 6 s and more after the hostile track"
[ "$gap" -lt 1500 ] || fail "the picture stood still for $gap ms after the hostile track"
line=$(grep 'Listening: ' "$WORK/prismoth.log")
[ "$(wc -l <<<"$line")" = 1 ] || fail "the hostile track was noted more than once"
chars=$("$PYTHON" -c 'import sys; print(len(sys.argv[1]))' "$line")
echo "the note's line: $chars characters: ${line:0:120}"
[ "$chars" -le 310 ] || fail "the note's line holds $chars characters"
[[ "$line" == *"Listening: Loud Title"* ]] || fail "the note does not name the title plainly: ${line:0:200}"
[[ "$line" == *"Crowd 0, Crowd 1, Crowd 2, "* ]] || fail "the note does not name the first artists"
[[ "$line" == *"…" ]] || fail "the cut note does not end in …"
LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f]' "$WORK/prismoth.log" && fail "a control character reached stderr"

# Forty players that never answer: our own answers stay prompt (they took up to 10 s
# when the players were asked one after another).
start_standin org.mpris.MediaPlayer2.silent39 mpris_silent_standin.py silent 40
slowest=0
for _ in $(seq 10); do
    asked=$(date +%s%N)
    reply=$(timeout 15 busctl --user --timeout=15 get-property org.mpris.MediaPlayer2.prismoth \
        /org/mpris/MediaPlayer2 org.mpris.MediaPlayer2.Player PlaybackStatus) ||
        fail "our PlaybackStatus was not answered with silent players about"
    ms=$((($(date +%s%N) - asked) / 1000000))
    [ "$ms" -gt "$slowest" ] && slowest=$ms
    [ "$reply" = 's "Paused"' ] || fail "PlaybackStatus read $reply"
    sleep 0.3
done
echo "PlaybackStatus with 40 silent players: slowest answer $slowest ms"
[ "$slowest" -lt 1000 ] || fail "our answer took $slowest ms with 40 silent players about"
# A track that starts among them is noted within one look's bound, not one per player.
stop_pid "${HELPER_PIDS[-2]}"
start_standin org.mpris.MediaPlayer2.newer mpris_standin.py newer Playing "Newer Title" "Newer Artist"
wait_output 'Listening: Newer Title — Newer Artist' 50 || fail "no note within 5 s with silent players about"

# Listening ends and begins again: the track heard is noted afresh.
press l
wait_status Playing 50 || fail "status $STATUS after listening ended"
wait_output 'playing our own music again' 20 || fail "no word that our own music plays again"
press l
wait_status Paused 50 || fail "status $STATUS as listening began again"
for _ in $(seq 50); do
    [ "$(grep -c 'Listening: Newer Title' "$WORK/prismoth.log")" -ge 2 ] && break
    sleep 0.1
done
[ "$(grep -c 'Listening: Newer Title' "$WORK/prismoth.log")" = 2 ] ||
    fail "the track was not noted again as listening began again"

press Escape
expect_exit_zero Escape
echo "media peers: ok"
