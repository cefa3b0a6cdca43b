#!/usr/bin/env python3
"""Plays fast games between two instances of a UCI engine (Debian's Stockfish by default) from
the balanced openings and writes positions labelled by the games' results, for tools/tune.

Each game starts from a random opening of the file, with a few random legal plies played on top
so that the games differ even from the same opening; then both sides play a fixed number of
nodes a move. A game ends by the rules or is adjudicated: a win once the engine's score stays
beyond 10 pawns for 4 plies, a draw after 200 plies or when the score stays within 0.1 pawn for
16 plies after ply 80.

Positions kept: after the opening's random plies and at least 12 plies into the game, the side to
move not in check and the move played in it quiet (no capture, promotion or check), so that the
static evaluation of the position means something; at most `--per-game` of them, spread over
the game. Output lines: FEN, a blank, then the result from White's point of view as
"[1.0]", "[0.5]" or "[0.0]".
"""
import argparse
import multiprocessing
import os
import random
import sys


def find_python_chess():
    try:
        import chess  # noqa: F401
        return
    except ImportError:
        pass
    here = os.path.dirname(os.path.abspath(__file__))
    script = os.path.join(here, "..", "..", "shared", "clients", "unpack-python-chess.sh")
    for path in (os.path.expanduser("~/.cache/python-chess-1.11"),):
        if os.path.isdir(path):
            sys.path.insert(0, path)
            return
    if os.path.exists(script):
        import subprocess
        sys.path.insert(0, subprocess.check_output([script], text=True).strip())


find_python_chess()
import chess  # noqa: E402
import chess.engine  # noqa: E402


def load_openings(path):
    fens = []
    with open(path) as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 4:
                fens.append(" ".join(fields[:4]) + " 0 1")
    return fens


def play_one(args):
    seed, opts = args
    rng = random.Random(seed)
    board = chess.Board(rng.choice(opts["openings"]))
    for _ in range(rng.randint(0, opts["random_plies"])):
        moves = list(board.legal_moves)
        if not moves:
            break
        board.push(rng.choice(moves))
    if board.is_game_over():
        return []
    engine = play_one.engine
    engine.configure({"Hash": 16, "Threads": 1})
    start_ply = board.ply()
    candidates = []
    result = None
    wins = draws = 0
    limit = chess.engine.Limit(nodes=opts["nodes"])
    while result is None:
        if board.is_game_over(claim_draw=True):
            outcome = board.outcome(claim_draw=True)
            result = 0.5 if outcome.winner is None else (1.0 if outcome.winner else 0.0)
            break
        info = engine.analyse(board, limit, game=seed)
        move = info["pv"][0]
        score = info["score"].white().score(mate_score=100000)
        wins = wins + 1 if abs(score) > 1000 else 0
        draws = draws + 1 if abs(score) <= 10 and board.ply() - start_ply >= 80 else 0
        if wins >= 4:
            result = 1.0 if score > 0 else 0.0
            break
        if draws >= 16 or board.ply() - start_ply >= 200:
            result = 0.5
            break
        quiet = not (board.is_capture(move) or move.promotion or board.gives_check(move))
        if board.ply() - start_ply >= 12 and quiet and not board.is_check():
            candidates.append(board.fen())
        board.push(move)
    rng.shuffle(candidates)
    label = {1.0: "[1.0]", 0.5: "[0.5]", 0.0: "[0.0]"}[result]
    return [f"{fen} {label}" for fen in candidates[: opts["per_game"]]]


def init_worker(command):
    play_one.engine = chess.engine.SimpleEngine.popen_uci(command)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--games", type=int, default=1000)
    p.add_argument("--nodes", type=int, default=5000)
    p.add_argument("--per-game", type=int, default=10)
    p.add_argument("--random-plies", type=int, default=4)
    p.add_argument("--engine", default="/usr/games/stockfish")
    p.add_argument("--openings", default=os.path.join(here, "..", "..", "shared", "openings",
                                                      "balanced-240.epd"))
    p.add_argument("--concurrency", type=int, default=4)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--out", required=True)
    a = p.parse_args()
    opts = {"openings": load_openings(a.openings), "nodes": a.nodes, "per_game": a.per_game,
            "random_plies": a.random_plies}
    jobs = [(a.seed * 1000003 + i, opts) for i in range(a.games)]
    done = 0
    with open(a.out, "w") as out, multiprocessing.Pool(a.concurrency, init_worker,
                                                       (a.engine,)) as pool:
        for lines in pool.imap_unordered(play_one, jobs):
            for line in lines:
                out.write(line + "\n")
            done += 1
            if done % 100 == 0:
                out.flush()
                print(f"{done} games", file=sys.stderr, flush=True)


if __name__ == "__main__":
    main()
