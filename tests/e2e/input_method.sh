#!/bin/sh
# Typing Japanese through a real input method: ibus with Mozc, the editor run
# as an ordinary user (nobody: Mozc's server will not run as root) with its
# own session bus, everything it starts ended with it. In a new document a few
# lines go in as plain keys; then "nihongo" is typed at the end, in horizontal
# writing, and again at the end of the first column after a switch to
# vertical writing, each converted with Space and committed with Return. Each
# time the candidate window must open next to the composition, not where the
# caret was when the editor got the focus, and leave it in sight; the saved
# file must hold the Shift-JIS bytes. The
# window is Mozc's own (mozc_renderer, which this Mozc always uses when it is
# installed) or, with a Mozc set to leave it to ibus, the ibus panel's.
# Needs root (to become nobody and to give the session its own process
# namespace), ibus and ibus-mozc; skipped (77) otherwise.
# Usage: input_method.sh KUVO OUT
set -eu

if [ "${E2E_INSIDE:-}" = 2 ]; then
    # As nobody, on the session bus: ibus, the editor, the keys.
    WORK="$1"
    . "$WORK/session_lib.sh"
    cd "$WORK"
    fail() { echo "input method: $1" >>"$WORK/result.txt"; }
    # ibus engine sets the engine but also runs setxkbmap, whose absence
    # fails it: the engine is asked back instead.
    use_engine() {
        for i in $(seq 1 40); do
            ibus engine "$1" >/dev/null 2>&1 || true
            [ "$(ibus engine 2>/dev/null)" = "$1" ] && return 0
            sleep 0.25
        done
        return 1
    }
    # The candidate window shown (Mozc's own, or the ibus panel's), as
    # "X Y WIDTH HEIGHT"; empty when none shows within 5 s.
    candidate_window() {
        for i in $(seq 1 20); do
            for w in $(xdotool search --onlyvisible --classname '^(mozc_renderer|ibus-ui-gtk3)$' 2>/dev/null); do
                geometry=$(xdotool getwindowgeometry --shell "$w" 2>/dev/null) || continue
                eval "$geometry"
                if [ "$WIDTH" -gt 40 ] && [ "$HEIGHT" -gt 40 ]; then
                    echo "$X $Y $WIDTH $HEIGHT"; return 0
                fi
            done
            sleep 0.25
        done
    }
    # Types "nihongo" and finds where the composition and the candidate
    # window stand: the composition is what changed on the screen (outside
    # the candidate window) since before.png. Then converts and commits.
    compose_and_commit() {
        import -window root "$WORK/before.png"
        xdotool type --delay 80 nihongo
        CANDIDATE=$(candidate_window)
        import -window root "$WORK/e2e-input-method-$1.png"
        xdotool key space
        sleep 0.5
        xdotool key Return
        sleep 0.5
        [ -n "$CANDIDATE" ] || { fail "$1: no candidate window"; return 0; }
        set -- "$1" $CANDIDATE
        COMPOSITION=$(convert "$WORK/before.png" "$WORK/e2e-input-method-$1.png" -compose difference -composite \
            -fill black -draw "rectangle $2,$3 $(($2 + $4)),$(($3 + $5))" \
            -colorspace gray -threshold 10% -format '%@' info:)
        echo "$1: composition $COMPOSITION, candidate window ${4}x${5}+$2+$3" >>"$WORK/positions.txt"
        # WxH+X+Y into numbers.
        set -- "$@" $(echo "$COMPOSITION" | tr 'x+' '  ')
        CW=$6 CH=$7 CX=$8 CY=$9
        [ "$CW" -gt 20 ] && [ "$CH" -gt 10 ] || { fail "$1: no composition seen ($COMPOSITION)"; return 0; }
        if [ "$1" = horizontal ]; then
            # Below the composition, from about where it starts.
            [ "$3" -ge $((CY + CH - 2)) ] && [ "$3" -le $((CY + CH + 20)) ] &&
                [ "$2" -ge $((CX - 40)) ] && [ "$2" -le $((CX + 20)) ] ||
                fail "horizontal: the candidate window is not below the composition"
        else
            # Off the composition: below its last character (or above its
            # first), from about the column's left edge; never over it.
            { [ "$3" -ge $((CY + CH - 2)) ] && [ "$3" -le $((CY + CH + 20)) ] ||
                [ $(($3 + $5)) -le $((CY + 2)) ] && [ $(($3 + $5)) -ge $((CY - 20)) ]; } &&
                [ "$2" -ge $((CX - 60)) ] && [ "$2" -le $((CX + CW)) ] ||
                fail "vertical: the candidate window covers the composition or is not next to it"
        fi
    }

    ibus-daemon --panel=default --replace >"$WORK/ibus.log" 2>&1 &
    use_engine xkb:us::eng || { fail "ibus did not start"; exit 0; }
    QT_IM_MODULE=ibus "$WORK/app/kuvo" >"$WORK/kuvo.log" 2>&1 &
    APP=$!
    WID=$(timeout 60 xdotool search --sync --onlyvisible --name '^KUVO TEXT EDITOR$' | head -n 1)
    sleep 1
    # A new document takes the focus with the caret at its start.
    file_menu n
    sleep 1
    for i in 1 2 3 4 5 6; do
        xdotool type --delay 60 "line $i"
        xdotool key Return
    done
    use_engine mozc-jp || fail "Mozc did not start"
    sleep 2
    compose_and_commit horizontal
    # Vertical writing, the caret at the end of the first column: the
    # composition moves no text.
    xdotool key --clearmodifiers alt+t
    sleep 0.5
    xdotool key v
    sleep 1
    xdotool key --clearmodifiers ctrl+Home
    xdotool key --clearmodifiers End
    sleep 0.5
    compose_and_commit vertical
    use_engine xkb:us::eng || true
    # Closing asks whether to save. Under load the session has now and then
    # ended here without a word (set -e): a question that never shows is a
    # failure that says so, with a picture of the screen. Its picture showed
    # the editor untouched by the key: switching engines may leave the focus
    # elsewhere, so the editor is made the active window first, as a user
    # clicks a window before closing it.
    xdotool windowactivate --sync "$WID" >/dev/null 2>&1 || true
    sleep 0.3
    xdotool key --clearmodifiers alt+F4
    if ! timeout 20 xdotool search --sync --onlyvisible --name '^ファイル保存の確認$' >/dev/null; then
        import -window root "$WORK/e2e-input-method-closing.png"
        fail "alt+F4 brought no question whether to save (e2e-input-method-closing.png)"
        kill $APP 2>/dev/null || true
        exit 0
    fi
    sleep 0.5
    xdotool key --clearmodifiers alt+y
    sleep 2
    # The name the dialog proposes, in the folder the editor started in:
    # nothing typed through the input method's key path, which may reorder
    # fast keys.
    xdotool key Return
    timeout 30 sh -c "while kill -0 $APP 2>/dev/null; do sleep 0.2; done" || { fail "the editor did not close"; kill -9 $APP; }
    ibus exit >/dev/null 2>&1 || true
    exit 0
fi

if [ "${E2E_INSIDE:-}" = 1 ]; then
    # Under Xvfb, as root: the window manager; the user's session in a
    # process namespace of its own, so that Mozc's server and whatever else
    # it leaves running end with it.
    WORK="$1"
    openbox >/dev/null 2>&1 &
    WM=$!
    unshare --pid --fork --kill-child --mount-proc setpriv --reuid=nobody --regid=nogroup --clear-groups \
        env HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_CACHE_HOME="$WORK/home/.cache" \
        XDG_RUNTIME_DIR="$WORK/home/run" NO_AT_BRIDGE=1 E2E_INSIDE=2 \
        dbus-run-session -- sh "$WORK/input_method.sh" "$WORK" || echo "input method: the session failed" >>"$WORK/result.txt"
    kill $WM 2>/dev/null || true
    exit 0
fi

KUVO="$1"; OUT="$2"
if [ "$(id -u)" != 0 ] || ! id nobody >/dev/null 2>&1 || ! command -v setpriv >/dev/null; then
    echo "skipped: needs root to run the editor and Mozc as nobody"; exit 77
fi
for tool in ibus-daemon dbus-run-session /usr/lib/ibus-mozc/ibus-engine-mozc /usr/lib/mozc/mozc_server; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (ibus, ibus-mozc)"; exit 77; }
done
if ! unshare --pid --fork --kill-child --mount-proc true 2>/dev/null; then
    echo "skipped: no process namespace here to end the session's processes with it"; exit 77
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
chmod 0755 "$WORK"
mkdir -p "$WORK/app" "$WORK/home/.config/mozc" "$WORK/home/run"
chmod 0700 "$WORK/home/run"
cp "$KUVO" "$WORK/app/kuvo"
printf '[WINDOW STATE]\r\nLEFT=10\r\nTOP=10\r\nWIDTH=1000\r\nHEIGHT=700\r\n' > "$WORK/app/SET.INI"
# Mozc starts in hiragana input, not in direct input.
printf 'active_on_launch: True\nengines {\n  name: "mozc-jp"\n  longname: "Mozc"\n  layout: "default"\n  rank: 80\n}\n' \
    > "$WORK/home/.config/mozc/ibus_config.textproto"
# The user runs copies of the scripts: the source tree may be closed to it.
cp "$0" "$(dirname "$0")/session_lib.sh" "$WORK/"
chown -R nobody:nogroup "$WORK"
# Two sessions started at once would both take the first free display
# (xvfb-run -a), the second server failing: each starts looking elsewhere.
E2E_INSIDE=1 xvfb-run -a -n $((100 + $$ % 5000)) -s "-screen 0 1280x800x24 -ac" sh "$0" "$WORK"

cp "$WORK"/e2e-input-method-*.png "$OUT/" 2>/dev/null || true
cat "$WORK/positions.txt" 2>/dev/null || true
if [ -s "$WORK/result.txt" ]; then
    cat "$WORK/result.txt"; tail -n 20 "$WORK/kuvo.log" "$WORK/ibus.log"; exit 1
fi
EXPECTED=$(printf 'line 1日本語\r\nline 2\r\nline 3\r\nline 4\r\nline 5\r\nline 6\r\n日本語' | iconv -f UTF-8 -t CP932 | od -An -tx1)
ACTUAL=$(od -An -tx1 "$WORK/新規テキスト文書1.txt" 2>/dev/null || true)
if [ "$ACTUAL" != "$EXPECTED" ]; then
    echo "input method: 新規テキスト文書1.txt does not hold the Shift-JIS bytes typed:"; echo "$ACTUAL"; exit 1
fi
echo "e2e: typed through ibus and Mozc as nobody: the candidate window opened next to the composition in horizontal and vertical writing; the saved bytes are Shift-JIS 日本語"
