# Scenario for run_session.sh: saves that meet what can go wrong on a real
# disk, each checked on disk afterwards (bytes, owner, mode, links) and by the
# message the program showed. Every document gets an "X" typed at its start
# and is saved with File → 上書き保存.
#   linked.txt    a file with a second hard link: both names see the new text
#   via-link.txt  a symbolic link: it stays a link, its target is written
#   readonly.txt  mode 0444: the program asks first; OK writes it, still 0444
#   theirs.txt    (as root) owned by nobody:nogroup, 0640: owner and mode kept
#   big.txt       larger than the file-size limit the editor runs under, as a
#                 full disk: the save fails, says why, the file is untouched
#   jisho.txt     a word list with a NUL byte: said at start, never rewritten

OLD='line one\r\nline two\r\n'
# The fixtures are made inside the session (this file is read again outside
# it for verify), before the limit below, which would stop them too.
if [ "${E2E_INSIDE:-}" = 1 ]; then
    mkdir -p "$WORK/docs"
    printf "$OLD" > "$WORK/docs/linked.txt"
    ln "$WORK/docs/linked.txt" "$WORK/docs/other-name.txt"
    printf "$OLD" > "$WORK/docs/target.txt"
    ln -s target.txt "$WORK/docs/via-link.txt"
    printf "$OLD" > "$WORK/docs/readonly.txt"
    chmod 0444 "$WORK/docs/readonly.txt"
    printf "$OLD" > "$WORK/docs/theirs.txt"
    chmod 0640 "$WORK/docs/theirs.txt"
    if [ "$(id -u)" = 0 ] && id nobody >/dev/null 2>&1 && chown nobody:nogroup "$WORK/docs/theirs.txt" 2>/dev/null; then
        touch "$WORK/as-root"
    fi
    yes 'big file line, long enough to make three megabytes of them in no time' | head -c 3000000 > "$WORK/docs/big.txt"
    cp "$WORK/docs/big.txt" "$WORK/big.before"
    printf 'w1\r\nw2\r\n\000w3\r\nw4\r\n' > "$WORK/jisho.txt"
    cp "$WORK/jisho.txt" "$WORK/jisho.before"
    printf '[JISHO FILE]\r\nURL=%s\r\n' "$WORK/jisho.txt" >> "$WORK/SET.INI"
    # About 1 MB (blocks of 512 bytes or of 1 KB, as the shell counts): less
    # than big.txt, more than anything else the session writes.
    ulimit -f 2048
fi

open_and_save() {
    open_file "$1"
    xdotool key --clearmodifiers ctrl+Home
    xdotool type --delay 30 X
    sleep 0.3
    file_menu s
    sleep 1
}

drive() {
    timeout 20 xdotool search --sync --onlyvisible --name '^辞書ファイル$' >/dev/null
    sleep 0.3
    xdotool key Return
    sleep 1
    open_and_save "$WORK/docs/linked.txt"
    open_and_save "$WORK/docs/via-link.txt"
    open_and_save "$WORK/docs/readonly.txt"
    timeout 20 xdotool search --sync --onlyvisible --name '^ファイル保存の確認$' >/dev/null
    sleep 0.3
    xdotool key Return # OK: write over it
    sleep 1
    if [ -e "$WORK/as-root" ]; then open_and_save "$WORK/docs/theirs.txt"; fi
    open_and_save "$WORK/docs/big.txt"
    wait_log 'big.txt を作成できません' || true
    import -window root "$OUT/e2e-fault-matrix-full.png" || true
    xdotool key Return # the error box
    sleep 0.5
    # Leaving: big.txt is still unsaved; its question is answered No.
    xdotool key --clearmodifiers alt+F4
    timeout 20 xdotool search --sync --onlyvisible --name '^ファイル保存の確認$' >/dev/null
    sleep 0.3
    xdotool key --clearmodifiers alt+n
}

verify() {
    new=$(printf "X$OLD")
    fail() { echo "fault matrix: $1"; ls -la "$WORK" "$WORK/docs"; cat "$WORK/kuvo.log"; exit 1; }
    expect_text() { [ "$(cat "$1")" = "$new" ] || fail "$1 does not hold the saved text: $(cat "$1")"; }
    expect_text "$WORK/docs/linked.txt"
    expect_text "$WORK/docs/other-name.txt"
    [ "$(stat -c %h "$WORK/docs/linked.txt")" = 2 ] || fail "linked.txt lost its second link"
    [ "$(stat -c %i "$WORK/docs/linked.txt")" = "$(stat -c %i "$WORK/docs/other-name.txt")" ] || fail "the two names are two files now"
    [ -L "$WORK/docs/via-link.txt" ] || fail "via-link.txt is no longer a link"
    expect_text "$WORK/docs/target.txt"
    expect_text "$WORK/docs/readonly.txt"
    [ "$(stat -c %a "$WORK/docs/readonly.txt")" = 444 ] || fail "readonly.txt is no longer read-only"
    if [ -e "$WORK/as-root" ]; then
        expect_text "$WORK/docs/theirs.txt"
        [ "$(stat -c %U:%G:%a "$WORK/docs/theirs.txt")" = nobody:nogroup:640 ] ||
            fail "theirs.txt changed owner or mode: $(stat -c %U:%G:%a "$WORK/docs/theirs.txt")"
    fi
    cmp -s "$WORK/docs/big.txt" "$WORK/big.before" || fail "big.txt changed though its save failed"
    grep -q "kuvo: ファイル $WORK/docs/big.txt を作成できません (ファイルが大きすぎます)" "$WORK/kuvo.log" ||
        fail "the failed save did not say why"
    cmp -s "$WORK/jisho.txt" "$WORK/jisho.before" || fail "the damaged word list was written"
    [ -z "$(ls "$WORK/docs" | grep -v -e '^linked.txt$' -e '^other-name.txt$' -e '^target.txt$' -e '^via-link.txt$' \
        -e '^readonly.txt$' -e '^theirs.txt$' -e '^big.txt$')" ] || fail "files were left beside the documents"
    echo "e2e: fault matrix: hard link, symbolic link, read-only, owner$( [ -e "$WORK/as-root" ] || echo " (skipped: not root)"), full disk and damaged word list"
}
