#!/bin/sh
# Prints a document of two paragraphs through the editor's print command on a
# cups-pdf queue of a private CUPS server (its own configuration, spool and
# socket in a temporary folder), written horizontally and then vertically,
# and checks each PDF cups-pdf writes: one page, all ink within the page's
# margins, starting at its top; two lines at the top of the page, or two
# columns at its right with none to their left.
#
# Needs root (cupsd, and cups-pdf reads its configuration from /etc/cups: one
# file of this run's own is put there and removed at the end). Exits 77,
# counted as skipped, where that cannot be had.
set -eu
PROGRAM="$1"
SKIP=77

if [ "$(id -u)" -ne 0 ]; then echo "skipped: cupsd needs root"; exit $SKIP; fi
for tool in /usr/sbin/cupsd lpadmin lpstat pdftoppm convert identify; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit $SKIP; }
done
PPD=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
if [ ! -x /usr/lib/cups/backend/cups-pdf ] || [ ! -f "$PPD" ]; then
    echo "skipped: cups-pdf is not installed"; exit $SKIP
fi

WORK=$(mktemp -d /tmp/kuvo-cups.XXXXXX)
INSTANCE="kuvoe2e$$"
INSTANCE_CONF="/etc/cups/cups-pdf-$INSTANCE.conf"
CUPSD=""
cleanup() {
    [ -n "$CUPSD" ] && kill "$CUPSD" 2>/dev/null && wait "$CUPSD" 2>/dev/null || true
    rm -f "$INSTANCE_CONF"
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
fail() {
    echo "e2e cups: $*"
    for log in "$WORK"/log/error_log "$WORK"/log/cups-pdf-*_log "$WORK"/app.log; do
        [ -f "$log" ] && { echo "--- $log"; tail -n 40 "$log"; }
    done
    exit 1
}

# The scheduler and its filters (run as lp) must reach the spool.
chmod 755 "$WORK"
mkdir -p "$WORK/etc" "$WORK/spool" "$WORK/tmp" "$WORK/cache" "$WORK/state" "$WORK/log" \
         "$WORK/pdf" "$WORK/pdfspool" "$WORK/app"
chown root:lp "$WORK/spool" "$WORK/tmp"
chmod 710 "$WORK/spool"
chmod 1770 "$WORK/tmp"

cat > "$WORK/etc/cupsd.conf" <<CONF
Listen $WORK/cups.sock
LogLevel debug
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat > "$WORK/etc/cups-files.conf" <<CONF
ServerRoot $WORK/etc
RequestRoot $WORK/spool
TempDir $WORK/tmp
CacheDir $WORK/cache
StateDir $WORK/state
ErrorLog $WORK/log/error_log
AccessLog $WORK/log/access_log
PageLog $WORK/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
User lp
Group lp
SystemGroup root
CONF
# cups-pdf reads /etc/cups/cups-pdf-NAME.conf for the device cups-pdf:/NAME.
cat > "$INSTANCE_CONF" <<CONF
Out $WORK/pdf
AnonDirName $WORK/pdf
Spool $WORK/pdfspool
Log $WORK/log
LogType 7
Grp root
CONF

/usr/sbin/cupsd -f -c "$WORK/etc/cupsd.conf" -s "$WORK/etc/cups-files.conf" >"$WORK/log/cupsd.out" 2>&1 &
CUPSD=$!
CUPS_SERVER="$WORK/cups.sock"
export CUPS_SERVER
i=0
# lpstat -r exits 0 either way; only its words tell.
until [ "$(lpstat -r 2>/dev/null)" = "scheduler is running" ]; do
    i=$((i + 1)); [ $i -le 100 ] || fail "cupsd did not start"
    kill -0 "$CUPSD" 2>/dev/null || fail "cupsd ended at once: $(cat "$WORK/log/cupsd.out")"
    sleep 0.1
done
lpadmin -p KuvoPDF -E -v "cups-pdf:/$INSTANCE" -P "$PPD" >"$WORK/log/lpadmin.out" 2>&1 ||
    fail "lpadmin could not add the queue: $(cat "$WORK/log/lpadmin.out")"

# Prints the document (ORIENTATION: horizontal or vertical) and checks its
# PDF; LEAD and REST: the parts of the page, as WIDTHxHEIGHT+X+Y of a picture
# W by H pixels, that hold the text and that stay blank.
print_and_check() {
    orientation=$1
    mode=""
    [ "$orientation" = vertical ] && mode=vertical
    QT_QPA_PLATFORM=offscreen "$PROGRAM" KuvoPDF "$WORK/app" $mode >"$WORK/$orientation.out" 2>"$WORK/app.log" ||
        fail "printing $orientation failed"
    # The job runs through the filters and cups-pdf's Ghostscript.
    i=0
    while [ -z "$(ls "$WORK/pdf" 2>/dev/null)" ] || [ -n "$(lpstat -o KuvoPDF 2>/dev/null)" ]; do
        i=$((i + 1)); [ $i -le 600 ] || fail "no PDF after 60 seconds"
        sleep 0.1
    done
    set -- "$WORK"/pdf/*.pdf
    [ $# -eq 1 ] && [ -s "$1" ] || fail "expected one PDF, found: $(ls "$WORK/pdf")"
    pdf="$WORK/$orientation.pdf"
    mv "$1" "$pdf"

    pdftoppm -r 50 -png "$pdf" "$WORK/$orientation" 2>/dev/null || fail "pdftoppm cannot read $pdf"
    set -- "$WORK/$orientation"-*.png
    [ $# -eq 1 ] || fail "$orientation: expected one page, got $#"
    page="$1"
    W=$(identify -format %w "$page")
    H=$(identify -format %h "$page")
    if [ "$orientation" = vertical ]; then
        LEAD="$((W / 5))x$H+$((W - W / 5))+0"
        REST="$((W - W / 5))x$H+0+0"
    else
        LEAD="${W}x$((H / 10))+0+0"
        REST="${W}x$((H - H / 10))+0+$((H / 10))"
    fi
    # Darkest grey level (0 black .. 1 white) of each part.
    lead=$(convert "$page" -crop "$LEAD" +repage -colorspace Gray -format '%[fx:minima]' info:)
    rest=$(convert "$page" -crop "$REST" +repage -colorspace Gray -format '%[fx:minima]' info:)
    awk -v d="$lead" 'BEGIN { exit !(d < 0.5) }' || fail "$orientation: no ink where the text starts (darkest $lead)"
    awk -v d="$rest" 'BEGIN { exit !(d > 0.9) }' || fail "$orientation: ink beyond the two paragraphs (darkest $rest)"

    # The ink's box (WxH+X+Y), and the page's area within its margins in
    # the picture's pixels, as the program printed it in inches.
    box=$(convert "$page" -colorspace Gray -threshold 78% -format '%@' info:)
    area=$(sed -n 's/^area //p' "$WORK/$orientation.out")
    [ -n "$area" ] || fail "$orientation: the program did not print the page's area"
    echo "$box $area" | tr 'x+' '  ' | awk -v vertical="$mode" '{
        left = $3; top = $4; right = $3 + $1 - 1; bottom = $4 + $2 - 1
        aleft = $5 * 50; atop = $6 * 50; aright = $7 * 50; abottom = $8 * 50
        # One pixel of slack for the edges of anti-aliased glyphs.
        if (left < aleft - 1 || top < atop - 1 || right > aright + 1 || bottom > abottom + 1) {
            printf "ink %d,%d-%d,%d beyond the margins %g,%g-%g,%g\n", left, top, right, bottom, aleft, atop, aright, abottom
            exit 1
        }
        # The first line or column starts at the top, on the left or on the right.
        start = vertical ? aright - right : left - aleft
        if (top - atop > 12 || start > 12) {
            printf "text starts at %d,%d, not at the corner %g,%g\n", vertical ? right : left, top,
                   vertical ? aright : aleft, atop
            exit 1
        }
    }' >"$WORK/geometry.out" || fail "$orientation: $(cat "$WORK/geometry.out")"
    echo "e2e cups: $orientation from queue KuvoPDF, one page, ink $box within the margins, text where it starts (darkest $lead), blank beyond (darkest $rest)"
}

print_and_check horizontal
print_and_check vertical
