#!/usr/bin/env python3
"""Nodes per second of UCI engines side by side: each engine searches the same positions for the
same time with the same threads and table size, the engines taking turns position by position,
and the figures of each search (depth, nodes, nodes per second as the engine reports them) are
printed with each engine's totals.

Usage:
  tools/nps_compare.py [--time 3] [--threads 1] [--hash 64] ENGINE [ENGINE ...]

An ENGINE is a command (its words separated by blanks). Needs python-chess
(PYTHONPATH=$(../shared/clients/unpack-python-chess.sh)).
"""
import argparse
import shlex

import chess
import chess.engine

# Two middlegames and two endgames.
POSITIONS = [
    "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "6k1/5pp1/4p2p/8/3P4/4PK2/5PPP/8 w - - 0 30",
]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("engines", nargs="+")
    ap.add_argument("--time", type=float, default=3.0, help="seconds a position (default 3)")
    ap.add_argument("--threads", type=int, default=1)
    ap.add_argument("--hash", type=int, default=64, help="table size in MB (default 64)")
    args = ap.parse_args()
    engines = []
    for command in args.engines:
        e = chess.engine.SimpleEngine.popen_uci(shlex.split(command))
        e.configure({"Threads": args.threads, "Hash": args.hash})
        engines.append((e.id.get("name", command), e))
    totals = {name: [0, 0.0] for name, _ in engines}
    for fen in POSITIONS:
        for name, e in engines:
            board = chess.Board(fen)
            info = e.analyse(board, chess.engine.Limit(time=args.time), game=object())
            nodes = info.get("nodes", 0)
            seconds = info.get("time", args.time) or args.time
            totals[name][0] += nodes
            totals[name][1] += seconds
            print("%-28s %-62s depth %2d  %11d nodes  %9d nps" % (
                name[:28], fen[:62], info.get("depth", 0), nodes, info.get("nps", nodes / seconds)))
    for name, e in engines:
        nodes, seconds = totals[name]
        print("%-28s total %d nodes in %.1f s: %d nodes per second" % (
            name[:28], nodes, seconds, nodes / seconds if seconds else 0))
        e.quit()


if __name__ == "__main__":
    main()
