#!/usr/bin/env bash
# Builds the Debian package vexaron_<version>_<arch>.deb (Release, without the tests) into
# build-package/ and prints its path. Needs cmake, g++ and dpkg-dev (dpkg-shlibdeps works out
# the package's dependencies from the binary).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-package
# The package's prefix is /usr: the plugin file names the installed settings file by its path.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVEXARON_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr > /dev/null
cmake --build "$build" -j"$(nproc)" > /dev/null
(cd "$build" && cpack -G DEB > /dev/null)
ls "$build"/vexaron_*.deb
