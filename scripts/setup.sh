#!/bin/sh
# Installs, with apt-get, whatever a fresh Debian 12 machine lacks to build,
# run and test the editor. Returns at once when everything is there.
set -eu

PACKAGES="
g++ cmake ninja-build pkg-config
qt6-base-dev qt6-base-private-dev qt6-base-dev-tools qt6-qpa-plugins qt6-translations-l10n qt6-svg-dev libqt6svg6
libx11-dev libjpeg62-turbo-dev libjpeg-turbo-progs libicu-dev
libgtest-dev libgmock-dev libbenchmark-dev
fonts-noto-cjk xvfb xdotool xclip openbox x11-utils imagemagick poppler-utils
cups printer-driver-cups-pdf
ibus ibus-mozc mozc-server dbus-daemon
"

missing=""
for p in $PACKAGES; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    [ "$status" = "installed" ] || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

echo "setup: installing$missing"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
