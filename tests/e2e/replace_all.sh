# Scenario for run_session.sh: a Shift-JIS file opened through File → Open,
# Ctrl+H, the search text and (after Tab) the replacement put in as a person
# does, すべて置換 by its key, the dialog closed with Escape, Ctrl+S and
# Alt+F4. The file must then hold exactly the replaced text in Shift-JIS with
# its CR LF line ends, and nothing must have been asked.

drive() {
    printf '猫は猫である。\r\n名前はまだ無い猫。\r\ncat\r\n' | iconv -f UTF-8 -t CP932 > "$WORK/replace.txt"
    sleep 1
    open_file "$WORK/replace.txt"
    xdotool key --clearmodifiers ctrl+h
    if ! timeout 10 xdotool search --sync --onlyvisible --name '^置換$' >/dev/null 2>&1; then
        fail_later "Ctrl+H showed no replace dialog"
    fi
    sleep 0.5
    # The search text has the focus; Tab goes on to the replacement.
    paste_text '猫'
    xdotool key --clearmodifiers Tab
    paste_text '犬'
    sleep 0.3
    xdotool key --clearmodifiers alt+a
    sleep 1
    import -window root "$OUT/e2e-replace-all.png" || true
    xdotool key --clearmodifiers Escape
    sleep 0.5
    xdotool windowactivate --sync "$WID" >/dev/null 2>&1 || true
    inode=$(stat -c %i "$WORK/replace.txt")
    xdotool key --clearmodifiers ctrl+s
    tries=0
    while [ "$(stat -c %i "$WORK/replace.txt")" = "$inode" ] && [ $tries -lt 50 ]; do
        sleep 0.2; tries=$((tries + 1))
    done
    [ "$(stat -c %i "$WORK/replace.txt")" != "$inode" ] || fail_later "Ctrl+S did not write the file"
    close_answering_no "closing asked to save: the replaced text was not saved"
}

verify() {
    if [ -s "$WORK/failures" ]; then
        cat "$WORK/failures"; echo "screenshot: $OUT/e2e-replace-all.png"; exit 1
    fi
    printf '犬は犬である。\r\n名前はまだ無い犬。\r\ncat\r\n' | iconv -f UTF-8 -t CP932 > "$WORK/expected.txt"
    if ! cmp "$WORK/expected.txt" "$WORK/replace.txt"; then
        echo "replace.txt is not the replaced text in Shift-JIS:"
        od -c "$WORK/replace.txt" | head -n 20
        exit 1
    fi
    echo "e2e: Ctrl+H, 猫 → 犬, すべて置換, Ctrl+S: the file holds the replaced text in Shift-JIS with CR LF;" \
         "screenshot $OUT/e2e-replace-all.png"
}
