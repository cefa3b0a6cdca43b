#!/usr/bin/env bash
# Builds the Debian package, installs it with apt-get (needs root), checks the installed files
# and plays one short game inside xboard with the engine found on the PATH, as a user who
# installed the package would. Needs xboard, xvfb and fairymax.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deb=$("$root/tools/package.sh")
echo "package: $deb"
dpkg -c "$deb"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" > /dev/null
for f in /usr/games/vexaron /usr/share/games/plugins/xboard/vexaron.eng /usr/share/man/man6/vexaron.6.gz \
         /usr/share/doc/vexaron/vexaron.ini /usr/share/doc/vexaron/vexaron.ini.example \
         /usr/share/doc/vexaron/README.md; do
    test -f "$f" || { echo "missing after installation: $f"; exit 1; }
done
man -l /usr/share/man/man6/vexaron.6.gz | grep -q "vexaron - chess engine" || { echo "manual page unreadable"; exit 1; }
export PATH=$PATH:/usr/games
command -v vexaron > /dev/null || { echo "vexaron is not on the PATH"; exit 1; }

# One game in xboard: the engine is named by its command only, as xboard's engine list names
# it; xboard installs the plugin file by itself (autoInstall) into the settings it saves.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/engine"
cp /usr/share/doc/vexaron/vexaron.ini "$work/engine/"
timeout 300 xvfb-run -a xboard -noGUI -matchGames 1 -fcp vexaron -fd "$work/engine" -scp fairymax \
    -tc 0:10 -inc 0.1 -xexit -testLegality true -testClaims true -autoCallFlag true \
    -settingsFile "$work/xboardrc" -saveSettingsFile "$work/xboardrc" -saveSettingsOnExit true \
    -debugMode true -nameOfDebugFile "$work/debug.txt" -saveGameFile "$work/game.pgn" > "$work/out.txt" 2>&1 || true
result=$(grep -a -m1 ">first : result" "$work/debug.txt" || true)
echo "game: ${result:-none}"
moves=$(grep -a -c "<first : move " "$work/debug.txt" || true)
[ "$moves" -gt 0 ] || { echo "the installed engine made no move"; tail -n 30 "$work/debug.txt"; exit 1; }
if grep -a -qi "forfeit\|false .* claim\|illegal move" <<< "$result"; then echo "abnormal ending"; exit 1; fi
grep -q "^vexaron$" "$work/xboardrc" || { echo "xboard did not list the installed engine"; exit 1; }
echo "installed package: ok ($moves engine moves; xboard lists vexaron among its engines)"
