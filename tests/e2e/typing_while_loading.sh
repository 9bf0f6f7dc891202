# Scenario for run_session.sh: a large Shift-JIS file (Japanese text with
# kanji, kana, half-width katakana, punctuation, Latin words and digits, CR LF
# line ends) opened through File → Open; at once, while it may still be going
# in, Ctrl+End and a few typed characters, then File → Save and Alt+F4. The
# saved file must hold exactly its old bytes followed by the typed ones,
# whenever the program handles the keys. The screenshot is taken right after
# the typing, another once the file is saved.

TYPED=' tail 42'
# Lines of the large file: about 24 MB, which a debug build with sanitizers
# takes seconds to read, and half a minute or more if it reads it all before
# it handles a typed character.
LARGE_LINES=200000

# Writes $2 lines of text to $1, Shift-JIS with CR LF. The words are picked
# by a linear congruential generator with a fixed seed (its products stay
# below 2^53, so every awk computes them exactly), each line until it holds
# 8 to 140 characters; in the C locale awk counts bytes, and every non-ASCII
# word here is made of three-byte UTF-8 characters.
make_large_file() {
    LC_ALL=C awk -v lines="$2" 'BEGIN {
        n = split("今日は 天気が 良いので 、 。 「 」 散歩に 出かけた 東京 大阪 京都 " \
            "ひらがな かたかな カタカナ テキスト エディタ 文字 漢字 日本語 を が に は と の で " \
            "ファイル 保存 読み込み 書式 縦書き 横書き 段落 行 列 ページ 表示 編集 検索 置換 " \
            "KUVO text editor Shift JIS 2026 42 100 1234567 abc XYZ " \
            "ｶﾀｶﾅ ﾃｷｽﾄ ｴﾃﾞｨﾀ ﾊﾝｶｸ ｱｲｳｴｵ ですが、 でした。 「はい」 「いいえ」", w, " ")
        for (i = 1; i <= n; i++) {
            ascii[i] = w[i] ~ /^[ -~]*$/
            chars[i] = ascii[i] ? length(w[i]) : length(w[i]) / 3
        }
        x = 20261215
        for (l = 0; l < lines; l++) {
            x = (x * 69069 + 1) % 4294967296
            want = 8 + int(x / 65536) % 133
            s = ""; k = 0
            while (k < want) {
                x = (x * 69069 + 1) % 4294967296
                i = 1 + int(x / 65536) % n
                if (k > 0 && ascii[i] && k + 1 + chars[i] <= 140) { s = s " "; k++ }
                if (k > 0 && k + chars[i] > 140)
                    break
                s = s w[i]; k += chars[i]
            }
            printf "%s\r\n", s
        }
    }' | iconv -f UTF-8 -t CP932 > "$1"
}

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }

drive() {
    make_large_file "$WORK/large.txt" "$LARGE_LINES"
    cp "$WORK/large.txt" "$WORK/before.txt"
    size=$(stat -c %s "$WORK/large.txt")
    inode=$(stat -c %i "$WORK/large.txt")
    sleep 1
    type_into_open_dialog "$WORK/large.txt"
    start=$(now)
    xdotool key Return
    # Only as long as the dialog needs to go away and give the keyboard back
    # to the main window: the file is still going in.
    tries=0
    while [ "$(xdotool getactivewindow 2>/dev/null)" != "$WID" ] && [ $tries -lt 100 ]; do
        sleep 0.05; tries=$((tries + 1))
    done
    echo "e2e: the main window had the keyboard again $(since "$start") s after opening"
    # Keys sent at the very moment the dialog goes can reach a widget of the
    # main window before the new document's editor has the focus back (a
    # race between the window manager and the program, busy opening): a
    # person's keys come a moment later. The file takes seconds to go in.
    sleep 0.5
    xdotool key --clearmodifiers ctrl+End
    xdotool type --delay 30 "$TYPED"
    import -window root "$OUT/e2e-typing-while-loading.png" || true
    echo "e2e: typed $(since "$start") s after opening"
    file_menu s
    # The save replaces the file by a new one; wait for it, however long the
    # program needs to finish loading and to write, then for its size to settle.
    waited=0
    while [ "$(stat -c %s "$WORK/large.txt")" = "$size" ] && [ "$(stat -c %i "$WORK/large.txt")" = "$inode" ]; do
        if [ $waited -ge 600 ]; then
            fail_later "the file was not saved within 120 s"; break
        fi
        sleep 0.2; waited=$((waited + 1))
    done
    last=-1; tries=0
    while [ "$(stat -c %s "$WORK/large.txt")" != "$last" ] && [ $tries -lt 20 ]; do
        last=$(stat -c %s "$WORK/large.txt")
        sleep 0.5; tries=$((tries + 1))
    done
    echo "e2e: saved $(since "$start") s after opening"
    import -window root "$OUT/e2e-typing-while-loading-saved.png" || true
    close_saved
}

# Alt+F4. A saved document closes without a question; if one comes, the save
# did not take everything: say so, and answer No so that the program ends.
close_saved() {
    xdotool key --clearmodifiers alt+F4
    tries=0
    while [ $tries -lt 50 ] && xdotool getwindowname "$WID" >/dev/null 2>&1; do
        if xdotool search --onlyvisible --name '^ファイル保存の確認$' >/dev/null 2>&1; then
            fail_later "the program asked whether to save changes when closing after the save"
            import -window root "$OUT/e2e-typing-while-loading-question.png" || true
            sleep 0.5
            xdotool key --clearmodifiers alt+n
            break
        fi
        sleep 0.2; tries=$((tries + 1))
    done
}

verify() {
    if [ -s "$WORK/failures" ]; then
        cat "$WORK/failures"; exit 1
    fi
    printf '%s' "$TYPED" >> "$WORK/before.txt"
    if ! cmp "$WORK/before.txt" "$WORK/large.txt"; then
        echo "large.txt is not its old bytes followed by the typed ones:"
        echo "expected $(stat -c %s "$WORK/before.txt") bytes, ending:"; tail -c 48 "$WORK/before.txt" | od -c
        echo "saved $(stat -c %s "$WORK/large.txt") bytes, ending:"; tail -c 48 "$WORK/large.txt" | od -c
        exit 1
    fi
    if [ ! -s "$OUT/e2e-typing-while-loading.png" ]; then
        echo "no screenshot of the typing"; exit 1
    fi
    echo "e2e: typed at the end of a $(stat -c %s "$WORK/large.txt")-byte file while it was opening," \
         "saved exactly its bytes and the typed ones; screenshot $OUT/e2e-typing-while-loading.png"
}
