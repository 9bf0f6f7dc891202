# Scenario for run_session.sh: a UTF-8 file with LF line ends (kanji, kana,
# half-width katakana, a four-byte character) opened through File → Open,
# a line typed at its end, File → 上書き保存 and Alt+F4. The file must then
# hold exactly its old bytes followed by the typed ones in UTF-8, still with
# LF line ends: no question asked, nothing written as Shift-JIS. The
# screenshot shows the hint bar naming the encoding.

TYPED='typed あ'

drive() {
    printf '日本語のテキスト\nｶﾀｶﾅ と 𠮷\n' > "$WORK/utf8.txt"
    cp "$WORK/utf8.txt" "$WORK/before.txt"
    sleep 1
    open_file "$WORK/utf8.txt"
    xdotool key --clearmodifiers ctrl+End
    # Typed as keys where it can be, the kana pasted.
    xdotool type --delay 30 "${TYPED% *} "
    paste_text "${TYPED##* }"
    sleep 0.5
    import -window root "$OUT/e2e-utf8-file.png" || true
    save_and_close "$WORK/utf8.txt" e2e-utf8-file
}

verify() {
    if [ -s "$WORK/failures" ]; then
        cat "$WORK/failures"; exit 1
    fi
    printf '%s' "$TYPED" >> "$WORK/before.txt"
    if ! cmp "$WORK/before.txt" "$WORK/utf8.txt"; then
        echo "utf8.txt is not its old bytes followed by the typed ones in UTF-8:"
        od -c "$WORK/utf8.txt" | head -n 20
        exit 1
    fi
    echo "e2e: opened a UTF-8 file with LF line ends, typed at its end and saved it back as UTF-8 with LF;" \
         "screenshot $OUT/e2e-utf8-file.png"
}
