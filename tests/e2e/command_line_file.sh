# Scenario for run_session.sh: `kuvo ../docs/c.txt` started from another
# folder, as a terminal or a file manager starts it; a word typed and Ctrl+S.
# The file must then hold the edit: saved in place, with no dialog and no
# question, and no other file made, neither beside it nor in the folder the
# editor started in.

start_editor() {
    mkdir -p "$WORK/docs" "$WORK/elsewhere"
    printf 'text c\r\n' > "$WORK/docs/c.txt"
    (cd "$WORK/elsewhere" && exec "$WORK/kuvo" ../docs/c.txt) >"$WORK/kuvo.log" 2>&1 &
}

drive() {
    inode=$(stat -c %i "$WORK/docs/c.txt")
    sleep 2
    xdotool windowactivate --sync "$WID" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers ctrl+Home
    xdotool type --delay 30 'edited '
    sleep 0.5
    xdotool key --clearmodifiers ctrl+s
    # Saving replaces the file by a new one.
    tries=0
    while [ "$(stat -c %i "$WORK/docs/c.txt")" = "$inode" ] && [ $tries -lt 25 ]; do
        if xdotool search --onlyvisible --name '^(名前を付けて保存|ファイル保存の確認)$' >/dev/null 2>&1; then
            fail_later "Ctrl+S asked where it should have saved"
            import -window root "$OUT/e2e-command-line-file-question.png" || true
            xdotool key --clearmodifiers Escape
            break
        fi
        sleep 0.2; tries=$((tries + 1))
    done
    sleep 0.5
    # Unsaved after a failure: the close question is answered no.
    close_answering_no
}

verify() {
    if [ -s "$WORK/failures" ]; then
        cat "$WORK/failures"; exit 1
    fi
    if [ "$(cat "$WORK/docs/c.txt")" != "$(printf 'edited text c\r\n')" ]; then
        echo "docs/c.txt does not hold the edit:"; od -c "$WORK/docs/c.txt" | head -n 5; exit 1
    fi
    [ "$(ls -A "$WORK/docs")" = "c.txt" ] || { echo "other files beside c.txt: $(ls -A "$WORK/docs")"; exit 1; }
    [ -z "$(ls -A "$WORK/elsewhere")" ] || { echo "files where the editor started: $(ls -A "$WORK/elsewhere")"; exit 1; }
    echo "e2e: a file given on the command line from another folder was saved in place by Ctrl+S, unasked"
}
