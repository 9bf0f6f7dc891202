#!/bin/sh
# The real editor under Xvfb, in two acts:
# 1. A new document is typed into and the program is killed (kill -9) a few
#    seconds later. Started again, it offers the document back; Yes, then
#    File → Save and a name: the file holds exactly what was typed.
# 2. The document is changed again and the program is asked to end
#    (kill -TERM): it asks the save question like closing does; No ends it,
#    the file stays as saved and no recovery copy is left. While the
#    question shows, a copy with the last typing is already kept.
# 3. A copy naming a file of the user's is planted in a recovery folder
#    someone else controls: owned by nobody and open to all (as root; open
#    to all otherwise), then a link to such a folder. Started, the editor
#    says why it does not use it (a warning titled 文書の復元, answered OK)
#    and offers nothing; the file, the copy and the folder stay as they were.
# 4. A new document is typed into on a display of its own that is then
#    killed: the copy holds what was typed just before.
# Usage: recovery.sh KUVO OUT
set -eu

if [ "${E2E_INSIDE:-}" = 1 ]; then
    WORK="$1"; OUT="$2"
    . "$(dirname "$0")/session_lib.sh"
    export XDG_STATE_HOME="$WORK/state"
    export XDG_DATA_HOME="$WORK/data" # the desktop's list of recent files
    COPIES="$XDG_STATE_HOME/kuvo-text-editor/recovery"
    openbox >/dev/null 2>&1 &
    WM=$!
    start_editor() {
        "$WORK/kuvo" >>"$WORK/kuvo.log" 2>&1 &
        APP=$!
        WID=$(timeout 60 xdotool search --sync --onlyvisible --name '^KUVO TEXT EDITOR$' | head -n 1)
    }
    fail() {
        echo "$1"; import -window root "$OUT/e2e-recovery-failed.png" || true
        kill -9 $APP 2>/dev/null || true; kill $WM 2>/dev/null || true; cat "$WORK/kuvo.log"; exit 1
    }

    start_editor
    sleep 1
    file_menu n
    sleep 1
    xdotool type --delay 30 'typed, never saved'
    # The copy is written a few seconds after the typing stops.
    for i in $(seq 1 40); do ls "$COPIES"/*.recovery >/dev/null 2>&1 && break; sleep 0.25; done
    ls "$COPIES"/*.recovery >/dev/null 2>&1 || fail "no recovery copy was written"
    kill -9 $APP
    wait $APP 2>/dev/null || true

    start_editor
    timeout 20 xdotool search --sync --onlyvisible --name '^文書の復元$' >/dev/null || fail "no offer to restore"
    sleep 0.5
    xdotool key --clearmodifiers alt+y
    sleep 1
    import -window root "$OUT/e2e-restored.png" || true
    file_menu s # never saved: Save asks for a name
    sleep 2
    xdotool type --delay 20 "$WORK/restored"
    xdotool key Return
    for i in $(seq 1 40); do [ -f "$WORK/restored.txt" ] && break; sleep 0.25; done

    xdotool type --delay 30 ' and more'
    sleep 0.5
    kill -TERM $APP
    timeout 20 xdotool search --sync --onlyvisible --name '^ファイル保存の確認$' >/dev/null ||
        fail "kill -TERM did not ask about the unsaved document"
    # Kept before the question, with the typing of the last moment.
    grep -q ' and more' "$COPIES"/*.recovery 2>/dev/null ||
        fail "no recovery copy with the last typing while the question shows"
    sleep 0.5
    xdotool key --clearmodifiers alt+n
    timeout 30 sh -c "while kill -0 $APP 2>/dev/null; do sleep 0.2; done" || fail "the editor did not end after No"
    wait $APP || fail "the editor did not exit cleanly"

    printf 'the user owns this\r\n' > "$WORK/own.txt"
    FOREIGN="$WORK/foreign"
    mkdir "$FOREIGN"
    PLANTED="$FOREIGN/00000000-0000-0000-0000-000000000000_1_1.1.recovery"
    printf 'KUVO RECOVERY 1\nfile=%s\nname=own.txt\n\nplanted text' "$WORK/own.txt" > "$PLANTED"
    chmod 0600 "$PLANTED"
    chmod 0777 "$FOREIGN"
    if [ "$(id -u)" = 0 ] && id nobody >/dev/null 2>&1 && chown -R nobody "$FOREIGN"; then
        touch "$WORK/as-root"
    fi
    ls -ln "$FOREIGN" > "$WORK/foreign.before"
    stat -c %u:%a "$FOREIGN" >> "$WORK/foreign.before"
    [ -z "$(ls -A "$COPIES")" ] || fail "recovery copies left after the document was given up: $(ls "$COPIES")"
    rmdir "$COPIES"
    for how in folder link; do
        if [ $how = folder ]; then
            mv "$FOREIGN" "$COPIES"
        else
            mv "$COPIES" "$FOREIGN"
            ln -s "$FOREIGN" "$COPIES"
        fi
        start_editor
        timeout 20 xdotool search --sync --onlyvisible --name '^文書の復元$' >/dev/null ||
            fail "($how) the editor did not say why it does not use the foreign folder"
        sleep 0.5
        import -window root "$OUT/e2e-recovery-foreign-$how.png" || true
        xdotool key Return # OK: it is a warning, not the offer
        sleep 2
        if xdotool search --onlyvisible --name '^文書の復元$' >/dev/null 2>&1; then
            import -window root "$OUT/e2e-recovery-foreign-offered.png" || true
            fail "($how) the planted copy was offered"
        fi
        # Nothing was restored: closing asks nothing.
        xdotool windowactivate --sync "$WID" >/dev/null 2>&1 || true
        xdotool key --clearmodifiers alt+F4
        timeout 30 sh -c "while kill -0 $APP 2>/dev/null; do sleep 0.2; done" ||
            fail "($how) the editor did not end (a question after a restored document?)"
        wait $APP || fail "($how) the editor did not exit cleanly"
    done
    rm "$COPIES"
    mv "$FOREIGN" "$COPIES"
    kill $WM 2>/dev/null || true

    # 4. On a display of its own that then goes away: what was typed just
    # before is in a copy all the same.
    export XDG_STATE_HOME="$WORK/state3"
    Xvfb -displayfd 3 -screen 0 1280x800x24 3>"$WORK/display" 2>/dev/null &
    X=$!
    for i in $(seq 1 40); do [ -s "$WORK/display" ] && break; sleep 0.25; done
    export DISPLAY=":$(cat "$WORK/display")"
    openbox >/dev/null 2>&1 &
    start_editor
    sleep 1
    file_menu n
    sleep 1
    xdotool type --delay 30 'typed as the display went'
    import -window root "$OUT/e2e-recovery-display.png" || true
    kill -9 $X
    timeout 30 sh -c "while kill -0 $APP 2>/dev/null; do sleep 0.2; done" || { kill -9 $APP; echo "the editor outlived its display"; exit 1; }
    wait $APP 2>/dev/null || true
    exit 0
fi

KUVO="$1"; OUT="$2"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cp "$KUVO" "$WORK/kuvo"
printf '[WINDOW STATE]\r\nLEFT=10\r\nTOP=10\r\nWIDTH=1000\r\nHEIGHT=700\r\n' > "$WORK/SET.INI"
# Two sessions started at once would both take the first free display
# (xvfb-run -a), the second server failing: each starts looking elsewhere.
E2E_INSIDE=1 xvfb-run -a -n $((100 + $$ % 5000)) -s "-screen 0 1280x800x24" sh "$0" "$WORK" "$OUT"
if [ "$(cat "$WORK/restored.txt" 2>/dev/null)" != "typed, never saved" ]; then
    echo "restored.txt does not hold what was typed before the kill:"; ls -la "$WORK"; cat "$WORK/restored.txt" || true; exit 1
fi
# (After act 3 the folder holds the planted copy alone, as it was planted.)
COPIES="$WORK/state/kuvo-text-editor/recovery"
after=$(ls -ln "$COPIES"; stat -c %u:%a "$COPIES")
if [ "$after" != "$(cat "$WORK/foreign.before")" ]; then
    echo "the foreign recovery folder changed (recovery copies left after the document was given up, or written there):"
    echo "$after"; echo "was:"; cat "$WORK/foreign.before"; exit 1
fi
if [ "$(cat "$WORK/own.txt")" != "$(printf 'the user owns this\r\n')" ]; then
    echo "own.txt was written from a planted copy: $(cat "$WORK/own.txt")"; exit 1
fi
if ! grep -q 'typed as the display went' "$WORK/state3/kuvo-text-editor/recovery/"*.recovery 2>/dev/null; then
    echo "no recovery copy of what was typed as the display went away:"; ls -la "$WORK/state3/kuvo-text-editor/recovery" || true
    tail -n 20 "$WORK/kuvo.log"; exit 1
fi
echo "e2e: typed, killed -9, restored and saved the text; kill -TERM kept a copy, asked the save question and No ended the run;" \
    "a copy planted in a foreign recovery folder$( [ -e "$WORK/as-root" ] && echo " (nobody's)") and through a link was not offered;" \
    "a display gone left a copy of the last typing"
