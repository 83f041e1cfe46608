# Without any font the overlay draws nothing and says so once, also after the window is
# rebuilt; the kaleidoscope runs on.
source "$(dirname "$0")/lib.sh"
cat >"$WORK/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><cachedir>$WORK/font-cache</cachedir></fontconfig>
CONF
export FONTCONFIG_FILE="$WORK/fonts.conf"
start_display
start_prismoth

# M after T: once its red outline shows, the T before it has been handled too.
press t m
wait_colour '#ff0000' 20 || fail "the keys were not handled (no red outline after T M)"
text=$(text_in "$(screenshot statistics)" 400x300+0+0)
[ "$text" -eq 0 ] || fail "text drawn without a font ($text pixels)"
press F1
wait_framed_window || fail "no framed window after F1"
press Escape
expect_exit_zero Escape

said=$(grep -c 'no font found for "Comic Sans MS"' "$WORK/prismoth.log" || true)
[ "$said" = 1 ] || fail "the missing font was reported $said times"
echo "overlay without a font: ok"
