# Scenario for run_session.sh: a Shift-JIS file with LF line ends, as it
# comes from a Unix system, opened through File → Open, a line break and a
# line typed at its end, File → 上書き保存 and Alt+F4. The file must then
# hold exactly its old bytes followed by the typed ones in Shift-JIS, the
# line break as LF: no line of it turned to CR LF, no question asked.

drive() {
    printf '日本語のテキスト\nｶﾀｶﾅ と 表示\n\n最後の行\n' | iconv -f UTF-8 -t CP932 > "$WORK/sjis.txt"
    cp "$WORK/sjis.txt" "$WORK/before.txt"
    sleep 1
    open_file "$WORK/sjis.txt"
    xdotool key --clearmodifiers ctrl+End
    xdotool type --delay 30 "typed"
    xdotool key --clearmodifiers Return
    paste_text "あ"
    sleep 0.5
    import -window root "$OUT/e2e-sjis-lf-file.png" || true
    save_and_close "$WORK/sjis.txt" e2e-sjis-lf-file
}

verify() {
    if [ -s "$WORK/failures" ]; then
        cat "$WORK/failures"; exit 1
    fi
    printf 'typed\nあ' | iconv -f UTF-8 -t CP932 >> "$WORK/before.txt"
    if ! cmp "$WORK/before.txt" "$WORK/sjis.txt"; then
        echo "sjis.txt is not its old bytes followed by the typed ones in Shift-JIS with LF:"
        od -A d -t x1 "$WORK/sjis.txt" | head -n 20
        exit 1
    fi
    echo "e2e: opened a Shift-JIS file with LF line ends, typed at its end and saved it back with LF;" \
         "screenshot $OUT/e2e-sjis-lf-file.png"
}
