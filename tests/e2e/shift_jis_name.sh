# Scenario for run_session.sh: files named in Shift-JIS ("あ.txt" is bytes
# 82 A0 2E 74 78 74), as an old system made them, which are not UTF-8.
# `kuvo ../docs/あ.txt` started from another folder; a word typed and
# Ctrl+S. Then a second `kuvo ../docs/い.txt` hands its file to the running
# editor; a word typed there and Ctrl+S. Each file must hold its edit under
# its own name, with no question asked and no other file made.

A_NAME=$(printf '\202\240.txt')
I_NAME=$(printf '\202\242.txt')

start_editor() {
    mkdir -p "$WORK/docs" "$WORK/elsewhere"
    printf 'text a\r\n' > "$WORK/docs/$A_NAME"
    printf 'text i\r\n' > "$WORK/docs/$I_NAME"
    (cd "$WORK/elsewhere" && exec "$WORK/kuvo" "../docs/$A_NAME") >"$WORK/kuvo.log" 2>&1 &
}

# Types a word at the start of the active document and saves it with
# Ctrl+S; the save replaces the file, which is waited for.
edit_and_save() {
    inode=$(stat -c %i "$1")
    xdotool key --clearmodifiers ctrl+Home
    xdotool type --delay 30 'edited '
    sleep 0.5
    xdotool key --clearmodifiers ctrl+s
    tries=0
    while [ "$(stat -c %i "$1")" = "$inode" ] && [ $tries -lt 25 ]; do
        if xdotool search --onlyvisible --name '^(名前を付けて保存|ファイル保存の確認)$' >/dev/null 2>&1; then
            fail_later "Ctrl+S asked where it should have saved $2"
            import -window root "$OUT/e2e-shift-jis-name-question.png" || true
            xdotool key --clearmodifiers Escape
            break
        fi
        sleep 0.2; tries=$((tries + 1))
    done
    [ "$(stat -c %i "$1")" != "$inode" ] || fail_later "$2 was not saved"
}

drive() {
    sleep 2
    xdotool windowactivate --sync "$WID" >/dev/null 2>&1 || true
    edit_and_save "$WORK/docs/$A_NAME" "あ.txt"
    # The second start hands its file over and ends.
    (cd "$WORK/elsewhere" && exec "$WORK/kuvo" "../docs/$I_NAME") >"$WORK/second.log" 2>&1 &
    SECOND=$!
    if ! timeout 30 sh -c "while kill -0 $SECOND 2>/dev/null; do sleep 0.2; done"; then
        fail_later "the second start did not end"; kill $SECOND 2>/dev/null || true
    elif ! wait $SECOND; then
        fail_later "the second start failed: $(cat "$WORK/second.log")"
    fi
    sleep 2
    xdotool windowactivate --sync "$WID" >/dev/null 2>&1 || true
    edit_and_save "$WORK/docs/$I_NAME" "い.txt"
    sleep 0.5
    close_answering_no "a document was left unsaved"
}

verify() {
    if [ -s "$WORK/failures" ]; then
        cat "$WORK/failures"; exit 1
    fi
    if [ "$(cat "$WORK/docs/$A_NAME")" != "$(printf 'edited text a\r\n')" ]; then
        echo "あ.txt does not hold the edit:"; od -c "$WORK/docs/$A_NAME" | head -n 5; exit 1
    fi
    if [ "$(cat "$WORK/docs/$I_NAME")" != "$(printf 'edited text i\r\n')" ]; then
        echo "い.txt does not hold the edit:"; od -c "$WORK/docs/$I_NAME" | head -n 5; exit 1
    fi
    if [ "$(ls -A "$WORK/docs" | od -An -tx1)" != "$(printf '%s\n%s\n' "$A_NAME" "$I_NAME" | od -An -tx1)" ]; then
        echo "other files beside the two:"; ls -A "$WORK/docs" | od -c; exit 1
    fi
    [ -z "$(ls -A "$WORK/elsewhere")" ] || { echo "files where the editor started: $(ls -A "$WORK/elsewhere")"; exit 1; }
    echo "e2e: files named in Shift-JIS, given on the command line and handed to the running editor, were saved under their own names by Ctrl+S"
}
