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

press t
sleep 0.5
text=$(convert "$(screenshot statistics)" -crop 400x300+0+0 +repage -alpha off -fill black \
    +opaque '#8080bf' -fill white -opaque '#8080bf' -format '%[fx:round(mean*w*h)]' info:)
[ "$text" -eq 0 ] || fail "text drawn without a font ($text pixels)"
press F1
wait_framed_window || fail "no framed window after F1"
press Escape
expect_exit_zero Escape

said=$(grep -c 'no font found for "Comic Sans MS"' "$WORK/prismoth.log" || true)
[ "$said" = 1 ] || fail "the missing font was reported $said times"
echo "overlay without a font: ok"
