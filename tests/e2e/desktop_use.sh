#!/bin/sh
# The editor as a desktop starts it, run as an ordinary user (nobody) from a
# folder the user may not write, as after an installation: --help and
# --version answer without a display; files given on the command line open;
# a second start hands its file to the running editor and ends, and a file
# open already comes forward rather than opening twice; Ctrl+S saves them in
# place, unasked; the settings go to ~/.config/kuvo and the files used to the
# desktop's list of recent files. Needs root to become nobody;
# skipped (77) otherwise.
# Usage: desktop_use.sh KUVO
set -eu

if [ "${E2E_INSIDE:-}" = 1 ]; then
    WORK="$1"
    . "$(dirname "$0")/session_lib.sh"
    as_user() {
        setpriv --reuid=nobody --regid=nogroup --clear-groups \
            env -u XDG_DATA_HOME HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/run" XDG_STATE_HOME="$WORK/home/state" "$@"
    }
    # Ctrl+S saves in place: no dialog, no question; the file holds the
    # expected text.
    save_in_place() {
        xdotool key --clearmodifiers ctrl+s
        for i in $(seq 1 50); do
            [ "$(cat "$WORK/docs/$1")" = "$(printf '%s\r\n' "$2")" ] && return 0
            if xdotool search --onlyvisible --name '^(名前を付けて保存|ファイル保存の確認)$' >/dev/null 2>&1; then
                stop "Ctrl+S asked instead of saving $1 in place"
            fi
            sleep 0.2
        done
        stop "$1 was not saved: $(od -c "$WORK/docs/$1" | head -n 3)"
    }
    # A file handed over while it is open: no second copy, no question.
    hand_over_open() {
        as_user "$WORK/app/kuvo" "$1" >>"$WORK/second.log" 2>&1 || stop "the start with $1 failed"
        sleep 2
        if xdotool search --onlyvisible --name '^このファイルは既に開かれています$' >/dev/null 2>&1; then
            stop "$1, open already, was refused rather than brought forward"
        fi
    }
    stop() { echo "desktop use: $1"; import -window root /tmp/desktop-use-stuck.png 2>/dev/null || true
             kill -9 $APP 2>/dev/null || true; kill $WM 2>/dev/null || true; cat "$WORK/kuvo.log"; exit 1; }
    openbox >/dev/null 2>&1 &
    WM=$!
    cd "$WORK/docs"
    as_user "$WORK/app/kuvo" a.txt b.txt >"$WORK/kuvo.log" 2>&1 &
    APP=$!
    WID=$(timeout 60 xdotool search --sync --onlyvisible --name '^KUVO TEXT EDITOR' | head -n 1)
    sleep 2
    # b.txt came last and is active.
    xdotool key --clearmodifiers ctrl+Home
    xdotool type --delay 30 1
    save_in_place b.txt '1text b'
    # a.txt, open already, handed over: its window comes forward; what is
    # typed there stays unsaved for now.
    hand_over_open "$WORK/docs/a.txt"
    xdotool key --clearmodifiers ctrl+Home
    xdotool type --delay 30 3
    # A second start hands c.txt over and ends at once.
    as_user "$WORK/app/kuvo" c.txt >>"$WORK/second.log" 2>&1 || stop "the second start failed"
    sleep 2
    [ "$(xdotool search --onlyvisible --name '^KUVO TEXT EDITOR' | wc -l)" = 1 ] || stop "a second window opened"
    xdotool key --clearmodifiers ctrl+Home
    xdotool type --delay 30 2
    save_in_place c.txt '2text c'
    # a.txt again: the same window, with the 3 typed before.
    hand_over_open a.txt
    xdotool key --clearmodifiers ctrl+Home
    xdotool type --delay 30 4
    save_in_place a.txt '43text a'
    xdotool windowactivate --sync "$WID" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers alt+F4
    timeout 30 sh -c "while kill -0 $APP 2>/dev/null; do sleep 0.2; done" || stop "the editor did not close"
    wait $APP || stop "the editor did not exit cleanly"
    kill $WM 2>/dev/null || true
    exit 0
fi

KUVO="$1"
if [ "$(id -u)" != 0 ] || ! id nobody >/dev/null 2>&1 || ! command -v setpriv >/dev/null; then
    echo "skipped: needs root to run the editor as nobody"; exit 77
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
chmod 0755 "$WORK"
mkdir -p "$WORK/app" "$WORK/home" "$WORK/docs" "$WORK/run"
cp "$KUVO" "$WORK/app/kuvo"          # root's folder: the user may not write it
chown nobody:nogroup "$WORK/home" "$WORK/docs" "$WORK/run"
chmod 0700 "$WORK/run"
for f in a b c; do printf '%s\r\n' "text $f" > "$WORK/docs/$f.txt"; done
chown nobody:nogroup "$WORK/docs/"*.txt

fail() { echo "desktop use: $1"; cat "$WORK/kuvo.log" "$WORK/second.log" 2>/dev/null; exit 1; }
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$WORK/app/kuvo" --help) || fail "--help did not exit 0"
echo "$out" | grep -q '^Usage: kuvo \[OPTION\]... \[FILE\]...' || fail "--help printed: $out"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$WORK/app/kuvo" --version) || fail "--version did not exit 0"
echo "$out" | grep -q '^KUVO TEXT EDITOR [0-9]' || fail "--version printed: $out"
if env -u DISPLAY "$WORK/app/kuvo" --frobnicate 2>/dev/null; then fail "an unknown option was accepted"; fi

# Two sessions started at once would both take the first free display
# (xvfb-run -a), the second server failing: each starts looking elsewhere.
E2E_INSIDE=1 xvfb-run -a -n $((100 + $$ % 5000)) -s "-screen 0 1280x800x24 -ac" sh "$0" "$WORK"

[ "$(cat "$WORK/docs/a.txt")" = "$(printf '43text a\r\n')" ] || fail "a.txt did not come forward with its edit"
[ "$(cat "$WORK/docs/b.txt")" = "$(printf '1text b\r\n')" ] || fail "b.txt (from the command line) was not saved with Ctrl+S"
[ "$(cat "$WORK/docs/c.txt")" = "$(printf '2text c\r\n')" ] || fail "c.txt (handed over) was not saved"
[ "$(ls -A "$WORK/docs")" = "$(printf 'a.txt\nb.txt\nc.txt')" ] || fail "other files appeared: $(ls -A "$WORK/docs")"
grep -q 'href="file://'"$WORK"'/docs/c.txt"' "$WORK/home/.local/share/recently-used.xbel" ||
    fail "c.txt is not in the desktop's list of recent files"
grep -q '^\[WINDOW STATE\]' "$WORK/home/.config/kuvo/SET.INI" || fail "the settings were not kept in ~/.config/kuvo"
[ ! -e "$WORK/app/SET.INI" ] || fail "a SET.INI appeared beside the program"
if grep -q 'に書き込めません' "$WORK/kuvo.log"; then fail "a write was refused"; fi
[ -z "$(ls -A "$WORK/run" | grep kuvo)" ] || fail "the socket was left behind: $(ls -A "$WORK/run")"
echo "e2e: --help and --version without a display; files from the command line and from a second start open, an open one comes forward; Ctrl+S saves them in place; settings in ~/.config/kuvo"
