# A settings folder that cannot be written: the run goes on, and its end says in one line
# that the settings were not saved; the file stays as it was. Root writes into read-only
# folders, so as root the program runs as nobody.
source "$(dirname "$0")/lib.sh"
start_display
printf 'passes = 2\n' >"$SETTINGS"
folder=$(dirname "$SETTINGS")
if [ "$(id -u)" = 0 ]; then
    # nobody reaches the program, the work directory and its settings, but may not write there.
    chmod 755 "$WORK"
    cat >"$WORK/as-nobody" <<SCRIPT
#!/bin/sh
exec setpriv --reuid=65534 --regid=65534 --clear-groups -- "$PRISMOTH" "\$@"
SCRIPT
    chmod 755 "$WORK/as-nobody"
    PRISMOTH=$WORK/as-nobody
fi
chmod 555 "$folder"

start_prismoth
press m
wait_colour '#ff0000' 20 || fail "no red outline after M ($COLOUR_COUNT pixels)"
press Escape
expect_exit_zero "M and Escape in a read-only folder"
chmod 755 "$folder"
said=$(grep -c 'settings' "$WORK/prismoth.log" || true)
[ "$said" = 1 ] || fail "$said lines about the settings"
grep -qE "cannot save the settings to .*settings\.conf: Permission denied" "$WORK/prismoth.log" ||
    fail "the line does not say why the settings were not saved"
[ "$(cat "$SETTINGS")" = 'passes = 2' ] || fail "the file changed: $(cat "$SETTINGS")"
[ "$(ls -A "$folder")" = settings.conf ] || fail "left behind in the folder: $(ls -A "$folder")"
grep 'settings' "$WORK/prismoth.log"
echo "read-only settings folder: ok"
