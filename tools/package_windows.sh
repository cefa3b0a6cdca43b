#!/usr/bin/env bash
# Builds the Windows release archive build-windows-package/vexaron-<version>-windows-x64.zip and
# prints its path: vexaron.exe (cross-compiled with MinGW-w64, statically linked), the
# recommended vexaron.ini, vexaron.ini.example, the README and the copyright note, all text files
# with Windows line ends, in one folder vexaron-<version>/. The version is the project's own
# (CMakeLists.txt). Needs cmake, g++-mingw-w64-x86-64-posix and python3.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-windows-package
version=$(sed -n 's/^project(vexaron VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "no version in CMakeLists.txt" >&2; exit 1; }
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DVEXARON_TESTS=OFF > /dev/null
cmake --build "$build" -j"$(nproc)" --target vexaron > /dev/null
x86_64-w64-mingw32-strip -o "$build/vexaron-stripped.exe" "$build/vexaron.exe"
zip=$build/vexaron-$version-windows-x64.zip
python3 - "$zip" "vexaron-$version" "$build/vexaron-stripped.exe" "$root" <<'PY'
import sys, zipfile
zip_path, folder, exe, root = sys.argv[1:]
def crlf(path):
    text = open(path, 'rb').read().replace(b'\r\n', b'\n')
    return text.replace(b'\n', b'\r\n')
entries = [
    ('vexaron.exe', open(exe, 'rb').read()),
    ('vexaron.ini', crlf(root + '/vexaron.ini')),
    ('vexaron.ini.example', crlf(root + '/vexaron.ini.example')),
    ('README.txt', crlf(root + '/README.md')),
    ('copyright.txt', crlf(root + '/packaging/copyright')),
]
# A fixed date for every entry: the same sources give the same archive.
with zipfile.ZipFile(zip_path, 'w', zipfile.ZIP_DEFLATED) as z:
    for name, data in entries:
        info = zipfile.ZipInfo(folder + '/' + name, date_time=(2026, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        info.external_attr = 0o644 << 16
        z.writestr(info, data)
PY
echo "$zip"
