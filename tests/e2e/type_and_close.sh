# Scenario for run_session.sh: File → New by its access keys, a line typed,
# Alt+F4, Yes to the save question, a name in the save dialog; the file then
# holds the typed text.

drive() {
    sleep 1
    file_menu n
    sleep 1
    xdotool type --delay 30 'hello kuvo'
    sleep 0.5
    import -window root "$OUT/e2e-typed-document.png"
    xdotool key --clearmodifiers alt+F4
    timeout 20 xdotool search --sync --onlyvisible --name '^ファイル保存の確認$' >/dev/null
    sleep 0.5
    xdotool key --clearmodifiers alt+y
    # The save dialog: a file name, then Enter (the text type is the first).
    sleep 2
    xdotool type --delay 20 "$WORK/typed"
    xdotool key Return
}

verify() {
    if [ "$(cat "$WORK/typed.txt" 2>/dev/null)" != "hello kuvo" ]; then
        echo "typed.txt does not hold the typed line:"; ls -la "$WORK"; exit 1
    fi
    echo "e2e: typed a new document, saved it through the save question, closed cleanly"
}
