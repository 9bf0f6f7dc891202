# Scenario for run_session.sh: the window is shown, a screenshot is taken, the
# window is closed with Alt+F4, and SET.INI then holds the window state.

drive() {
    sleep 2
    import -window root "$OUT/e2e-main-window.png"
    xdotool windowactivate --sync "$WID" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers alt+F4
}

verify() {
    if ! grep -q '^\[WINDOW STATE\]' "$WORK/SET.INI" || ! grep -q '^WINDOWSTATE=0' "$WORK/SET.INI"; then
        echo "SET.INI lacks the window state:"; cat "$WORK/SET.INI"; exit 1
    fi
    test -s "$OUT/e2e-main-window.png"
    echo "e2e: window shown, screenshot saved to $OUT/e2e-main-window.png, closed, window state saved"
}
