# The running program shows coloured buttons in every wedge copy, and the picture has the
# kaleidoscope's symmetry about the screen centre, for the reflection counts that the
# pointer's horizontal position chooses.
source "$(dirname "$0")/lib.sh"
: "${PRISMOTH_PICTURE_CHECK:?the swarm_picture_check tool}"
start_display
start_prismoth

# Pointer column and the reflection count it steers to: 4 * 3^(2x) at x = column / width,
# just above 10 and 8. The top row adds no spin.
for case in "570 10" "431 8"; do
    read -r column reflections <<<"$case"
    xdotool mousemove "$column" 0
    expect_kaleidoscope "swarm-$reflections" screenshot \
        "the picture is not a kaleidoscope of $reflections reflections" "$reflections"
done

press Escape
expect_exit_zero Escape
echo "swarm kaleidoscope: ok"
