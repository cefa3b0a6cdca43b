#!/usr/bin/env bash
# Builds the engine (Release) and starts it: inside xboard when xboard and a display are
# available, otherwise at the console. The engine reads vexaron.ini from its working folder,
# which is $VEXARON_DIR (default: play/ in the repository); a folder without one gets a copy of
# the recommended vexaron.ini.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$root/build" --target vexaron -j"$(nproc)" > /dev/null
workdir=${VEXARON_DIR:-$root/play}
mkdir -p "$workdir"
# The recommended settings, unless the folder has its own.
[ -e "$workdir/vexaron.ini" ] || cp "$root/vexaron.ini" "$workdir/vexaron.ini"
if command -v xboard > /dev/null 2>&1 && [ -n "${DISPLAY:-}" ]; then
    exec xboard -fcp "$root/build/vexaron" -fd "$workdir" -fn Vexaron "$@"
fi
cd "$workdir"
exec "$root/build/vexaron" "$@"
