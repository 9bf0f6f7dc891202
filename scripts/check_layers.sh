#!/bin/bash
# Fails when a file includes a header of a layer above its own, or when a
# widget-free layer includes a Qt Widgets header.
# Usage: check_layers.sh [QtWidgets include folder [source folder]]
set -u
widgets=${1:-$(qmake6 -query QT_INSTALL_HEADERS 2>/dev/null || echo /usr/include/x86_64-linux-gnu/qt6)/QtWidgets}
cd "${2:-$(dirname "$0")/..}" || exit 2
[[ -d $widgets ]] || { echo "no Qt Widgets headers at $widgets"; exit 2; }

# What each folder may include besides itself.
declare -A below=(
    [platform]=""
    [text]="platform"
    [layout]="text platform"
    [files]="text platform"
    [view]="layout text platform"
    [documents]="view files layout text platform"
    [settings]="documents view files layout text platform"
    [explorer]="settings documents view files layout text platform"
    [dictionary]="settings documents view files layout text platform"
    [tools]="settings documents view files layout text platform"
)
widget_free="text layout files"

faults=0
for folder in "${!below[@]}"; do
    allowed=" $folder ${below[$folder]} "
    while IFS=: read -r file line include; do
        header=$(sed -n 's/.*#include "\([^/"]*\)\/.*/\1/p' <<<"$include")
        [[ -z $header || $allowed == *" $header "* ]] && continue
        echo "$file:$line: $folder/ may not include $header/: $include"
        faults=$((faults + 1))
    done < <(grep -Hn '^#include "' "$folder"/*.h "$folder"/*.cpp 2>/dev/null)
done
for folder in $widget_free; do
    while IFS=: read -r file line include; do
        name=$(sed -n 's/.*#include <\([^>]*\)>.*/\1/p' <<<"$include")
        if [[ -n $name && -e $widgets/$name ]]; then
            echo "$file:$line: $folder/ holds no widget, yet includes <$name>"
            faults=$((faults + 1))
        fi
    done < <(grep -Hn '^#include <' "$folder"/*.h "$folder"/*.cpp 2>/dev/null)
done
if ((faults)); then
    echo "$faults include(s) against the layers"
    exit 1
fi
echo "layers: every include points down"
