# Shell functions the end-to-end scripts share: driving the real editor's
# menus and dialogs under Xvfb as a person would. Sourced; they use $WID (the
# main window) and $WORK (the session's folder, holding kuvo.log).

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
