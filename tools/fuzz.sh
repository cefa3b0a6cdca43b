#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour sanitizers) and runs
# each for SECONDS (default 60) from the seed corpus in tests/fuzz/corpus, or only the TARGETs
# named (loop, settings, movetext). Findings are written to build-fuzz/findings; any crash,
# hang, leak or sanitizer report makes the script fail.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
all=(loop settings movetext)
seconds=${1:-60}
shift || true
targets=("${@:-${all[@]}}")
case $seconds in
    *[!0-9]*) echo "usage: tools/fuzz.sh [SECONDS [TARGET...]]" >&2; exit 2 ;;
esac
for target in "${targets[@]}"; do
    known=no
    for name in "${all[@]}"; do [ "$target" = "$name" ] && known=yes; done
    [ $known = yes ] || { echo "unknown fuzz target '$target' (${all[*]})" >&2; exit 2; }
done
build=$root/build-fuzz
CXX=clang++ cmake -S "$root" -B "$build" -DVEXARON_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" -j"$(nproc)"
mkdir -p "$build/findings"
for target in "${targets[@]}"; do
    corpus=$build/corpus/$target
    mkdir -p "$corpus"
    cp -n "$root/tests/fuzz/corpus/$target/"* "$corpus/" 2>/dev/null || true
    echo "== fuzz_$target for ${seconds}s"
    (cd "$build/findings" && "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=4096 -max_len=4096 -print_final_stats=1 "$corpus" 2>&1 | tail -n 12)
done
