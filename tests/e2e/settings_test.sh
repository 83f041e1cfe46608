# What keys change lasts: 4, M and Escape leave "passes = 5" and "mirrors = off" in the
# settings file, beside its comments and unknown keys, and the next run starts with them.
# A key that changes nothing writes nothing; options are for their run only; a bad line is
# one line on stderr, the run goes on, and the line stays as written.
source "$(dirname "$0")/lib.sh"
start_display
printf '# mine\ncolour = mauve\n' >"$SETTINGS"

# Notes stand at the top left, over black.
NOTE=400x50+80+40
note_text() { text_in "$(screenshot "$1")" $NOTE; }

start_prismoth
[ "$(note_text before-keys)" -eq 0 ] || fail "a note before any key"
press 4
grab_burst after-4 3
shown=$(most_text $NOTE "${BURST[@]}")
[ "$shown" -gt 40 ] || fail "no note after 4 ($shown text pixels at most)"
press m
wait_colour '#ff0000' 20 || fail "no red outline after M ($COLOUR_COUNT pixels)"
press Escape
expect_exit_zero "4, M and Escape"
echo "--- after 4, M and Escape:"
cat "$SETTINGS"
for line in '# mine' 'colour = mauve' 'passes = 5' 'mirrors = off'; do
    grep -qxF "$line" "$SETTINGS" || fail "no line '$line' in the settings file"
done
cp "$SETTINGS" "$WORK/after-first-run.conf"

# The next run starts with five passes, so 4 changes nothing: no note, and nothing to
# write. It starts with mirrors off too, so M turns them on and the file says so. (Five
# passes from the first frame fold the picture small: start_prismoth's wait for a big
# one would not do.)
launch_prismoth
wait_window "$SCREEN_W" "$SCREEN_H" || fail "no full-screen window on the next run"
wait_moving next-run || fail "the next run draws nothing"
press 4
grab_burst after-same-4 3
shown=$(most_text $NOTE "${BURST[@]}")
[ "$shown" -eq 0 ] || fail "4 gave a note ($shown text pixels): the run did not start with five passes"
press m
grab_burst after-m 3
shown=$(most_text $NOTE "${BURST[@]}")
[ "$shown" -gt 40 ] || fail "no note after M ($shown text pixels at most)"
press Escape
expect_exit_zero "the second run"
echo "--- after 4, M and Escape again:"
cat "$SETTINGS"
grep -qxF 'mirrors = on' "$SETTINGS" || fail "M did not turn the mirrors on: the run started without the file's mirrors = off"
grep -qxF 'passes = 5' "$SETTINGS" || fail "the passes changed"

# A bad line and an option: the line is told once and the run goes on; --passes 3 is
# for this run only: neither it nor M after it writes 3.
echo 'volume = loud' >>"$SETTINGS"
cp "$SETTINGS" "$WORK/with-bad-line.conf"
launch_prismoth --passes 3
wait_window "$SCREEN_W" "$SCREEN_H" || fail "no full-screen window with a bad line"
wait_moving bad-line-run || fail "nothing moves with a bad line"
bad=$(grep -c 'settings.conf' "$WORK/prismoth.log" || true)
[ "$bad" = 1 ] || fail "the bad line was told $bad times"
grep -qE "settings\.conf:5: volume must be a number of dB from -30 to 12, not \"loud\"" "$WORK/prismoth.log" ||
    fail "the bad line's message does not name the file, the line and what is expected"
press Escape
expect_exit_zero "a bad line"
cmp -s "$SETTINGS" "$WORK/with-bad-line.conf" || fail "--passes 3 changed the file: $(cat "$SETTINGS")"

launch_prismoth --passes 3
wait_window "$SCREEN_W" "$SCREEN_H" || fail "no full-screen window with --passes 3"
wait_moving passes-3 || fail "nothing moves with --passes 3"
press m
grab_burst after-m-again 3
press Escape
expect_exit_zero "--passes 3 and M"
echo "--- after --passes 3 and M, with a bad line:"
cat "$SETTINGS"
[ "$(tail -1 "$SETTINGS")" = 'volume = loud' ] || fail "the bad line moved or went"
for line in 'passes = 5' 'mirrors = off' '# mine' 'colour = mauve'; do
    grep -qxF "$line" "$SETTINGS" || fail "no line '$line' in the settings file"
done
echo "settings: ok"
