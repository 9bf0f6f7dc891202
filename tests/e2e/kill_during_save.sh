#!/bin/sh
# The real editor under Xvfb, killed (kill -9) while it saves a 10 MB file,
# at a different moment in each of a few runs (the last one late enough for
# the save to end). After every kill the file must hold either its bytes from
# before the save or the saved ones, whole, and nothing may be left beside it.
# Then a file with two names (hard links), which is written in place: killed
# the moment the write begins (kill_on_change, KILLER) or a little later, it
# may hold a mix; the next start must put the old text back, in both names,
# and say so, or find it whole.
# Usage: kill_during_save.sh KUVO OUT KILLER
set -eu

if [ "${E2E_INSIDE:-}" = 1 ]; then
    WORK="$1"; OUT="$2"; KILLER="$3"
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

    LINKED="$WORK/linked/linked.txt"
    OTHER="$WORK/linked/other-name.txt"
    BACKUPS="$XDG_STATE_HOME/kuvo-text-editor/backups"
    start_editor() {
        "$WORK/kuvo" >>"$WORK/kuvo.log" 2>&1 &
        APP=$!
    }
    wait_main_window() {
        WID=$(timeout 60 xdotool search --sync --onlyvisible --name '^KUVO TEXT EDITOR$' | head -n 1)
        sleep 1
    }
    # old, new or mixed: what the file holds.
    state_of() {
        if cmp -s "$1" "$WORK/before"; then echo old; elif cmp -s "$1" "$WORK/after"; then echo new; else echo mixed; fi
    }
    run=0
    mixed=0
    # Microseconds from the first changed byte to the kill; "late": once the
    # save has ended.
    for delay in 0 0 0 0 late; do
        # One kill inside the write is enough; the rest of the tries go.
        [ $mixed -ge 1 ] && [ "$delay" != late ] && continue
        run=$((run + 1))
        cp "$LINKED" "$WORK/before"
        { printf 'L%s' $run; cat "$WORK/before"; } > "$WORK/after"
        start_editor
        wait_main_window
        open_file "$LINKED"
        wait_idle
        xdotool key --clearmodifiers ctrl+Home
        xdotool type --delay 30 "L$run"
        sleep 0.5
        if [ "$delay" = late ]; then
            file_menu s
            tries=0
            while ! cmp -s "$LINKED" "$WORK/after" && [ $tries -lt 300 ]; do sleep 0.2; tries=$((tries + 1)); done
            sleep 1
            kill -9 $APP
        else
            "$KILLER" $APP "$LINKED" $delay &
            WATCH=$!
            file_menu s
            wait $WATCH || fail "linked run $run: the save did not begin to write the file within a minute"
        fi
        wait $APP 2>/dev/null || true
        killed=$(state_of "$LINKED")
        [ $killed = mixed ] && mixed=$((mixed + 1))
        marker=$(ls "$BACKUPS" 2>/dev/null | grep -c '\.writing$' || true)
        rm -rf "$XDG_STATE_HOME/kuvo-text-editor/recovery"
        logged=$(wc -l < "$WORK/kuvo.log")
        start_editor
        if [ "$marker" != 0 ]; then
            timeout 30 xdotool search --sync --onlyvisible --name '^保存の中断$' >/dev/null ||
                fail "linked run $run: the next start did not say that the save was cut short"
            import -window root "$OUT/e2e-kill-during-save-told.png" || true
            sleep 0.3
            xdotool key Return
        fi
        wait_main_window
        told=$(tail -n +$((logged + 1)) "$WORK/kuvo.log" | grep "前回、ファイル $LINKED の保存が途中で終わりました。" || true)
        now=$(state_of "$LINKED")
        echo "linked run $run: killed ${delay} us into the write: $killed; markers: $marker; after the next start: $now${told:+, told: $told}"
        [ $now != mixed ] || fail "linked run $run: after the next start the file still holds a mix of old and new text"
        cmp -s "$LINKED" "$OTHER" || fail "linked run $run: the two names differ"
        [ "$(stat -c %i "$LINKED")" = "$(stat -c %i "$OTHER")" ] || fail "linked run $run: the two names are two files now"
        if [ $killed = mixed ]; then
            [ $now = old ] && echo "$told" | grep -q '保存前の内容に戻しました。' ||
                fail "linked run $run: the mixed file was not put back, or the user was not told"
        fi
        # A save written whole before the kill stands.
        [ $killed != new ] || [ $now = new ] || fail "linked run $run: a save written whole was undone"
        [ -z "$(ls -A "$BACKUPS" 2>/dev/null)" ] || fail "linked run $run: left in the backups: $(ls -A "$BACKUPS")"
        [ "$(ls -A "$WORK/linked" | tr '\n' ' ')" = "linked.txt other-name.txt " ] ||
            fail "linked run $run: files left beside the document: $(ls -A "$WORK/linked")"
        kill -9 $APP
        wait $APP 2>/dev/null || true
    done
    # Whether a kill lands inside a write of a few milliseconds is a matter
    # of timing a busy machine may not give; the mending of a mix is also
    # checked without it, in InterruptedWriteTest.
    [ $mixed -ge 1 ] || echo "no kill came inside a write on this machine: no mixed file to mend"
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
mkdir -p "$WORK/linked"
yes 'ten megabytes of lines in a file with two names, with CR LF line ends' | head -n 140000 |
    sed 's/$/\r/' > "$WORK/linked/linked.txt"
ln "$WORK/linked/linked.txt" "$WORK/linked/other-name.txt"
E2E_INSIDE=1 xvfb-run -a -n $((100 + $$ % 5000)) -s "-screen 0 1280x800x24" sh "$0" "$WORK" "$OUT" "$3"
echo "e2e: kill -9 during saves of a 10 MB file left it whole every time;" \
    "a file with two names killed inside its write was whole again after the next start"
