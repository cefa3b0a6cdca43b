#!/usr/bin/env python3
"""Writes an EPD of positions from random games with their perft counts as Stockfish counts
them (its "go perft"), for the perft check of tests/data/random_games.epd.

Usage: perft_positions.py [--games N] [--depth D] [--seed S] [--stockfish PATH] [--chess960] > FILE

With --chess960 the games start from random Fischer random start positions, the FENs carry
Shredder-FEN castling letters and Stockfish counts with UCI_Chess960 on (for
tests/data/chess960.epd).

The games are random legal play (python-chess from PYTHONPATH or ../shared/clients), biased
toward captures, checks, promotions, castling and en passant so that the rules with the most
cases come up often; a position is taken every few plies. Stockfish is only the counter.
"""
import argparse
import os
import random
import subprocess
import sys

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def import_chess():
    try:
        import chess  # noqa: F401
        return
    except ImportError:
        pass
    script = os.path.join(os.path.dirname(REPO), "shared", "clients", "unpack-python-chess.sh")
    path = subprocess.run(["bash", script], capture_output=True, text=True, check=True).stdout.split()[-1]
    sys.path.insert(0, path)


import_chess()
import chess  # noqa: E402


class Counter:
    """Stockfish as a perft counter over its UCI pipe."""

    def __init__(self, path, chess960=False):
        self.p = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.send("uci")
        self.wait("uciok")
        if chess960:
            self.send("setoption name UCI_Chess960 value true")

    def send(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()

    def wait(self, start):
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("stockfish ended")
            if line.startswith(start):
                return line.strip()

    def perft(self, fen, depth):
        self.send("position fen " + fen)
        self.send("go perft %d" % depth)
        return int(self.wait("Nodes searched").split(":")[1])

    def close(self):
        self.send("quit")
        self.p.wait()


def weight(board, move):
    w = 1.0
    if board.is_capture(move):
        w += 3
    if move.promotion:
        w += 6
    if board.is_castling(move) or board.is_en_passant(move):
        w += 8
    if board.gives_check(move):
        w += 2
    return w


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--games", type=int, default=40)
    ap.add_argument("--depth", type=int, default=3)
    ap.add_argument("--seed", type=int, default=2026)
    ap.add_argument("--stockfish", default="/usr/games/stockfish")
    ap.add_argument("--chess960", action="store_true")
    args = ap.parse_args()
    rng = random.Random(args.seed)
    counter = Counter(args.stockfish, args.chess960)
    seen = set()
    for _ in range(args.games):
        if args.chess960:
            board = chess.Board.from_chess960_pos(rng.randrange(960))
        else:
            board = chess.Board()
        for ply in range(rng.randint(30, 160)):
            moves = list(board.legal_moves)
            if not moves:
                break
            board.push(rng.choices(moves, [weight(board, m) for m in moves])[0])
            fen = board.fen(shredder=True) if args.chess960 else board.fen()
            key = " ".join(fen.split()[:4])
            if ply % 7 == 3 and not board.is_game_over() and key not in seen:
                seen.add(key)
                counts = " ".join(";D%d %d" % (d, counter.perft(fen, d)) for d in range(1, args.depth + 1))
                print("%s %s" % (fen, counts))
    counter.close()


if __name__ == "__main__":
    main()
