#!/usr/bin/env bash
# Builds every fuzz target (a standalone clang build of fuzz/) and runs each in
# turn for a while, starting from its seeds. The seeds are copied into a
# scratch corpus folder, so the repository is never written to; new inputs,
# crash files and logs stay in that folder.
#
#   fuzz/run.sh [seconds-per-target [max-runs-per-target]]
#
# seconds-per-target defaults to 60; without max-runs only the time bounds a
# run. Exits 1 when any target crashed, broke a check, leaked or timed out
# (each crash file is listed), 2 when the build fails.
#
# Environment:
#   BUILD_DIR  build folder (default: build-fuzz at the top of the checkout)
#   WORK_DIR   scratch folder (default: a new one under $TMPDIR or /tmp)
#   TARGETS    names to run, blank-separated (default: all of them)
#   JOBS       ninja's -j (default: ninja's own choice)
#   NICE       run the fuzzers at this niceness (e.g. 10)
set -u

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
runs=${2:-}
build=${BUILD_DIR:-$root/build-fuzz}
work=${WORK_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/kuvo-fuzz.XXXXXX")}

# name  binary  dictionary (- for none)  seed folders and files...
targets=(
    "rtf       kuvo_rtf_fuzzer       rtf.dict    tests/data/rtf"
    "jpeg      kuvo_jpeg_fuzzer      jpeg.dict   tests/data/jpeg/*.jpg"
    "ini       kuvo_ini_fuzzer       ini.dict    fuzz/corpus/ini"
    "word_list kuvo_word_list_fuzzer sjis.dict   fuzz/corpus/word_list tests/data/codec/sample_sjis.txt"
    "sjis      kuvo_sjis_fuzzer      sjis.dict   fuzz/corpus/sjis tests/data/codec"
    "text_encoding kuvo_text_encoding_fuzzer text_encoding.dict fuzz/corpus/text_encoding tests/data/encodings"
    "colors    kuvo_colors_fuzzer    colors.dict fuzz/corpus/colors"
    "bmp       kuvo_bmp_fuzzer       -           fuzz/corpus/bmp"
)

selected() {
    [ -z "${TARGETS:-}" ] && return 0
    local t
    for t in $TARGETS; do [ "$t" = "$1" ] && return 0; done
    return 1
}

binaries=()
for entry in "${targets[@]}"; do
    read -r name binary _ <<<"$entry"
    selected "$name" && binaries+=("$binary")
done
if [ ${#binaries[@]} -eq 0 ]; then
    echo "no target named in TARGETS='${TARGETS:-}'" >&2
    exit 2
fi

if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ || exit 2
fi
ninja -C "$build" ${JOBS:+-j"$JOBS"} "${binaries[@]}" || exit 2

mkdir -p "$work"
echo "scratch folder: $work"
failed=0
for entry in "${targets[@]}"; do
    read -r name binary dict seeds <<<"$entry"
    selected "$name" || continue
    corpus="$work/$name/corpus"
    artifacts="$work/$name/artifacts"
    mkdir -p "$corpus" "$artifacts"
    (cd "$root" && for s in $seeds; do
        if [ -d "$s" ]; then find "$s" -maxdepth 1 -type f -exec cp {} "$corpus/" \; ; else cp "$s" "$corpus/"; fi
    done)
    options=(-max_total_time="$seconds" -artifact_prefix="$artifacts/" -print_final_stats=1)
    [ -n "$runs" ] && options+=(-runs="$runs")
    [ "$dict" != - ] && options+=(-dict="$root/fuzz/$dict")
    log="$work/$name.log"
    echo "== $name: $binary ${options[*]} $corpus"
    ${NICE:+nice -n "$NICE"} "$build/$binary" "${options[@]}" "$corpus" >"$log" 2>&1
    status=$?

    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
    coverage=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n 1)
    time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n 1)
    crashes=$(find "$artifacts" -type f | sort)
    echo "   status $status, ${executions:-?} runs in ${time:-?} s, ${rate:-?} exec/s, ${coverage:-no coverage line}"
    if [ "$status" -ne 0 ] || [ -n "$crashes" ]; then
        failed=1
        echo "   FAILED; log: $log"
        for c in $crashes; do echo "   $c"; done
    fi
done
exit $failed
