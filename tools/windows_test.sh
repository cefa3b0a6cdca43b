#!/usr/bin/env bash
# Builds vexaron.exe with MinGW-w64 and tests it under Wine:
#  - the unit tests, cross-built (GoogleTest built from Debian's sources in /usr/src/googletest)
#    and run by CTest through Wine;
#  - the bench signature and the perft tool's check of the standard positions;
#  - transcripts (tests/windows/transcripts/*.txt) fed to vexaron.exe, through a Windows pipe as
#    WinBoard gives it and from a disk file, whose output must equal the Linux engine's line by
#    line, apart from Windows' CRLF line ends and the time column of thinking lines.
# Needs cmake, g++, g++-mingw-w64-x86-64-posix, wine (wine64) and libgtest-dev.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-windows
gtest=$root/build-windows-gtest
linux=$root/build-windows-reference
toolchain=$root/cmake/mingw-w64-x86_64.cmake
jobs=$(nproc)
werror=OFF
if [ -n "${CI:-}" ]; then werror=ON; fi

# Wine in its own prefix, quiet, and with one server kept running for the whole run (a server
# that comes and goes between the many short test processes sometimes fails to start one).
# wineboot then starts Wine's own services with no pipe of ours open: a service started later
# by a test would keep that test's output pipe open for as long as the server runs.
export WINEPREFIX=${VEXARON_WINEPREFIX:-${TMPDIR:-/tmp}/vexaron-wine}
export WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
"$wineserver" -p || true  # status 2: a server for this prefix is running already
"$wine" wineboot -i < /dev/null > /dev/null 2>&1
trap '"$wineserver" -k || true' EXIT

echo "== GoogleTest for MinGW-w64"
if [ ! -e "$gtest/install/lib/cmake/GTest/GTestConfig.cmake" ]; then
    cmake -S /usr/src/googletest -B "$gtest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$gtest/install" > /dev/null
    cmake --build "$gtest" -j"$jobs" > /dev/null
    cmake --install "$gtest" > /dev/null
fi

echo "== vexaron.exe and the tests, cross-built"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DVEXARON_WERROR=$werror -DGTest_DIR="$gtest/install/lib/cmake/GTest" > /dev/null
cmake --build "$build" -j"$jobs"
exe=$build/vexaron.exe
# Self-contained: no DLL but those of Windows itself.
dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
echo "vexaron.exe imports: $dlls"
for dll in $dlls; do
    case $dll in
        kernel32.dll|msvcrt.dll|user32.dll|advapi32.dll|ws2_32.dll|ucrtbase.dll|api-ms-win-*) ;;
        *) echo "FAIL: vexaron.exe needs $dll"; exit 1 ;;
    esac
done

echo "== unit tests under Wine"
(cd "$build" && ctest --output-on-failure -j"$jobs" | tail -n 3)

echo "== the Linux engine for reference"
cmake -S "$root" -B "$linux" -DCMAKE_BUILD_TYPE=Release -DVEXARON_TESTS=OFF > /dev/null
cmake --build "$linux" -j"$jobs" --target vexaron > /dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"; "$wineserver" -k || true' EXIT

echo "== bench signature and perft under Wine"
signature=$(tr -d '[:space:]' < "$root/tests/data/bench_signature.txt")
nodes=$("$wine" "$build/tools/vexaron-bench.exe" --depth 4 | tr -d '\r' | sed -n 's/^Nodes searched: //p')
if [ "$nodes" != "$signature" ]; then
    echo "FAIL: the Windows bench searched $nodes nodes, the signature is $signature"; exit 1
fi
echo "bench signature $nodes"
perft=$("$wine" "$build/tools/vexaron-perft.exe" --epd "$root/tests/data/standard.epd" --max-depth 3 2> /dev/null \
    | tr -d '\r' | tail -n 1)
if [ "$perft" != "18 passed, 0 failed" ]; then echo "FAIL: perft: $perft"; exit 1; fi
echo "perft: $perft"

echo "== transcripts: vexaron.exe against the Linux engine"
# Thinking lines ("ply score time nodes pv") carry the time in centiseconds, which no two runs
# share; everything else must match.
# UCI's info lines carry the time in milliseconds and the speed.
normalise() {
    sed -e 's/\r$//' -E -e 's/^( *[0-9]+ -?[0-9]+ )[0-9]+ /\1<time> /' \
        -e 's/ nps [0-9]+ time [0-9]+ / nps <nps> time <time> /' "$1"
}
# The hash keys, drawn afresh at every new game and set-up from the clock's whole seconds, as the
# status line after each move shows them: the engines' searches are compared with equal keys.
keys() { grep -oE '\([0-9a-f]+,[0-9a-f]+\)\s*$' "$1" | tr -d ' \r' | tr '\n' ' ' || true; }
runOne() {  # WAY INPUT SETTINGS-FILE FOLDER
    local way=$1 input=$2 ini=$3 dir=$4/$1
    mkdir -p "$dir"
    rm -f "$dir/vexaron.ini"
    if [ "$ini" != - ]; then
        if [ "$way" = linux ]; then tr -d '\r' < "$ini" > "$dir/vexaron.ini"; else cp "$ini" "$dir/vexaron.ini"; fi
    fi
    case $way in
        linux) (cd "$dir" && timeout 60 "$linux/vexaron" < "$input" > "$dir.out") ;;
        pipe) (cd "$dir" && timeout 60 "$wine" "$build/tests/pipe_feeder.exe" "$exe" < "$input" > "$dir.out") ;;
        file) (cd "$dir" && timeout 60 "$wine" "$exe" < "$input" > "$dir.out") ;;
    esac
}
failures=0
# run NAME INPUT SETTINGS-FILE MARKER: the input in fresh working folders holding the settings
# file as vexaron.ini (none for "-"), to the Linux engine and to vexaron.exe through a Windows
# pipe and from a file. The three start together just after the clock turns a second, the Linux
# engine a little later as Wine starts slower, so that they draw the same keys; a run where they
# did not (a second turned in between) is repeated. The Linux output must contain MARKER (the
# scenario did happen) and each Windows output must equal it.
run() {
    local name=$1 input=$2 ini=$3 marker=$4 dir=$work/$1 attempt way
    for attempt in 1 2 3 4 5; do
        python3 -c 'import time; time.sleep(1.05 - time.time() % 1)'
        runOne pipe "$input" "$ini" "$dir" &
        runOne file "$input" "$ini" "$dir" &
        sleep 0.25
        runOne linux "$input" "$ini" "$dir"
        wait
        [ "$(keys "$dir/linux.out")" = "$(keys "$dir/pipe.out")" ] &&
            [ "$(keys "$dir/linux.out")" = "$(keys "$dir/file.out")" ] && break
    done
    for way in linux pipe file; do normalise "$dir/$way.out" > "$dir/$way.normal"; done
    if ! grep -qF -- "$marker" "$dir/linux.normal"; then
        echo "FAIL $name: the Linux engine's output lacks \"$marker\""; failures=$((failures + 1)); return
    fi
    if ! grep -q $'\r$' "$dir/pipe.out"; then
        echo "FAIL $name: vexaron.exe wrote no CRLF line ends"; failures=$((failures + 1)); return
    fi
    for way in pipe file; do
        if ! diff -u "$dir/linux.normal" "$dir/$way.normal" > "$dir/$way.diff"; then
            echo "FAIL $name ($way): vexaron.exe differs from the Linux engine:"
            head -n 30 "$dir/$way.diff"
            failures=$((failures + 1))
            return
        fi
    done
    echo "ok   $name ($(wc -l < "$dir/linux.normal") lines, attempt $attempt)"
}
t=$root/tests/windows/transcripts
crlf=$work/vexaron-crlf.ini
sed -e 's/$/\r/' "$root/vexaron.ini" > "$crlf"
run startup "$t/startup.txt" - "feature done=1"
run game_to_mate "$t/game_to_mate.txt" - "1-0 {White mates}"
run edit "$t/edit.txt" - "move a8f8"
run takeback "$t/takeback.txt" - "Undoing move 1. d2-d4"
run settings_recommended "$t/settings.txt" "$root/vexaron.ini" "[vexaron] time adjust  = 76"
run settings_crlf "$t/settings.txt" "$crlf" "[vexaron] time adjust  = 76"
run settings_example "$t/settings.txt" "$root/vexaron.ini.example" "vexaron.ini found. Loading values"
run analysis_exit "$t/analysis_exit.txt" - "move b1c3"
run move_now "$t/move_now.txt" - "Undoing move 1. d2-d3"
# UCI, searches small enough that the table's keys (which UCI does not show) change nothing.
run uci "$t/uci.txt" - "bestmove a1a8"

if [ "$failures" -gt 0 ]; then echo "$failures transcript(s) failed"; exit 1; fi

echo "== the release archive"
zip=$("$root/tools/package_windows.sh")
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$work/unpacked"
folder=$(echo "$work"/unpacked/vexaron-*)
for f in vexaron.exe vexaron.ini vexaron.ini.example README.txt copyright.txt; do
    [ -s "$folder/$f" ] || { echo "FAIL: $f missing from $zip"; exit 1; }
done
if grep -q $'[^\r]$' "$folder/README.txt"; then echo "FAIL: README.txt has lines without CRLF"; exit 1; fi
# The archive's engine, in its own folder as WinBoard starts it, reads its settings and plays.
out=$(cd "$folder" && printf 'xboard\nprotover 2\nnew\nsd 3\ngo\nquit\n' \
    | timeout 60 "$wine" "$build/tests/pipe_feeder.exe" vexaron.exe | tr -d '\r')
for want in "vexaron.ini found" "time adjust  = 76" "move "; do
    grep -qF "$want" <<< "$out" || { echo "FAIL: the archive's engine did not print \"$want\""; exit 1; }
done
echo "ok   $(basename "$zip")"
echo "Windows tests passed"
