# The desktop's media controls drive the program over a session bus of the check's own,
# as playerctl and the desktop's panels do (MPRIS2): our player is listed and plays;
# Pause silences our music on the output within a second and Play brings it back; S
# changes what the controls read; while listening, another player's track is named in
# the note; Quit ends the program as Escape does, the settings kept. The mixer sees our
# stream as music under our icon, and the listening by its name. Every change of status
# is signalled, as the desktop's panels follow it; a muted start is paused.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/bus_lib.sh"
start_display
start_pulse
start_session_bus
# An icon of the check's own, in a folder whose name a URL must escape, for the art.
export XDG_DATA_HOME="$WORK/data home"
ICON="$XDG_DATA_HOME/icons/hicolor/256x256/apps/prismoth.png"
mkdir -p "$(dirname "$ICON")"
printf 'png' >"$ICON"
start_prismoth
wait_own_stream || fail "the program plays no sound"
wait_player || fail "playerctl -l does not list prismoth: $(timeout 5 playerctl -l 2>&1)"
wait_status Playing 50 || fail "status $STATUS, not Playing"
follow_status
wait_followed Playing 50 || fail "playerctl --follow read no status: $FOLLOWED"
our_player metadata xesam:title | grep -qx "Generative music" ||
    fail "no title for our music: $(our_player metadata)"
[ "$(timeout 5 playerctl -p prismoth metadata xesam:artist 2>/dev/null)" = Prismoth ] ||
    fail "the artist is not Prismoth"
# The artists as the interface has them, a list of strings: some readers take no other.
metadata=$(timeout 5 busctl --user get-property org.mpris.MediaPlayer2.prismoth /org/mpris/MediaPlayer2 \
    org.mpris.MediaPlayer2.Player Metadata) || fail "busctl could not read our Metadata"
[[ "$metadata" == *'"xesam:artist" as 1 "Prismoth"'* ]] || fail "xesam:artist is not a list of strings: $metadata"
art="file://${WORK}/data%20home/icons/hicolor/256x256/apps/prismoth.png"
[[ "$metadata" == *"\"mpris:artUrl\" s \"$art\""* ]] || fail "no art URL for our icon ($art): $metadata"
# What the panels may offer: play, pause and quit, no skipping, seeking or raising.
for flag in org.mpris.MediaPlayer2.Player:CanPlay:true org.mpris.MediaPlayer2.Player:CanPause:true \
    org.mpris.MediaPlayer2.Player:CanControl:true org.mpris.MediaPlayer2:CanQuit:true \
    org.mpris.MediaPlayer2.Player:CanGoNext:false org.mpris.MediaPlayer2.Player:CanGoPrevious:false \
    org.mpris.MediaPlayer2.Player:CanSeek:false org.mpris.MediaPlayer2:CanRaise:false \
    org.mpris.MediaPlayer2:HasTrackList:false; do
    IFS=: read -r iface name want <<<"$flag"
    got=$(timeout 5 busctl --user get-property org.mpris.MediaPlayer2.prismoth /org/mpris/MediaPlayer2 \
        "$iface" "$name") || fail "busctl could not read $name"
    [ "$got" = "b $want" ] || fail "$name reads $got, not $want"
done

# The mixer's view of our stream.
streams=$(pactl list sink-inputs)
grep -q 'media.role = "music"' <<<"$streams" || fail "our stream carries no music role: $streams"
grep -q 'application.icon_name = "prismoth"' <<<"$streams" || fail "our stream carries no icon name"

# Pause: our stream leaves the output within a second, and the output is silent after.
peak=$(recorded_peak playing 3)
[ "$peak" -gt 100 ] || fail "the output is silent before Pause (peak $peak)"
our_player pause || fail "playerctl pause failed"
gone=$(date +%s%N)
no_own_stream() { [ "$(own_streams)" = 0 ]; }
ms_until "$gone" 10 0.1 no_own_stream || fail "our stream stayed a second after Pause"
echo "stream gone ${ELAPSED_MS} ms after Pause"
peak=$(recorded_peak paused 3)
[ "$peak" -eq 0 ] || fail "the output is not silent after Pause (peak $peak)"
wait_status Paused 10 || fail "status $STATUS after Pause"
wait_followed Paused 10 || fail "no signal of the change to Paused after Pause"
wait_moving paused || fail "the picture stood still after Pause"

our_player play || fail "playerctl play failed"
wait_own_stream || fail "no stream after Play"
wait_status Playing 10 || fail "status $STATUS after Play"
wait_followed Playing 10 || fail "no signal of the change to Playing after Play"
peak=$(recorded_peak resumed 3)
[ "$peak" -gt 100 ] || fail "the output is silent after Play (peak $peak)"

# PlayPause both ways; Stop rests the music as Pause does.
our_player play-pause
wait_status Paused 10 || fail "status $STATUS after PlayPause from playing"
our_player play-pause
wait_status Playing 10 || fail "status $STATUS after PlayPause from paused"
our_player stop
wait_status Paused 10 || fail "status $STATUS after Stop"
our_player play

# The key does what the controls see.
wait_status Playing 10 || fail "status $STATUS before S"
press s
wait_status Paused 20 || fail "status $STATUS after S"
wait_followed Paused 10 || fail "no signal of the change after S"
press s
wait_status Playing 20 || fail "status $STATUS after S again"
wait_followed Playing 10 || fail "no signal of the change after S again"

# Listening: our music rests and says so; another player's track is named once it plays.
press l
wait_status Paused 20 || fail "status $STATUS while listening"
wait_followed Paused 10 || fail "no signal of the change as listening began"
our_player metadata xesam:title | grep -qi listening ||
    fail "the title does not say that Prismoth listens: $(our_player metadata xesam:title)"
# The mixer's view of the listening: named for what it is. (It carries no stream.monitor:
# that brings pipewire-pulse 0.3.65 down, and this look would see the server gone.)
for _ in $(seq 100); do
    captures=$(pactl list source-outputs 2>/dev/null || true)
    grep -q 'media.name = "Listening to the desktop"' <<<"$captures" && break
    sleep 0.1
done
grep -q 'media.name = "Listening to the desktop"' <<<"$captures" || fail "no capture named for listening: $captures"
start_standin org.mpris.MediaPlayer2.standin mpris_standin.py standin Playing "Test Title" "Test Artist"
wait_output 'Listening: Test Title — Test Artist' 50 ||
    fail "no note of the listened track"
[ "$(grep -c 'Listening: Test Title' "$WORK/prismoth.log")" = 1 ] ||
    fail "the same track was noted more than once"
# Our own player is no source of the track: a second stand-in, paused, is passed over
# for the one that plays.
start_standin org.mpris.MediaPlayer2.standby mpris_standin.py standby Paused "Other Title" "Other Artist"
sleep 2
grep -q 'Other Title' "$WORK/prismoth.log" && fail "a paused player's track was noted over the playing one's"
grep -q 'Listening: Generative music' "$WORK/prismoth.log" && fail "our own track was noted"

# Play goes back to our music, as L does.
our_player play
wait_status Playing 20 || fail "status $STATUS after Play while listening"
wait_own_stream || fail "no stream of our music after Play while listening"
our_player metadata xesam:title | grep -qx "Generative music" || fail "the title still says listening"

# A setting changed by a key, for Quit to keep.
press plus
wait_output 'music volume \+3 dB' 20 || fail "+ did not raise the volume"
# A second instance is a player of its own, named after its process. (After the keys:
# its window takes the keyboard.)
(cd "$WORK" && exec "$PRISMOTH" --windowed --mute) >"$WORK/second.log" 2>&1 &
second=$!
HELPER_PIDS+=("$second")
for _ in $(seq 200); do
    bus_names | grep -qx "org.mpris.MediaPlayer2.prismoth.instance$second" && break
    kill -0 "$second" 2>/dev/null || fail "the second instance ended: $(tail -3 "$WORK/second.log")"
    sleep 0.1
done
bus_names | grep -qx "org.mpris.MediaPlayer2.prismoth.instance$second" ||
    fail "no player for the second instance: $(bus_names | grep mpris | tr '\n' ' ')"
stop_pid "$second"
wait_status Playing 10 || fail "the first instance lost its player to the second"

# Quit ends the program as Escape does: status 0, the changed setting kept.
call_root Quit || fail "Quit was not answered"
expect_exit_zero Quit
grep -qx 'volume = 3' "$SETTINGS" || fail "the settings were not saved on Quit: $(cat "$SETTINGS")"
grep -qx 'listen = on' "$SETTINGS" && fail "listening was saved though Play ended it"

# A run that starts with the sound off starts Paused.
start_prismoth --mute
wait_player || fail "no player for a muted start"
wait_status Paused 50 || fail "status $STATUS for a muted start"
call_root Quit || fail "Quit was not answered"
expect_exit_zero "Quit after a muted start"
echo "media controls: ok"
