# A first start, with no settings file yet, shows "H: keys" for a few seconds. H shows
# the table of keys over the picture and H hides it; Escape hides it too and quits only
# once it is hidden. Snapshots hold neither, and no key that changes nothing writes the file.
source "$(dirname "$0")/lib.sh"
rm -f "$SETTINGS"
start_display
launch_prismoth
started=$(date +%s%N)
wait_window "$SCREEN_W" "$SCREEN_H" || fail "no full-screen window appeared"

# The note stands at the top left over black, above where the statistics stand. The
# table stands in the middle, over the picture, whose purple buttons now and then hold
# a few pixels of the text's colour: the table brings thousands.
NOTE=400x50+80+40
TABLE=760x420+300+160
TABLE_SHOWN=2000
TABLE_GONE=300
hint_shown() { [ "$(text_in "$(screenshot hint)" $NOTE)" -gt 40 ]; }
hint_gone() { [ "$(text_in "$(screenshot hint-gone)" $NOTE)" -eq 0 ]; }
ms_until "$started" 150 0.1 hint_shown || fail "no hint on the first start"
seen=$(date +%s%N)
ms_until "$seen" 100 0.1 hint_gone || fail "the hint stays"
echo "first start: the hint went $ELAPSED_MS ms after it was first seen"
# About 4 s; the first screenshot that holds it may come late on a busy machine.
[ "$ELAPSED_MS" -ge 2000 ] || fail "the hint went $ELAPSED_MS ms after it was seen"

table_text() { text_in "$(screenshot "$1")" $TABLE; }
[ "$(table_text no-table)" -lt $TABLE_GONE ] || fail "text in the middle before H"
press h
wait_text $TABLE $TABLE_SHOWN || fail "no table after H ($TEXT_COUNT text pixels)"
echo "H: $TEXT_COUNT text pixels in the table"
press p
name="snap_${SCREEN_W}_x_${SCREEN_H}_1.png"
wait_snapshot "$WORK/$name"
in_snapshot=$(text_in "$WORK/$name" $TABLE)
[ "$in_snapshot" -lt $TABLE_GONE ] || fail "the snapshot holds the table ($in_snapshot text pixels)"
table_gone() { [ "$(table_text table-gone)" -lt $TABLE_GONE ]; }
press h
ms_until "$(date +%s%N)" 50 0.2 table_gone || fail "H again leaves the table"

press h
wait_text $TABLE $TABLE_SHOWN || fail "no table after the third H"
press Escape
ms_until "$(date +%s%N)" 50 0.2 table_gone || fail "Escape leaves the table"
sleep 0.5
kill -0 "$APP_PID" 2>/dev/null || fail "Escape over the table quit"
press Escape
expect_exit_zero Escape
[ ! -e "$SETTINGS" ] || fail "a settings file was written though no setting changed: $(cat "$SETTINGS")"
echo "keys and help: ok"
