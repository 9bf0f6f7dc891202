#!/bin/sh
# The real editor under Xvfb, killed (kill -9) while it saves a 10 MB file,
# at a different moment in each of a few runs (the last one late enough for
# the save to end). After every kill the file must hold either its bytes from
# before the save or the saved ones, whole, and nothing may be left beside it.
# Usage: kill_during_save.sh KUVO OUT
set -eu

if [ "${E2E_INSIDE:-}" = 1 ]; then
    WORK="$1"; OUT="$2"
    . "$(dirname "$0")/session_lib.sh"
    export XDG_STATE_HOME="$WORK/state"
    export XDG_DATA_HOME="$WORK/data" # the desktop's list of recent files
    DOC="$WORK/docs/big.txt"
    openbox >/dev/null 2>&1 &
    WM=$!
    # Returns once the editor has used no CPU for a second.
    wait_idle() {
        last=; still=0
        while [ $still -lt 5 ]; do
            sleep 0.2
            now=$(awk '{print $14 + $15}' /proc/$APP/stat)
            if [ "$now" = "$last" ]; then still=$((still + 1)); else still=0; fi
            last=$now
        done
    }
    fail() {
        echo "$1"; import -window root "$OUT/e2e-kill-during-save-failed.png" || true
        kill -9 $APP 2>/dev/null || true; kill $WM 2>/dev/null || true; ls -la "$WORK/docs"; exit 1
    }
    run=0
    saved=0
    for delay in 0.2 1 2 10; do
        run=$((run + 1))
        cp "$DOC" "$WORK/before"
        { printf 'K%s' $run; cat "$WORK/before"; } > "$WORK/after"
        "$WORK/kuvo" >>"$WORK/kuvo.log" 2>&1 &
        APP=$!
        WID=$(timeout 60 xdotool search --sync --onlyvisible --name '^KUVO TEXT EDITOR$' | head -n 1)
        sleep 1
        open_file "$DOC"
        # Once the whole file is in (the program stops using the CPU), the
        # edit at its start.
        wait_idle
        xdotool key --clearmodifiers ctrl+Home
        xdotool type --delay 30 "K$run"
        sleep 0.5
        file_menu s
        sleep $delay
        kill -9 $APP
        wait $APP 2>/dev/null || true
        if cmp -s "$DOC" "$WORK/before"; then
            echo "run $run: killed $delay s into the save: the old bytes, whole"
        elif cmp -s "$DOC" "$WORK/after"; then
            echo "run $run: killed $delay s into the save: the saved bytes, whole"
            saved=$((saved + 1))
        else
            echo "starts with: $(head -c 120 "$DOC" | od -c | head -n 4)"; cmp "$DOC" "$WORK/after" || true
            fail "run $run: after a kill $delay s into the save the file is neither the old nor the new text ($(stat -c %s "$DOC") bytes)"
        fi
        [ "$(ls -A "$WORK/docs")" = big.txt ] || fail "run $run: files left beside the document: $(ls -A "$WORK/docs")"
        rm -rf "$XDG_STATE_HOME/kuvo-text-editor/recovery"
    done
    # The last run waits long enough for the save to end: the kills did
    # come while a save was under way, not before it began.
    [ $saved -ge 1 ] || fail "no run saved the file: the kills may all have come before any save"
    kill $WM 2>/dev/null || true
    exit 0
fi

KUVO="$1"; OUT="$2"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cp "$KUVO" "$WORK/kuvo"
printf '[WINDOW STATE]\r\nLEFT=10\r\nTOP=10\r\nWIDTH=1000\r\nHEIGHT=700\r\n' > "$WORK/SET.INI"
mkdir -p "$WORK/docs"
# Whole lines only: a last line cut short would end in a lone CR, which the
# editor saves as a line break.
yes 'ten megabytes of lines, each of them the same words, with CR LF line ends' | head -n 130000 |
    sed 's/$/\r/' > "$WORK/docs/big.txt"
# Two sessions started at once would both take the first free display
# (xvfb-run -a), the second server failing: each starts looking elsewhere.
E2E_INSIDE=1 xvfb-run -a -n $((100 + $$ % 5000)) -s "-screen 0 1280x800x24" sh "$0" "$WORK" "$OUT"
echo "e2e: kill -9 during saves of a 10 MB file left it whole every time"
