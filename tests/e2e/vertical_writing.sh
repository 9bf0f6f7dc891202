# Scenario for run_session.sh: a Shift-JIS file of Japanese, Latin text,
# digits and punctuation opened through File → Open, switched to vertical
# writing from the tool menu, a few characters typed at its end, saved and
# closed. The screenshot shows the vertical document; the file then holds
# exactly its old bytes and the typed ones.

drive() {
    printf '縦書きの試験。「KUVO」は2026年12月15日に公開、100本を超える。\r\nLatin text runs sideways: ABC xyz.\r\nちいさい「ゃ」や長音ー、波〜も（縦）に。' \
        | iconv -f UTF-8 -t CP932 > "$WORK/tate.txt"
    cp "$WORK/tate.txt" "$WORK/before.txt"
    sleep 1
    type_into_open_dialog "$WORK/tate.txt"
    xdotool key Return
    sleep 1.5
    xdotool key --clearmodifiers alt+t
    sleep 0.5
    xdotool key v
    sleep 1
    xdotool key --clearmodifiers ctrl+End
    xdotool type --delay 30 ' ok 34'
    sleep 1
    import -window root "$OUT/e2e-vertical-document.png"
    file_menu s
    sleep 1
    xdotool key --clearmodifiers alt+F4
}

verify() {
    printf ' ok 34' >> "$WORK/before.txt"
    if ! cmp -s "$WORK/before.txt" "$WORK/tate.txt"; then
        echo "tate.txt does not hold its old bytes and the typed ones:"
        od -c "$WORK/tate.txt" | tail -n 3; exit 1
    fi
    if [ ! -s "$OUT/e2e-vertical-document.png" ]; then
        echo "no screenshot of the vertical document"; exit 1
    fi
    echo "e2e: opened a file, wrote vertically, typed and saved its bytes; screenshot $OUT/e2e-vertical-document.png"
}
