#!/bin/sh
# Runs the real editor under Xvfb with a window manager, as a person would.
# Usage: run_session.sh KUVO OUT SCENARIO. The scenario file defines drive(),
# run once the main window ($WID) is shown, which must end by closing it, and
# verify(), run afterwards; both see the program's folder $WORK and the
# output folder $OUT. It may define start_editor, which starts $WORK/kuvo
# in the background its own way (other arguments, another folder). The
# editor must exit with 0 and no sanitizer report.
set -eu

# For the scenarios: file_menu, type_into_open_dialog, open_file, wait_log.
. "$(dirname "$0")/session_lib.sh"

if [ "${E2E_INSIDE:-}" = 1 ]; then
    WORK="$1"; OUT="$2"
    # The desktop's list of recent files of the session's own.
    export XDG_DATA_HOME="$WORK/data"
    . "$3"
    openbox >/dev/null 2>&1 &
    WM=$!
    # Recovery copies and backups of its own: a session stopped half-way
    # leaves none for the next one to restore.
    export XDG_STATE_HOME="$WORK/state"
    # A scenario may start the editor its own way: start_editor starts it
    # in the background, its output in kuvo.log.
    if command -v start_editor >/dev/null 2>&1; then
        start_editor
    else
        "$WORK/kuvo" >"$WORK/kuvo.log" 2>&1 &
    fi
    APP=$!
    WID=$(timeout 60 xdotool search --sync --onlyvisible --name '^KUVO TEXT EDITOR$' | head -n 1)
    drive
    STATUS=0
    timeout 30 sh -c "while kill -0 $APP 2>/dev/null; do sleep 0.2; done" || STATUS=1
    if [ $STATUS -ne 0 ]; then
        echo "the editor did not close"; import -window root "$OUT/e2e-stuck.png" || true
        kill $APP 2>/dev/null || true; kill $WM 2>/dev/null || true; cat "$WORK/kuvo.log"; exit 1
    fi
    kill $WM 2>/dev/null || true
    if ! wait $APP; then
        echo "the editor did not exit cleanly:"; cat "$WORK/kuvo.log"; exit 1
    fi
    exit 0
fi

KUVO="$1"; OUT="$2"; SCENARIO="$3"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cp "$KUVO" "$WORK/kuvo"
printf '[WINDOW STATE]\r\nLEFT=10\r\nTOP=10\r\nWIDTH=1000\r\nHEIGHT=700\r\n' > "$WORK/SET.INI"
# Two sessions started at once would both take the first free display
# (xvfb-run -a), the second server failing: each starts looking elsewhere.
E2E_INSIDE=1 xvfb-run -a -n $((100 + $$ % 5000)) -s "-screen 0 1280x800x24" sh "$0" "$WORK" "$OUT" "$SCENARIO"
. "$SCENARIO"
verify
