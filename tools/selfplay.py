#!/usr/bin/env python3
"""Vexaron against Vexaron with other settings under cutechess-cli: an SPRT or a fixed number of
games between a candidate configuration and a base one, to keep a change only when games show a
gain.

Each side runs in a folder of its own whose vexaron.ini is the recommended settings file with the
side's extra entries after it ("time_adjust 80" becomes "* time_adjust 80"). Openings come from
the shared balanced positions, each played with both colours. A change to the engine itself is
tried as two builds: --engine the candidate's, --base-engine the base's, with no entries.

Usage:
  tools/selfplay.py --candidate "time_adjust 80" [--base ""] [--tc 10+0.1] [--games 400]
      [--sprt] [--concurrency N] [--engine build/vexaron] [--out DIR] [--cutechess PATH]

Prints cutechess's running score and, with --sprt, its SPRT verdict (elo0=0 elo1=5 alpha=0.05
beta=0.05); the last lines of the output are the result to quote.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
sys.path.insert(0, HERE)
from cutechess_match import DEFAULT_OPENINGS, find_cutechess  # noqa: E402


def settings_text(extra):
    with open(os.path.join(REPO, "vexaron.ini")) as f:
        text = f.read()
    for entry in filter(None, (e.strip() for e in extra.split(","))):
        text += "\n* %s\n" % entry
    return text


def parse_tc(tc):
    """(moves per session or 0, base seconds, increment seconds) of a cutechess time control."""
    moves = 0
    if "/" in tc:
        moves, tc = tc.split("/", 1)
        moves = int(moves)
    base, _, inc = tc.partition("+")
    if ":" in base:
        minutes, seconds = base.split(":")
        base = 60 * float(minutes) + float(seconds)
    return moves, float(base), float(inc or 0)


def lowest_clocks(pgn_path, tc):
    """The lowest clock each player had left after a move, over all games of the file, from the
    time each move took as cutechess-cli writes it ("{+0.31/9 0.52s}")."""
    moves_per_session, base, inc = parse_tc(tc)
    lowest = {}
    with open(pgn_path) as f:
        text = f.read()
    for game in text.split("[Event ")[1:]:
        names = {c: re.search(r'\[%s "([^"]*)"' % c, game).group(1) for c in ("White", "Black")}
        fen = re.search(r'\[FEN "([^"]+)"', game)
        side = "Black" if fen and fen.group(1).split()[1] == "b" else "White"
        body = game[game.find("\n\n"):]
        clock = {"White": base, "Black": base}
        made = {"White": 0, "Black": 0}
        for used in re.findall(r"\{[^}]*?(\d+(?:\.\d+)?)s\}", body):
            clock[side] -= float(used)
            name = names[side]
            lowest[name] = min(lowest.get(name, base), clock[side])
            clock[side] += inc
            made[side] += 1
            if moves_per_session and made[side] % moves_per_session == 0:
                clock[side] += base
            side = "Black" if side == "White" else "White"
    return lowest


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--candidate", required=True, help="settings entries, comma-separated")
    ap.add_argument("--base", default="", help="the base's entries (default: none)")
    ap.add_argument("--tc", default="10+0.1")
    ap.add_argument("--games", type=int, default=400)
    ap.add_argument("--sprt", action="store_true")
    ap.add_argument("--concurrency", type=int, default=max(1, (os.cpu_count() or 2) - 2))
    ap.add_argument("--engine", default=os.path.join(REPO, "build", "vexaron"))
    ap.add_argument("--base-engine", default=None,
                    help="another binary for the base (default: --engine), to compare builds")
    ap.add_argument("--openings", default=DEFAULT_OPENINGS)
    ap.add_argument("--out", default=None)
    ap.add_argument("--cutechess", default=None)
    args = ap.parse_args(argv)
    cutechess = find_cutechess(args.cutechess)
    if not cutechess:
        return 2
    out = os.path.abspath(args.out or tempfile.mkdtemp(prefix="vexaron-selfplay-"))
    os.makedirs(out, exist_ok=True)
    sides = []
    engines = {"candidate": args.engine, "base": args.base_engine or args.engine}
    for name, extra in (("candidate", args.candidate), ("base", args.base)):
        folder = os.path.join(out, name)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "vexaron.ini"), "w") as f:
            f.write(settings_text(extra))
        sides += ["-engine", "name=" + name, "cmd=" + os.path.abspath(engines[name]), "dir=" + folder,
                  "proto=uci"]
    cmd = [cutechess] + sides + [
        "-each", "tc=" + args.tc, "timemargin=100",
        "-games", "2", "-rounds", str(args.games // 2), "-repeat",
        "-openings", "file=" + args.openings, "format=epd", "order=random",
        "-draw", "movenumber=40", "movecount=8", "score=10",
        "-resign", "movecount=4", "score=800",
        "-maxmoves", "200",
        "-concurrency", str(args.concurrency),
        "-pgnout", os.path.join(out, "games.pgn")]
    if args.sprt:
        cmd += ["-sprt", "elo0=0", "elo1=5", "alpha=0.05", "beta=0.05"]
    print("selfplay: %s vs %s at %s in %s" % (args.candidate, args.base or "(none)", args.tc, out),
          flush=True)
    with open(os.path.join(out, "cutechess.log"), "w") as log:
        proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                stdin=subprocess.DEVNULL)
        for line in proc.stdout:
            log.write(line)
            if line.startswith(("Score of", "Elo difference", "SPRT", "Finished match")) or \
                    "loses on time" in line or "illegal" in line.lower() or "disconnect" in line:
                print(line.rstrip(), flush=True)
        status = proc.wait()
    pgn = os.path.join(out, "games.pgn")
    if os.path.exists(pgn):
        for name, seconds in sorted(lowest_clocks(pgn, args.tc).items()):
            print("lowest clock after a move: %s %.2f s" % (name, seconds), flush=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
