# Scenario for run_session.sh: a file given on the command line, typed into,
# then changed by another program, meets the save question and the offer to
# read it again in both orders. Neither question comes over the other, and
# afterwards the file and the document agree: closing asks nothing.
#   1. Ctrl+S: the save question; another program's window takes the focus
#      and the user comes back to the question and clicks the document
#      (no offer may come), then OK: the file holds what was typed.
#   2. Focus leaves the document and comes back: the offer; Ctrl+S while it
#      is open (no save question may come), then Yes: the document holds the
#      other program's text, unchanged since.

start_editor() {
    mkdir -p "$WORK/docs"
    printf 'ours\r\n' > "$WORK/docs/shared.txt"
    "$WORK/kuvo" "$WORK/docs/shared.txt" >"$WORK/kuvo.log" 2>&1 &
}

# Fails when a window of that title is shown; answered with the key given so
# the session goes on.
refuse_window() {
    if xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; then
        fail_later "$2"
        import -window root "$OUT/e2e-two-questions-stacked.png" || true
        xdotool search --onlyvisible --name "^$1\$" windowactivate --sync >/dev/null 2>&1 || true
        xdotool key --clearmodifiers "$3"
        sleep 1
    fi
}

# The text area of the document window and the file tree, as the main
# window is placed (SET.INI: 10,10 1000x700).
click_text() { xdotool mousemove 400 400 click 1; }
click_tree() { xdotool mousemove 60 400 click 1; }

drive() {
    shared="$WORK/docs/shared.txt"
    sleep 2
    xdotool windowactivate --sync "$WID" >/dev/null 2>&1 || true
    click_text
    xdotool key --clearmodifiers ctrl+Home
    xdotool type --delay 30 'X'
    sleep 0.5

    # 1. The save question first.
    printf 'theirs\r\n' >> "$shared"
    xdotool key --clearmodifiers ctrl+s
    timeout 20 xdotool search --sync --onlyvisible --name '^ファイル保存の確認$' >/dev/null ||
        fail_later "Ctrl+S did not ask about the other program's change"
    sleep 0.5
    # Another program's window takes the focus; the user comes back to the
    # question, which activates the document window it belongs to.
    xmessage -title 'another program' 'another program' &
    OTHER=$!
    timeout 10 xdotool search --sync --onlyvisible --name '^another program$' windowactivate --sync >/dev/null 2>&1 || true
    sleep 0.5
    click_tree
    sleep 0.5
    click_text
    xdotool search --onlyvisible --name '^ファイル保存の確認$' windowactivate --sync >/dev/null 2>&1 || true
    sleep 1
    kill $OTHER 2>/dev/null || true
    refuse_window 'ファイルの変更' "the offer to read the file again came over the save question" alt+y
    import -window root "$OUT/e2e-two-questions-save.png" || true
    xdotool search --onlyvisible --name '^ファイル保存の確認$' windowactivate --sync >/dev/null 2>&1 || true
    xdotool key --clearmodifiers Return # OK: write over their change
    sleep 1
    [ "$(cat "$shared")" = "$(printf 'Xours\r\n')" ] || fail_later "after OK the file holds: $(cat "$shared")"

    # 2. The offer first.
    xdotool windowactivate --sync "$WID" >/dev/null 2>&1 || true
    click_text
    xdotool key --clearmodifiers ctrl+End
    xdotool type --delay 30 'Y'
    sleep 0.5
    printf 'theirs again\r\n' >> "$shared"
    click_tree
    sleep 0.5
    click_text
    timeout 20 xdotool search --sync --onlyvisible --name '^ファイルの変更$' >/dev/null ||
        fail_later "coming back to the document did not offer to read the changed file"
    sleep 0.5
    xdotool key --clearmodifiers ctrl+s
    sleep 1
    refuse_window 'ファイル保存の確認' "a save question came over the offer to read the file again" Escape
    import -window root "$OUT/e2e-two-questions-offer.png" || true
    xdotool search --onlyvisible --name '^ファイルの変更$' windowactivate --sync >/dev/null 2>&1 || true
    xdotool key --clearmodifiers alt+y # read it again
    sleep 1
    # The document is the file now: nothing to save, nothing to ask.
    close_answering_no "closing asked about a document that holds what the file holds"
}

verify() {
    [ "$(cat "$WORK/docs/shared.txt")" = "$(printf 'Xours\r\ntheirs again\r\n')" ] ||
        fail_later "the file does not hold the other program's last text: $(cat "$WORK/docs/shared.txt")"
    if [ -s "$WORK/failures" ]; then
        cat "$WORK/failures"; ls -la "$WORK/docs"; cat "$WORK/kuvo.log"; exit 1
    fi
    echo "e2e: the save question and the offer to read the file again, in both orders: neither came over the other"
}
