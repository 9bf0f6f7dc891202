#!/bin/bash
# The layer check passes a tree whose includes point down and names each
# include that points up or brings a widget into a widget-free layer.
set -u
check=$1
widgets=$2
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{platform,text,layout,files,view,documents}
echo '#include "platform/sjis.h"' >"$tree/text/store.cpp"
printf '#include "text/store.h"\n#include <QTextLayout>\n' >"$tree/layout/lines.cpp"
printf '#include "layout/lines.h"\n#include <QWidget>\n' >"$tree/view/widget.cpp"
out=$(bash "$check" "$widgets" "$tree") || { echo "a sound tree was refused: $out"; exit 1; }

echo '#include "view/widget.h"' >>"$tree/text/store.cpp"
echo '#include <QWidget>' >>"$tree/layout/lines.h"
echo '#include "files/rtf_reader.h"' >"$tree/view/kuvo_edit.cpp"
out=$(bash "$check" "$widgets" "$tree") && { echo "upward includes passed: $out"; exit 1; }
for expected in 'text/store.cpp:2: text/ may not include view/' 'layout/lines.h:1: layout/ holds no widget, yet includes <QWidget>' \
                'view/kuvo_edit.cpp:1: view/ may not include files/' '3 include(s) against the layers'; do
    grep -qF "$expected" <<<"$out" || { echo "missing: $expected"; echo "$out"; exit 1; }
done
echo "layer check: passed"
