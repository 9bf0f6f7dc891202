#!/bin/sh
# Drives the real editor under Xvfb as a person would: File → New by its
# access keys, types a line, closes the window with Alt+F4, answers the save
# question with Yes, names the file in the save dialog, and checks the file
# holds the typed text in Shift-JIS with the program ending cleanly.
set -eu
KUVO="$1"
OUT="$2"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cp "$KUVO" "$WORK/kuvo"
printf '[WINDOW STATE]\r\nLEFT=10\r\nTOP=10\r\nWIDTH=1000\r\nHEIGHT=700\r\n' > "$WORK/SET.INI"

cat > "$WORK/session.sh" <<'INNER'
#!/bin/sh
set -eu
WORK="$1"; OUT="$2"
openbox >/dev/null 2>&1 &
WM=$!
"$WORK/kuvo" >"$WORK/kuvo.log" 2>&1 &
APP=$!
WID=$(timeout 60 xdotool search --sync --onlyvisible --name '^KUVO TEXT EDITOR$' | head -n 1)
sleep 1
xdotool windowactivate --sync "$WID" >/dev/null 2>&1 || true
xdotool key --clearmodifiers alt+f
sleep 0.5
xdotool key n
sleep 1
xdotool type --delay 30 'hello kuvo'
sleep 0.5
import -window root "$OUT/e2e-typed-document.png"
xdotool key --clearmodifiers alt+F4
# The save question: Yes.
timeout 20 xdotool search --sync --onlyvisible --name '^ファイル保存の確認$' >/dev/null
sleep 0.5
xdotool key --clearmodifiers alt+y
# The save dialog: a file name, then Enter (the text type is the first).
sleep 2
xdotool type --delay 20 "$WORK/typed"
xdotool key Return
STATUS=0
timeout 30 sh -c "while kill -0 $APP 2>/dev/null; do sleep 0.2; done" || STATUS=1
kill $WM 2>/dev/null || true
if [ $STATUS -ne 0 ]; then
    echo "the editor did not close"; import -window root "$OUT/e2e-typed-stuck.png"; kill $APP 2>/dev/null || true
    cat "$WORK/kuvo.log"; exit 1
fi
if ! wait $APP; then
    echo "the editor did not exit cleanly:"; cat "$WORK/kuvo.log"; exit 1
fi
INNER
chmod +x "$WORK/session.sh"
xvfb-run -a -s "-screen 0 1280x800x24" "$WORK/session.sh" "$WORK" "$OUT"

if [ "$(cat "$WORK/typed.txt" 2>/dev/null)" != "hello kuvo" ]; then
    echo "typed.txt does not hold the typed line:"; ls -la "$WORK"; exit 1
fi
echo "e2e: typed a new document, saved it through the save question, closed cleanly"
