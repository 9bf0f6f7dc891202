# Shell functions the end-to-end scripts share: driving the real editor's
# menus and dialogs under Xvfb as a person would. Sourced; they use $WID (the
# main window), $WORK (the session's folder, holding kuvo.log) and $OUT (where
# screenshots go).

# A command of the File menu by its access key, with the main window active.
file_menu() {
    xdotool windowactivate --sync "$WID" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers alt+f
    sleep 0.5
    xdotool key "$1"
}

# File → Open, the path typed into the dialog; the caller presses Return
# when it is ready to.
type_into_open_dialog() {
    file_menu o
    sleep 2
    xdotool type --delay 20 "$1"
}

# File → Open of a path, confirmed: Return may first take the name the
# dialog's completion offers, so it is pressed until the dialog is gone.
open_file() {
    type_into_open_dialog "$1"
    for i in 1 2 3 4 5; do
        xdotool key Return
        sleep 1
        xdotool search --onlyvisible --name '^開く' >/dev/null 2>&1 || break
    done
    sleep 1
}

# Waits up to 10 s for a line of the editor's log holding the text.
wait_log() {
    for i in $(seq 1 40); do grep -q "$1" "$WORK/kuvo.log" && return 0; sleep 0.25; done
    return 1
}

# Notes why the scenario failed, for verify() to report.
fail_later() { echo "$1" | tee -a "$WORK/failures"; }

# Puts the text in at the caret through the clipboard: xdotool types kana by
# remapping a key, which a busy machine can lose.
paste_text() {
    printf '%s' "$1" | xclip -selection clipboard
    xdotool key --clearmodifiers ctrl+v
}

# File → 上書き保存 of the active document, the file given, then Alt+F4.
# Saving replaces the file by a new one, which is waited for. The file needs
# no question: one asked is a failure (screenshot $OUT/NAME-question.png,
# NAME the second argument), answered so that the editor closes.
save_and_close() {
    inode=$(stat -c %i "$1")
    file_menu s
    tries=0
    while [ "$(stat -c %i "$1")" = "$inode" ] && [ $tries -lt 50 ]; do
        sleep 0.2; tries=$((tries + 1))
    done
    xdotool key --clearmodifiers alt+F4
    tries=0
    while [ $tries -lt 50 ] && xdotool getwindowname "$WID" >/dev/null 2>&1; do
        if xdotool search --onlyvisible --name '^(ファイル保存の確認|文字コードの確認)$' >/dev/null 2>&1; then
            fail_later "the program asked a question it had no reason to ask"
            import -window root "$OUT/$2-question.png" || true
            sleep 0.5
            xdotool key --clearmodifiers Escape
            xdotool key --clearmodifiers alt+n
        fi
        sleep 0.2; tries=$((tries + 1))
    done
}

# Alt+F4 on the editor, made the active window first as a user clicks it.
# A save question is answered No; with a message given, that it came at all
# is noted as a failure.
close_answering_no() {
    xdotool windowactivate --sync "$WID" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers alt+F4
    tries=0
    while [ $tries -lt 50 ] && xdotool getwindowname "$WID" >/dev/null 2>&1; do
        if xdotool search --onlyvisible --name '^ファイル保存の確認$' >/dev/null 2>&1; then
            [ -z "${1:-}" ] || fail_later "$1"
            sleep 0.5
            xdotool key --clearmodifiers alt+n
        fi
        sleep 0.2; tries=$((tries + 1))
    done
}
