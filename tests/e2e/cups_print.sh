#!/bin/sh
# Prints a document through the editor's print command on a cups-pdf queue of
# a private CUPS server (its own configuration, spool and socket in a
# temporary folder), then checks that cups-pdf wrote a one-page PDF with the
# text's ink at the top of the page and none below it.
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

QT_QPA_PLATFORM=offscreen "$PROGRAM" KuvoPDF "$WORK/app" >"$WORK/app.log" 2>&1 || fail "printing failed"

# The job runs through the filters and cups-pdf's Ghostscript.
i=0
while [ -z "$(ls "$WORK/pdf" 2>/dev/null)" ] || [ -n "$(lpstat -o KuvoPDF 2>/dev/null)" ]; do
    i=$((i + 1)); [ $i -le 600 ] || fail "no PDF after 60 seconds"
    sleep 0.1
done
set -- "$WORK"/pdf/*.pdf
[ $# -eq 1 ] && [ -s "$1" ] || fail "expected one PDF, found: $(ls "$WORK/pdf")"
PDF="$1"

pdftoppm -r 50 -png "$PDF" "$WORK/page" 2>/dev/null || fail "pdftoppm cannot read $PDF"
set -- "$WORK"/page-*.png
[ $# -eq 1 ] || fail "expected one page, got $#"
PAGE="$1"
WIDTH=$(identify -format %w "$PAGE")
HEIGHT=$(identify -format %h "$PAGE")
# Darkest grey level (0 black .. 1 white) of the top tenth and of the rest.
TOP=$(convert "$PAGE" -crop "${WIDTH}x$((HEIGHT / 10))+0+0" +repage -colorspace Gray -format '%[fx:minima]' info:)
REST=$(convert "$PAGE" -crop "${WIDTH}x$((HEIGHT - HEIGHT / 10))+0+$((HEIGHT / 10))" +repage -colorspace Gray \
       -format '%[fx:minima]' info:)
awk -v t="$TOP" 'BEGIN { exit !(t < 0.5) }' || fail "no ink at the top of the page (darkest $TOP)"
awk -v r="$REST" 'BEGIN { exit !(r > 0.9) }' || fail "ink below the two lines of text (darkest $REST)"
echo "e2e cups: $(basename "$PDF") from queue KuvoPDF, one page, text at the top (darkest $TOP), blank below"
