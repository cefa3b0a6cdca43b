#!/usr/bin/env python3
"""Vexaron against a list of Debian's chess engines under cutechess-cli, one match each, with a
Markdown table of the results.

Every match is a tools/cutechess_match.py match (the same openings rule, adjudication and checks
of how each game ended): GAMES games per opponent from the shared balanced openings, half with
Black to move, each opening with colours swapped, at TC (default 40 moves in a minute), with the
settings file (default: the recommended vexaron.ini) in Vexaron's working folder. Any illegal
move, loss on time, crash, disconnection, stall, move out of turn or false claim by Vexaron
fails the gauntlet; so does a match that could not be played.

Usage:
  tools/gauntlet.py [--engine build/vexaron] [--settings vexaron.ini|none]
      [--opponents fairymax,phalanx,sjeng,hoichess,gnuchess] [--games 10] [--tc 40/60]
      [--concurrency 4] [--proto xboard|uci] [--seed N] [--out DIR] [--cutechess PATH]

Prints, per opponent: games, Vexaron's wins, draws and losses, its score, the Elo difference with
its 95% error (from the games' scores by cutechess-cli's rule, with the exact normal quantile
where cutechess-cli approximates it), and the command that plays
that match again (the same openings, by its seed). Each match's PGN and log are in DIR/OPPONENT.

Exit status: 0 when every game of every match ended normally, 1 otherwise.
"""
import argparse
import math
import os
import re
import shlex
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import cutechess_match  # noqa: E402

DEFAULT_OPPONENTS = "fairymax,phalanx,sjeng,hoichess,gnuchess"


def elo_estimate(wins, draws, losses):
    """(Elo difference, half width of its 95% interval) from a match's results, the way
    cutechess-cli gives them: the logistic Elo of the mean score, the interval from the standard
    error of the per-game scores. None for either when it is not finite (no game, or a score of
    0 or 100%)."""
    games = wins + draws + losses
    if games == 0:
        return None, None
    score = (wins + 0.5 * draws) / games
    if score <= 0.0 or score >= 1.0:
        return None, None

    def elo(p):
        return -400.0 * math.log10(1.0 / p - 1.0)

    variance = (wins * (1.0 - score) ** 2 + draws * (0.5 - score) ** 2 +
                losses * (0.0 - score) ** 2) / games
    margin = 1.959963984540054 * math.sqrt(variance / games)
    low, high = score - margin, score + margin
    if low <= 0.0 or high >= 1.0:
        return elo(score), None
    return elo(score), (elo(high) - elo(low)) / 2.0


def format_elo(wins, draws, losses):
    value, error = elo_estimate(wins, draws, losses)
    if value is None:
        games = wins + draws + losses
        if games == 0:
            return "n/a"
        return "+inf" if wins + 0.5 * draws == games else "-inf"
    value = round(value) + 0.0  # no "-0"
    return "%+.0f ± %s" % (value, "inf" if error is None else "%.0f" % error)


def replay_command(args, opponent, seed, out):
    """The tools/cutechess_match.py command line that plays one opponent's match again."""
    words = [os.path.join("tools", "cutechess_match.py"), "--opponent", opponent,
             "--games", str(args.games), "--tc", args.tc, "--proto", args.proto,
             "--engine", args.engine, "--settings", args.settings,
             "--openings", args.openings, "--concurrency", str(args.concurrency),
             "--timemargin", str(args.timemargin), "--seed", str(seed), "--out", out]
    return " ".join(shlex.quote(w) for w in words)


def markdown_table(args, rows):
    lines = ["| opponent | games | W-D-L (Vexaron) | score | Elo (95%) | command |",
             "|---|---|---|---|---|---|"]
    for row in rows:
        games = row["games"]
        points = row["wins"] + 0.5 * row["draws"]
        score = "%.1f%%" % (100.0 * points / games) if games else "n/a"
        lines.append("| %s | %d | %d-%d-%d | %s | %s | `%s` |" % (
            row["opponent"], games, row["wins"], row["draws"], row["losses"], score,
            format_elo(row["wins"], row["draws"], row["losses"]), row["command"]))
    return "\n".join(lines)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--engine", default=cutechess_match.DEFAULT_ENGINE)
    parser.add_argument("--settings", default=cutechess_match.DEFAULT_SETTINGS,
                        help="settings file for Vexaron's working folder ('none': no file)")
    parser.add_argument("--opponents", default=DEFAULT_OPPONENTS,
                        help="comma-separated: names known to cutechess_match.py or commands")
    parser.add_argument("--games", type=int, default=10, help="games per opponent (even)")
    parser.add_argument("--tc", default="40/60")
    parser.add_argument("--concurrency", type=int, default=4)
    parser.add_argument("--proto", choices=("xboard", "uci"), default="xboard")
    parser.add_argument("--openings", default=cutechess_match.DEFAULT_OPENINGS)
    parser.add_argument("--timemargin", type=int, default=50)
    parser.add_argument("--seed", type=int, default=None,
                        help="opening seed of the first match; the next ones count up from it")
    parser.add_argument("--out", default=None)
    parser.add_argument("--cutechess", default=None)
    args = parser.parse_args(argv)
    if args.games < 2 or args.games % 2:
        parser.error("--games must be even: each opening is played with both colours")
    if args.concurrency < 1:
        parser.error("--concurrency must be at least 1")
    args.engine = os.path.abspath(args.engine)
    if args.settings != "none":
        args.settings = os.path.abspath(args.settings)
    args.openings = os.path.abspath(args.openings)
    opponents = [o.strip() for o in args.opponents.split(",") if o.strip()]
    if not opponents:
        parser.error("--opponents names no engine")
    cutechess = cutechess_match.find_cutechess(args.cutechess)
    if not cutechess:
        return 1
    out = os.path.abspath(args.out or tempfile.mkdtemp(prefix="vexaron-gauntlet-"))
    os.makedirs(out, exist_ok=True)
    print("gauntlet: %s with %s, %d games each at %s, concurrency %d; results in %s" % (
        args.engine, args.settings, args.games, args.tc, args.concurrency, out), flush=True)

    rows = []
    failed = []
    for index, opponent in enumerate(opponents):
        # One folder per opponent, named by its whole entry: the same program with other
        # arguments is another opponent.
        folder = os.path.join(out, re.sub(r"[^A-Za-z0-9._-]+", "_", opponent).strip("_"))
        match_args = cutechess_match.build_parser().parse_args(
            ["--opponent", opponent, "--games", str(args.games), "--tc", args.tc,
             "--engine", args.engine, "--settings", args.settings, "--proto", args.proto,
             "--openings", args.openings, "--out", folder, "--timemargin", str(args.timemargin),
             "--concurrency", str(args.concurrency)] +
            (["--seed", str(args.seed + index)] if args.seed is not None else []))
        result = cutechess_match.play_match(match_args, cutechess,
                                            echo=lambda text: print(text, flush=True))
        seed = result["seed"] if result["seed"] is not None else 0
        result["command"] = replay_command(args, opponent, seed, folder)
        rows.append(result)
        if result["status"] != 0 or result["problems"]:
            failed.append(result)

    print()
    print(markdown_table(args, rows))
    if failed:
        print()
        print("gauntlet: FAILED")
        for result in failed:
            where = " (games and log in %s)" % result["out"] if result["out"] else ""
            print("  %s%s:" % (result["opponent"], where))
            for problem in result["problems"] or ["the match did not run"]:
                print("    " + problem)
        return 1
    print()
    print("gauntlet: every game of every match ended normally")
    return 0


if __name__ == "__main__":
    sys.exit(main())
