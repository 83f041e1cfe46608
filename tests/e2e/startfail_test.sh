# Without a display the program says why in two lines and exits with -1 (255).
PRISMOTH=$(realpath "$1")
out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
DISPLAY=:59999 WAYLAND_DISPLAY= timeout 20 "$PRISMOTH" 2>"$out" || status=$?
[ "$status" = 255 ] || { echo "FAIL: exit status $status"; cat "$out"; exit 1; }
expected=$'RegisterClassEx Failed!\nError Registering Window Class!'
[ "$(grep -E 'Failed!|Window Class!' "$out")" = "$expected" ] || { echo "FAIL: messages"; cat "$out"; exit 1; }
echo "startfail: ok"
