# Scenario for run_session.sh: a file holding "abc def" opened through
# File → Open; "abc" selected by keys and dragged with the mouse, Ctrl held,
# past the end of the line (a copy goes there), then selected again and
# dragged there without Ctrl (it moves); saved and closed. The file then
# holds the text as the two drags left it.

# Presses the mouse on the selection, drags it 200 pixels to the right (past
# the end of the line) and lets go, with the given keys held.
drag_selection() {
    for key in "$@"; do xdotool keydown "$key"; done
    xdotool mousemove "$X" "$Y" mousedown 1
    for step in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove "$((X + step * 20))" "$Y"
        sleep 0.1
    done
    xdotool mouseup 1
    for key in "$@"; do xdotool keyup "$key"; done
    sleep 0.5
}

select_first_word() {
    xdotool key --clearmodifiers ctrl+Home shift+Right shift+Right shift+Right
    sleep 0.5
}

drive() {
    printf 'abc def' > "$WORK/drag.txt"
    sleep 1
    open_file "$WORK/drag.txt"
    xdotool key --clearmodifiers ctrl+Home
    sleep 0.5
    import -window root "$WORK/unselected.png"
    select_first_word
    import -window root "$WORK/selected.png"
    # The selection: what changed on the screen into the highlight colour
    # (the style's, rgb(48,140,198)).
    convert "$WORK/unselected.png" "$WORK/selected.png" -compose difference -composite -threshold 10% \
        "$WORK/changed.png"
    convert "$WORK/selected.png" -fuzz 15% -fill black +opaque 'rgb(48,140,198)' -fill white \
        -opaque 'rgb(48,140,198)' "$WORK/highlighted.png"
    set -- $(convert "$WORK/changed.png" "$WORK/highlighted.png" -compose multiply -composite -trim \
        -format '%w %h %X %Y' info:)
    X=$(($3 + $1 / 2)); Y=$(($4 + $2 / 2))
    drag_selection Control_L
    select_first_word
    drag_selection
    import -window root "$OUT/e2e-dragged-text.png"
    file_menu s
    sleep 1
    xdotool key --clearmodifiers alt+F4
}

verify() {
    if [ "$(cat "$WORK/drag.txt")" != " defabcabc" ]; then
        echo "drag.txt does not hold the copied and moved text:"; cat "$WORK/drag.txt"; echo; exit 1
    fi
    echo "e2e: dragged a selection with the mouse, copied with Ctrl held and moved without, saved it"
}
