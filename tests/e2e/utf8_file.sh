# Scenario for run_session.sh: a UTF-8 file with LF line ends (kanji, kana,
# half-width katakana, a four-byte character) opened through File → Open,
# a line typed at its end, File → 上書き保存 and Alt+F4. The file must then
# hold exactly its old bytes followed by the typed ones in UTF-8, still with
# LF line ends: no question asked, nothing written as Shift-JIS. The
# screenshot shows the hint bar naming the encoding.

TYPED='typed あ'

fail_later() { echo "$1" | tee -a "$WORK/failures"; }

drive() {
    printf '日本語のテキスト\nｶﾀｶﾅ と 𠮷\n' > "$WORK/utf8.txt"
    cp "$WORK/utf8.txt" "$WORK/before.txt"
    inode=$(stat -c %i "$WORK/utf8.txt")
    sleep 1
    open_file "$WORK/utf8.txt"
    xdotool key --clearmodifiers ctrl+End
    # Typed as keys where it can be; the kana comes through the clipboard,
    # since xdotool types it by remapping a key, which a busy machine can
    # lose.
    xdotool type --delay 30 "${TYPED% *} "
    printf '%s' "${TYPED##* }" | xclip -selection clipboard
    xdotool key --clearmodifiers ctrl+v
    sleep 0.5
    import -window root "$OUT/e2e-utf8-file.png" || true
    file_menu s
    # Saving replaces the file by a new one.
    tries=0
    while [ "$(stat -c %i "$WORK/utf8.txt")" = "$inode" ] && [ $tries -lt 50 ]; do
        sleep 0.2; tries=$((tries + 1))
    done
    xdotool key --clearmodifiers alt+F4
    tries=0
    while [ $tries -lt 50 ] && xdotool getwindowname "$WID" >/dev/null 2>&1; do
        if xdotool search --onlyvisible --name '^(ファイル保存の確認|文字コードの確認)$' >/dev/null 2>&1; then
            fail_later "the program asked a question it had no reason to ask"
            import -window root "$OUT/e2e-utf8-file-question.png" || true
            sleep 0.5
            xdotool key --clearmodifiers Escape
            xdotool key --clearmodifiers alt+n
        fi
        sleep 0.2; tries=$((tries + 1))
    done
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
