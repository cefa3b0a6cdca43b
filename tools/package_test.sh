#!/usr/bin/env bash
# Builds the Debian package, installs it with apt-get (needs root), checks the installed files,
# plays one short game inside xboard with the engine found on the PATH and no settings file, as
# a user who installed the package would, then one with the engine as xboard's engine list
# starts it, and checks that the recommended settings are in force there and only there. Needs
# xboard, xvfb and hoichess.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deb=$("$root/tools/package.sh")
echo "package: $deb"
dpkg -c "$deb"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --reinstall "$deb" > /dev/null
recommended=/usr/share/vexaron/vexaron.ini
plugin=/usr/share/games/plugins/xboard/vexaron.eng
gnome=/usr/share/doc/vexaron/gnome-chess-engines.conf
for f in /usr/games/vexaron /usr/games/vexaron-recommended $plugin /usr/share/man/man6/vexaron.6.gz \
         $recommended /usr/share/doc/vexaron/vexaron.ini /usr/share/doc/vexaron/vexaron.ini.example \
         /usr/share/doc/vexaron/README.md $gnome; do
    test -f "$f" || { echo "missing after installation: $f"; exit 1; }
done
cmp "$root/vexaron.ini" "$recommended" || { echo "$recommended is not the recommended file"; exit 1; }
man -l /usr/share/man/man6/vexaron.6.gz | grep -q "vexaron - chess engine" || { echo "manual page unreadable"; exit 1; }
export PATH=$PATH:/usr/games
command -v vexaron > /dev/null || { echo "vexaron is not on the PATH"; exit 1; }
# The plugin's second line is the command xboard lists and runs, and its nickname in the list;
# pychess takes the whole line as the name of a program to find on the PATH.
listed=$(sed -n 2p "$plugin")
[ "$listed" = "vexaron-recommended" ] || { echo "unexpected plugin command: $listed"; exit 1; }
command -v "$listed" > /dev/null || { echo "the plugin's command $listed is no program on the PATH"; exit 1; }
# gnome-chess's entry names a binary on the PATH too, and asks for no delay before each move.
gnome_binary=$(sed -n 's/^binary=//p' "$gnome")
[ "$gnome_binary" = "$listed" ] || { echo "gnome-chess entry runs $gnome_binary"; exit 1; }
grep -q "^delay-before-move=0$" "$gnome" || { echo "gnome-chess entry keeps a delay"; exit 1; }
grep -q "^protocol=cecp$" "$gnome" || { echo "gnome-chess entry names no engine protocol"; exit 1; }

work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
mkdir -p "$work/plain" "$work/listed" "$work/lines"

# The installed command plays through protocol 2 with the recommended file, from a folder with no
# settings file: a game xboard opens (a depth limit, a move, a ping answered after it), and
# gnome-chess's opening (no "new" and no clock; the engine answers a move as Black). The input
# ends without "quit", which would end a search at once: the engine plays its move, then exits.
lines=$(cd "$work/lines" && printf 'xboard\nprotover 2\nnew\nsd 4\ngo\nping 1\n' | "$listed")
grep -q "^move [a-h][1-8][a-h][1-8]" <<< "$lines" || { echo "$listed made no move"; exit 1; }
grep -q "^pong 1$" <<< "$lines" || { echo "$listed did not answer the ping"; exit 1; }
grep -q "^$recommended found. Loading values" <<< "$lines" ||
    { echo "$listed did not read $recommended"; exit 1; }
lines=$(cd "$work/lines" && printf 'xboard\nrandom\nhard\ne2e4\nping 2\n' | "$listed")
grep -q "^move [a-h][1-8][a-h][1-8]" <<< "$lines" || { echo "$listed made no move as Black"; exit 1; }
grep -q "^pong 2$" <<< "$lines" || { echo "$listed did not answer the ping as Black"; exit 1; }
echo "protocol 2: $listed plays with $recommended"

# The recommended file's entries of listed keys as UCI option lines, under the option names of
# the README's table of keys: "* use_three_fold_rep 1" is "option name Claim Threefold
# Repetition type check default true", "* time_adjust 76" "... spin default 76 ...".
uci_options() { (cd "$1" && shift && printf 'uci\nquit\n' | "$@"); }
expected=$(sed -n 's/^\* \([a-z_0-9]*\) \([0-9]*\)$/\1 \2/p' "$recommended")
[ -n "$expected" ] || { echo "no entries in $recommended"; exit 1; }
plain_options=$(uci_options "$work/plain" vexaron)
# shellcheck disable=SC2086  # the listed command is split into words as xboard splits it
listed_options=$(uci_options "$work/listed" $listed)
checked=0
while read -r key value; do
    # UCI plays the played engine without a settings file too: that entry shows nothing here.
    [ "$key" = played_engine ] && continue
    name=$(sed -n "s/^| \`$key\` | [^|]* | [^|]* | \([^|(]*[^|( ]\) | .*/\1/p" "$root/README.md")
    [ -n "$name" ] || continue
    checked=$((checked + 1))
    line=$(grep "^option name $name type " <<< "$listed_options") || { echo "no option $name"; exit 1; }
    case "$line" in
        *"type check"*) want=$([ "$value" = 1 ] && echo true || echo false) ;;
        *) want=$value ;;
    esac
    grep -q " default $want\( \|$\)" <<< "$line" || { echo "listed engine: $line, not $value"; exit 1; }
    # Without the option the engine has its built-in values: none of these entries is among them.
    grep -q "^option name $name type .* default $want\( \|$\)" <<< "$plain_options" &&
        { echo "plain vexaron already has $name = $want: the check would prove nothing"; exit 1; }
done <<< "$expected"
[ "$checked" -ge 4 ] || { echo "only $checked listed keys in $recommended"; exit 1; }
echo "UCI options: the listed command has the $checked recommended values of listed keys, plain vexaron none"

# One game in xboard: the engine is named by its command only, in a folder without a settings
# file, so it plays the built-in defaults; xboard installs the plugin file by itself
# (autoInstall) into the settings it saves. The opponent is HoiChess: Fairy-Max 5.0b died of a
# segmentation fault within the first move in most such games under xboard (a race of its own:
# with its input passed through tee it played on).
# xboard ignores SIGTERM: a hung game is ended with SIGKILL 10 s after the timeout.
play() {  # play NAME FOLDER XBOARD-ENGINE-OPTIONS...
    local name=$1 folder=$2
    shift 2
    (cd "$folder" && timeout -k 10 300 xvfb-run -a xboard -noGUI -matchGames 1 "$@" -scp hoichess \
        -tc 0:10 -inc 0.1 -xexit -testLegality true -testClaims true -autoCallFlag true \
        -settingsFile "$work/xboardrc" -saveSettingsFile "$work/xboardrc" -saveSettingsOnExit true \
        -debugMode true -nameOfDebugFile "$work/$name-debug.txt" -saveGameFile "$work/$name.pgn" \
        > "$work/$name-out.txt" 2>&1) || true
    local debug=$work/$name-debug.txt result moves
    result=$(grep -a -m1 ">first : result" "$debug" || true)
    moves=$(grep -a -c "<first : move " "$debug" || true)
    echo "$name game: ${result:-none} ($moves engine moves)"
    [ "$moves" -gt 0 ] || { echo "the installed engine made no move"; tail -n 30 "$debug"; exit 1; }
    if grep -a -qi "forfeit\|false .* claim\|illegal move" <<< "$result"; then echo "abnormal ending"; exit 1; fi
}
play plain "$work/plain" -fcp vexaron
grep -a -q "<first : No vexaron.ini file found - setting internal default values." "$work/plain-debug.txt" ||
    { echo "the plain engine did not run on its built-in values"; exit 1; }
grep -a -q "$recommended" "$work/plain-debug.txt" && { echo "the plain engine read $recommended"; exit 1; }
# xboard quotes an entry of several words; a one-word command stands as it is.
grep -qx "\"\?$listed\"\?" "$work/xboardrc" || { echo "xboard did not list the installed engine"; exit 1; }

# The same as a user who picks Vexaron from the engine list: xboard -fe loads the list's entry
# by its nickname, here from a folder with no settings file at all.
play listed "$work/listed" -fe "$listed"
grep -a -q "StartChildProcess (dir=\".\") $listed\$" "$work/listed-debug.txt" ||
    { echo "xboard did not start the listed command"; grep -a StartChildProcess "$work/listed-debug.txt"; exit 1; }
grep -a -q "<first : $recommended found. Loading values" "$work/listed-debug.txt" ||
    { echo "the listed engine did not read $recommended"; exit 1; }
grep -a -q "<first : \[vexaron\] time adjust  = 76" "$work/listed-debug.txt" ||
    { echo "the listed engine does not echo the recommended time_adjust"; exit 1; }
echo "installed package: ok (xboard lists \"$listed\", which plays with $recommended; plain vexaron with its defaults)"
