#!/usr/bin/env bash
# Builds everything and runs every test. With --sanitize: the same in a separate build with
# AddressSanitizer and UndefinedBehaviorSanitizer; with --tsan, with ThreadSanitizer (the
# parallel search's tests run several threads).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
flags=(-DCMAKE_BUILD_TYPE=Release)
if [ "${1:-}" = "--sanitize" ]; then
    build=$root/build-sanitize
    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXARON_SANITIZE=ON)
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
elif [ "${1:-}" = "--tsan" ]; then
    build=$root/build-tsan
    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXARON_TSAN=ON)
    # Any report fails the program that made it, and so its test.
    export TSAN_OPTIONS=halt_on_error=1:abort_on_error=1:second_deadlock_stack=1
fi
werror=OFF
if [ -n "${CI:-}" ]; then werror=ON; fi
cmake -S "$root" -B "$build" "${flags[@]}" -DVEXARON_WERROR=$werror > /dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
ctest --output-on-failure -j"$(nproc)"
if [ -z "${1:-}" ] && command -v python3 > /dev/null 2>&1; then
    # The match tool's own tests (its real-xboard test is skipped where xboard is missing).
    python3 -m unittest discover -s "$root/tools/match/tests" 2>&1 | tail -n 4
fi
