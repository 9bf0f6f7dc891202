#!/bin/sh
# Starts the real editor under Xvfb with a window manager, waits for its
# window, takes a screenshot, closes the window with Alt+F4 as a person would,
# and checks that the window state was saved in the program's folder.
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
sleep 2
import -window root "$OUT/e2e-main-window.png"
xdotool windowactivate --sync "$WID" >/dev/null 2>&1 || true
xdotool key --clearmodifiers alt+F4
STATUS=0
timeout 30 sh -c "while kill -0 $APP 2>/dev/null; do sleep 0.2; done" || STATUS=1
kill $WM 2>/dev/null || true
if [ $STATUS -ne 0 ]; then
    echo "the editor did not close"; kill $APP 2>/dev/null || true; cat "$WORK/kuvo.log"; exit 1
fi
# Its exit code: 0, and no sanitizer report on the way out.
if ! wait $APP; then
    echo "the editor did not exit cleanly:"; cat "$WORK/kuvo.log"; exit 1
fi
INNER
chmod +x "$WORK/session.sh"
xvfb-run -a -s "-screen 0 1280x800x24" "$WORK/session.sh" "$WORK" "$OUT"

if ! grep -q '^\[WINDOW STATE\]' "$WORK/SET.INI" || ! grep -q '^WINDOWSTATE=0' "$WORK/SET.INI"; then
    echo "SET.INI lacks the window state:"; cat "$WORK/SET.INI"; exit 1
fi
test -s "$OUT/e2e-main-window.png"
echo "e2e: window shown, screenshot saved to $OUT/e2e-main-window.png, closed, window state saved"
