# Scenario for run_session.sh: a file opened through File → Open, Ctrl+F, a
# word, then Return as a person presses it: found, not found (the message),
# the message closed, and Return once more. That last Return must reach the
# find dialog (the message comes again), never the document, where it would
# replace the selected match with a line break. Closing then asks nothing,
# and the file keeps its bytes.

# Waits up to 10 s for the not-found message; true when it showed.
not_found_shown() {
    timeout 10 xdotool search --sync --onlyvisible --name '^検索結果$' >/dev/null 2>&1
}

drive() {
    printf 'abc\r\nxyz\r\n' > "$WORK/find.txt"
    cp "$WORK/find.txt" "$WORK/before.txt"
    sleep 1
    open_file "$WORK/find.txt"
    xdotool key --clearmodifiers ctrl+f
    if ! timeout 10 xdotool search --sync --onlyvisible --name '^検索$' >/dev/null 2>&1; then
        fail_later "Ctrl+F showed no find dialog"
    fi
    sleep 0.5
    xdotool type --delay 30 'abc'
    xdotool key Return
    sleep 1
    xdotool key Return
    not_found_shown || fail_later "the second Return brought no not-found message"
    sleep 0.5
    xdotool key Return
    sleep 1
    xdotool key Return
    if not_found_shown; then
        sleep 0.5
        xdotool key Return
    else
        fail_later "the Return after the message did not reach the find dialog"
    fi
    sleep 1
    import -window root "$OUT/e2e-find-and-return.png" || true
    xdotool key --clearmodifiers Escape
    sleep 0.5
    close_answering_no "closing asked to save: the document had changed"
}

verify() {
    if [ -s "$WORK/failures" ]; then
        cat "$WORK/failures"; echo "screenshot: $OUT/e2e-find-and-return.png"; exit 1
    fi
    if ! cmp "$WORK/before.txt" "$WORK/find.txt"; then
        echo "find.txt changed:"; od -c "$WORK/find.txt" | head; exit 1
    fi
    echo "e2e: Return after the not-found message found again in the dialog; the document and file are unchanged;" \
         "screenshot $OUT/e2e-find-and-return.png"
}
