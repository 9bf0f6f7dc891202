#!/bin/sh
# Sets up what is missing, builds the editor and starts it on the user's display.
set -eu
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "kuvo: no display to show the editor on (DISPLAY is not set)." >&2
    exit 1
fi
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKUVO_TESTS=OFF >/dev/null
cmake --build build --target kuvo
exec build/kuvo
