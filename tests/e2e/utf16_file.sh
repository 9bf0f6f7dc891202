# Scenario for run_session.sh: a UTF-16LE file without a byte order mark,
# with CR LF line ends (kanji, kana, half-width katakana, a surrogate pair),
# opened through File → Open, a line break and a line typed at its end,
# File → 上書き保存 and Alt+F4. The file must then hold exactly its old bytes
# followed by the typed ones in UTF-16LE, the line break as CR LF, and still
# no byte order mark: no question asked, no byte read as Shift-JIS, no 0A
# byte made 0D 0A. The screenshot shows the hint bar naming the encoding.

drive() {
    printf '日本語のテキスト\r\nｶﾀｶﾅ と 𠮷\r\n' | iconv -f UTF-8 -t UTF-16LE > "$WORK/utf16.txt"
    cp "$WORK/utf16.txt" "$WORK/before.txt"
    sleep 1
    open_file "$WORK/utf16.txt"
    xdotool key --clearmodifiers ctrl+End
    xdotool type --delay 30 "typed"
    xdotool key --clearmodifiers Return
    paste_text "あ"
    sleep 0.5
    import -window root "$OUT/e2e-utf16-file.png" || true
    save_and_close "$WORK/utf16.txt" e2e-utf16-file
}

verify() {
    if [ -s "$WORK/failures" ]; then
        cat "$WORK/failures"; exit 1
    fi
    printf 'typed\r\nあ' | iconv -f UTF-8 -t UTF-16LE >> "$WORK/before.txt"
    if ! cmp "$WORK/before.txt" "$WORK/utf16.txt"; then
        echo "utf16.txt is not its old bytes followed by the typed ones in UTF-16LE without a byte order mark:"
        od -A d -t x1 "$WORK/utf16.txt" | head -n 20
        exit 1
    fi
    echo "e2e: opened a UTF-16LE file without a byte order mark, typed at its end and saved it back" \
         "byte for byte; screenshot $OUT/e2e-utf16-file.png"
}
