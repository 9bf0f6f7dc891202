#!/bin/sh
# The real editor under Xvfb run as an ordinary user (nobody), where the
# system's permissions apply: saves and opens the user may not make fail,
# say why, and leave the files as they were; a file the user may write in a
# folder the user may not is saved in place, and so is the user's own file
# marked read-only when the user says so (it stays read-only). Needs root to become nobody;
# skipped (77) otherwise.
# Usage: as_a_user.sh KUVO OUT
set -eu

if [ "${E2E_INSIDE:-}" = 1 ]; then
    WORK="$1"; OUT="$2"
    . "$(dirname "$0")/session_lib.sh"
    APPDIR="$WORK/app"
    openbox >/dev/null 2>&1 &
    WM=$!
    setpriv --reuid=nobody --regid=nogroup --clear-groups \
        env HOME="$WORK/home" XDG_STATE_HOME="$WORK/home/state" "$APPDIR/kuvo" >"$WORK/kuvo.log" 2>&1 &
    APP=$!
    WID=$(timeout 60 xdotool search --sync --onlyvisible --name '^KUVO TEXT EDITOR$' | head -n 1)
    sleep 1
    # Not readable: the open says so.
    open_file "$WORK/locked/secret.txt"
    wait_log 'secret.txt は開けません' || true
    xdotool key Return
    sleep 0.5
    # Readable, in a folder the user may not write, the file theirs to write:
    # saved in place.
    open_file "$WORK/locked/mine.txt"
    xdotool key --clearmodifiers ctrl+Home
    xdotool type --delay 30 X
    file_menu s
    sleep 1
    # The user's own file marked read-only, in that folder: asked first, OK
    # writes it (in place), and it stays read-only.
    open_file "$WORK/locked/mine-ro.txt"
    xdotool key --clearmodifiers ctrl+Home
    xdotool type --delay 30 X
    file_menu s
    timeout 20 xdotool search --sync --onlyvisible --name '^ファイル保存の確認$' >/dev/null
    sleep 0.3
    xdotool key Return
    sleep 1
    # Marked read-only, not the user's: no question OK could not answer, but
    # why it cannot be saved.
    open_file "$WORK/locked/theirs-ro.txt"
    xdotool key --clearmodifiers ctrl+Home
    xdotool type --delay 30 X
    file_menu s
    wait_log 'theirs-ro.txt を作成できません' || true
    sleep 0.5
    xdotool key Return
    sleep 0.5
    # Readable, not the user's to write: refused, and why.
    open_file "$WORK/locked/theirs.txt"
    xdotool key --clearmodifiers ctrl+Home
    xdotool type --delay 30 X
    file_menu s
    wait_log 'theirs.txt を作成できません' || true
    import -window root "$OUT/e2e-as-a-user.png" || true
    xdotool key Return
    sleep 0.5
    close_answering_no
    timeout 30 sh -c "while kill -0 $APP 2>/dev/null; do sleep 0.2; done" || { kill -9 $APP; cat "$WORK/kuvo.log"; exit 1; }
    kill $WM 2>/dev/null || true
    exit 0
fi

KUVO="$1"; OUT="$2"
if [ "$(id -u)" != 0 ] || ! id nobody >/dev/null 2>&1 || ! command -v setpriv >/dev/null; then
    echo "skipped: needs root to run the editor as nobody"; exit 77
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
chmod 0755 "$WORK"
mkdir -p "$WORK/app" "$WORK/home" "$WORK/locked"
cp "$KUVO" "$WORK/app/kuvo"
printf '[WINDOW STATE]\r\nLEFT=10\r\nTOP=10\r\nWIDTH=1000\r\nHEIGHT=700\r\n' > "$WORK/app/SET.INI"
chown -R nobody:nogroup "$WORK/app" "$WORK/home"
printf 'line one\r\n' > "$WORK/locked/secret.txt"; chmod 0600 "$WORK/locked/secret.txt"
printf 'line one\r\n' > "$WORK/locked/mine.txt"; chown nobody:nogroup "$WORK/locked/mine.txt"
printf 'line one\r\n' > "$WORK/locked/theirs.txt"; chmod 0644 "$WORK/locked/theirs.txt"
printf 'line one\r\n' > "$WORK/locked/mine-ro.txt"; chown nobody:nogroup "$WORK/locked/mine-ro.txt"
chmod 0444 "$WORK/locked/mine-ro.txt"
printf 'line one\r\n' > "$WORK/locked/theirs-ro.txt"; chmod 0444 "$WORK/locked/theirs-ro.txt"
chmod 0755 "$WORK/locked"
INODE=$(stat -c %i "$WORK/locked/mine.txt")
# Two sessions started at once would both take the first free display
# (xvfb-run -a), the second server failing: each starts looking elsewhere.
E2E_INSIDE=1 xvfb-run -a -n $((100 + $$ % 5000)) -s "-screen 0 1280x800x24 -ac" sh "$0" "$WORK" "$OUT"

fail() { echo "as a user: $1"; ls -la "$WORK/locked"; cat "$WORK/kuvo.log"; exit 1; }
grep -q "kuvo: ファイル $WORK/locked/secret.txt は開けません (読み取りが許可されていません)" "$WORK/kuvo.log" ||
    fail "the refused open did not say why"
[ "$(cat "$WORK/locked/mine.txt")" = "$(printf 'Xline one\r\n')" ] || fail "mine.txt was not saved"
[ "$(stat -c %i "$WORK/locked/mine.txt")" = "$INODE" ] || fail "mine.txt was replaced, not written in place"
[ "$(stat -c %U:%a "$WORK/locked/mine.txt")" = nobody:644 ] || fail "mine.txt changed owner or mode"
grep -q "kuvo: ファイル $WORK/locked/theirs.txt を作成できません (書き込みが許可されていません)" "$WORK/kuvo.log" ||
    fail "the refused save did not say why"
[ "$(cat "$WORK/locked/theirs.txt")" = "$(printf 'line one\r\n')" ] || fail "theirs.txt changed"
[ "$(cat "$WORK/locked/mine-ro.txt")" = "$(printf 'Xline one\r\n')" ] || fail "mine-ro.txt was not saved"
[ "$(stat -c %U:%a "$WORK/locked/mine-ro.txt")" = nobody:444 ] || fail "mine-ro.txt is no longer read-only"
grep -q "kuvo: ファイル $WORK/locked/theirs-ro.txt を作成できません (読み取り専用で、書き込みを許せるのはファイルの持ち主だけです)" "$WORK/kuvo.log" ||
    fail "the read-only file of another did not say why it cannot be saved"
[ "$(cat "$WORK/locked/theirs-ro.txt")" = "$(printf 'line one\r\n')" ] || fail "theirs-ro.txt changed"
[ "$(ls -A "$WORK/locked" | tr '\n' ' ')" = "mine-ro.txt mine.txt secret.txt theirs-ro.txt theirs.txt " ] || fail "files were left in the folder"
[ -z "$(ls -A "$WORK/home/state/kuvo-text-editor/backups" 2>/dev/null)" ] || fail "a backup copy was left behind"
echo "e2e: as nobody: an unreadable file and an unwritable one say why; a file in a folder it may not write is saved in place; the own read-only file too, after the question"
