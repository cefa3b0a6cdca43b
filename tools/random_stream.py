#!/usr/bin/env python3
"""Random but grammar-aware protocol streams against the real engine: it must survive them.

Each stream is a few hundred lines of UCI or protocol 2, most of them plausible commands with
plausible but often extreme arguments (depth 0, negative clocks, 2147483647 ms, Threads 300,
illegal and odd FENs, three checkers, long games), the rest garbage: unknown words, empty lines
and tabs, NUL bytes, random bytes, lines longer than the engine's line buffer (32768 characters
in UCI, 256 in protocol 2) and lines just at that length. The engine is started in a fresh
temporary folder (no settings file), the stream is written to it through a pipe while it reads
and searches, and each stream must pass these checks:

- the engine ends by itself after its "quit" or the end of input, within the stream's timeout
  (else "hang"), with exit status 0, and prints no AddressSanitizer, UndefinedBehaviorSanitizer,
  LeakSanitizer or ThreadSanitizer report (stdout and stderr are read together);
- it reads its input to the end: it does not exit while lines are still being written;
- UCI: every "bestmove" names "(none)" or a coordinate move (and a coordinate ponder move); there
  are no more "bestmove" lines than "go" commands, and, once the stream's last search has been
  stopped, exactly one per "go"; every "isready" gets its "readyok", and no more "readyok" lines
  come than "isready" commands (a part of a refused over-long line must never be run); after
  "uciok" every line is a UCI line;
- protocol 2: the final "ping 987654" is answered with "pong 987654" (the engine is still
  responsive), as is every other "ping N" (none inside "edit"), while no "ping" that stood in a
  refused over-long line is ever answered; every "move" names a coordinate move; a "usermove"
  whose text is no move is refused with "Illegal move", never as an unknown command.

The writer waits where an interface would. In UCI, after each "stop" followed by "isready", it
waits for that "readyok": the streams have one before every search with large limits (nothing
may wait in line behind such a search, or its "stop" would too) and before the final "quit". In
protocol 2 it waits for the "pong" of the final "ping 987654" before "quit". A stream whose last
line is no "quit" ends with the end of input instead. Everything else is written at once, in
chunks, while the engine reads and searches.

Usage:
  tools/random_stream.py [--engine build/vexaron] [--proto uci|xboard|both] [--seconds 60]
      [--count N] [--seed 1] [--lines 400] [--out DIR] [--timeout SECONDS]
  tools/random_stream.py --stream SEED --proto uci|xboard [--lines 400] ...   (one stream again)
  tools/random_stream.py --replay FILE [--engine ...]                         (a saved stream)

Streams are run, alternating protocols with --proto both, until --seconds have passed (at least
one stream of each protocol), or exactly --count streams; a stream started is run to its end or its timeout, 60 s for 400
lines by default). Stream K has the seed SEED * 100000 + K, so that a failure can be run again
with --stream. A failing stream is saved as DIR/PROTO-seedN.txt, with the engine's output as
DIR/PROTO-seedN.out; `ENGINE < DIR/PROTO-seedN.txt` replays it (without the writer's waits),
and --replay replays it with them. CI runs it against the sanitizer build:

  tools/random_stream.py --engine build-sanitize/vexaron --seconds 120

The child gets ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 and
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 unless they are set already.

Exit status: 0 when every stream passed, 1 when any failed, 2 on a usage error or a missing
engine.
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
DEFAULT_ENGINE = os.path.join(REPO, "build", "vexaron")

SANITIZER_MARKS = (b"ERROR: AddressSanitizer", b"runtime error:", b"LeakSanitizer",
                   b"ThreadSanitizer")

# The engine's line buffers: a UCI line of up to 32766 characters fits, a protocol 2 line of up to
# 254. Lines near those lengths are taken as either (the checks count them neither way for sure).
FIT = {"uci": 32700, "xboard": 240}
OVERLONG = {"uci": 32900, "xboard": 270}

FINAL_PING = b"987654"

COORD = re.compile(rb"^[a-h][1-8][a-h][1-8][qrbn]?$")
# The engine's moves in protocol 2: coordinates, or in Fischer random chess O-O and O-O-O.
ENGINE_MOVE = re.compile(rb"^([a-h][1-8][a-h][1-8][qrbn]?|O-O|O-O-O)$")
BESTMOVE = re.compile(rb"^bestmove (\(none\)|[a-h][1-8][a-h][1-8][qrbn]?)"
                      rb"( ponder [a-h][1-8][a-h][1-8][qrbn]?)?$")
UCI_OUTPUT = (b"id", b"uciok", b"readyok", b"bestmove", b"copyprotection", b"registration",
              b"info", b"option")

# Positions: ordinary ones, odd but legal ones, and ones that are no position of chess.
NORMAL_FENS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP2PPP/RNBQKBNR b KQkq d3 0 3",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "8/P6k/8/8/8/8/6Kp/8 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
    "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
    "8/8/4k3/8/8/4K3/4P3/8 w - - 99 120",
    "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
    "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
    "2kr3r/ppp2ppp/8/8/8/8/PPP2PPP/2KR3R w - - 10 20",
]
ODD_FENS = [
    "8/PPPPPPPP/8/8/8/8/pppppppp/K6k w - - 0 1",
    "8/PPPPPPPP/8/8/8/8/pppppppp/K6k b - - 0 1",
    "8/8/8/4k3/8/8/8/4K3 w - - 0 1",
    "K7/8/8/8/8/8/8/7k b - - 0 1",
    "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1",
    "r3k3/8/8/8/8/8/8/4K2R w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1",
    "4k3/8/8/8/8/8/8/4K3 w - - 150 999999",
    "k7/8/8/8/8/8/8/K7 w - - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1",
    "7k/8/8/8/8/8/8/K7 w KQkq - 0 1",
    "4k3/8/8/8/8/8/8/4K3 w - - 0 4294967295",
]
# Fischer random set-ups (read as such after UCI_Chess960 or variant fischerandom, as orthodox
# FENs otherwise): X-FEN and Shredder-FEN letters, kings and rooks on every kind of square, and
# letters that name no rook.
FISCHER_FENS = [
    "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1",
    "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1",
    "rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HAha - 0 1",
    "r4krr/pppppppp/8/8/8/8/PPPPPPPP/R4KRR w GAga - 0 1",
    "1rrk3r/pppppppp/8/8/8/8/PPPPPPPP/1RRK3R b HChc - 0 1",
    "1r2k2r/8/8/8/8/8/8/qR2K2R w HBhb - 0 1",
    "4k3/8/8/8/8/8/8/1R1RK1RR w KQGD - 0 1",
    "4rkr1/4p1p1/8/8/8/8/8/6KR w H - 0 1",
    "rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HGha - 0 1",
    "rk5r/pppppppp/8/8/8/8/PPPPPPPP/R6R w HA - 0 1",
    "rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w Zz - 0 1",
    "rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w BAba - 0 1",
]
ILLEGAL_FENS = [
    "4k3/8/8/8/8/2n5/3p4/r3K2r w - - 0 1",
    "8/8/8/8/8/8/8/8 w - - 0 1",
    "rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1",
    "4k3/8/8/8/8/8/8/3KK3 w - - 0 1",
    "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",
    "4k3/8/8/8/8/8/8/p3K3 b - - 0 1",
    "4k3/8/8/8/8/8/4R3/4K3 w - - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 extra",
    "8/8/8/8/8/8/8/8/8 w - - 0 1",
    "9/8/8/8/8/8/8/8 w - - 0 1",
    "rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "4k3/8/8/8/8/8/8/4K3 x - - 0 1",
    "4k3/8/8/8/8/8/8/4K3",
    "hello world",
    "4k3/8/8/8/8/8/8/4K3 w - - -5 -1",
    "4k3/8/8/8/8/8/8/4K3 w KQkq z9 0 1",
    "44k3/8/8/8/8/8/8/4K3 w - - 0 1",
    "pppppppp/pppppppp/p3k3/8/8/8/8/4K3 w - - 0 1",
    "4k3/8/8/8/8/8/8/4K3 w - - 0 1 2 3 4",
    "kkkkkkkk/8/8/8/8/8/8/KKKKKKKK w - - 0 1",
    "/////// w - - 0 1",
    "4k3/8/8/8/8/8/8/4X3 w - - 0 1",
]

OPENINGS = [
    "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1",
    "d2d4 d7d5 c2c4 e7e6 b1c3 g8f6 c1g5 f8e7",
    "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6",
    "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1 g8f6",
    "e2e4 d7d5 e4d5 d8d5 b1c3 d5a5 d2d4 c7c6",
    "e2e4 f7f5 e4f5 g7g5 f5g6 g8f6 g6h7 f6e4 h7g8q",
    "a2a4 b7b5 a4b5 a7a6 b5a6 c8b7 a6b7 b8c6 b7a8q",
    "g1f3 g8f6 g2g3 g7g6 f1g2 f8g7 e1g1 e8g8",
    "e2e4 e7e5 d1h5 b8c6 f1c4 g8f6 h5f7",
    "f2f3 e7e5 g2g4 d8h4",
    "d2d4 g8f6 c2c4 e7e6 b1c3 f8b4 d1c2 e8g8 a2a3 b4c3 c2c3",
    "e2e4 e7e6 d2d4 d7d5 e4e5 c7c5 c2c3 b8c6 g1f3 d8b6",
]
PLAUSIBLE_MOVES = ["e2e4", "d2d4", "c2c4", "g1f3", "b1c3", "e7e5", "d7d5", "c7c5", "g8f6",
                   "b8c6", "f1c4", "f8c5", "e1g1", "e8g8", "e1c1", "e8c8", "a7a8q", "h2h1n",
                   "e2e5", "0000", "a7a8", "e7e8k", "E2E4", "e2e4e", "e2", "a1a1", "z9z9",
                   "g7g8r", "b2b1b", "d7d8q", "e1e2", "e8e7", "h7h5", "h2h4"]
SAN_MOVES = ["Nf3", "e4", "d5", "O-O", "O-O-O", "exd5", "e8=Q", "Qxf7#", "Nbd7", "R1e2", "Zz",
             "e9e1", "e2e4e4", "Kxe8", "Bb5+", "0-0", "Nc6", "axb8=N", "P@e4", "--", "e4!!"]
NAME_WORDS = ["hello", "xyzzy", "GO", "Isready", "bestmove", "info", "quit2", "stopp", "go_depth",
              "position_startpos", "uciok", "readyok", "\u00e9t\u00e9", "pong", "feature",
              "tellics", "1-0", "resign", "offer", "*", "#", "c", "..", "-", "+", "0", "-1"]

UCI_CHECKS = ["played_engine", "Strong Engine", "null_move", "late_move_reductions", "razoring", "futility_pruning",
              "check_extensions", "delta_pruning", "quiesce_captures_only", "killer_moves",
              "see_pruning", "lazy_eval", "eval_cache", "tapered_eval", "mobility", "king_safety",
              "threats", "counter_moves", "continuation_history", "history_order",
              "use_three_fold_rep", "use_fifty_move_rule", "use_insuf_draw", "Null Move",
              "Late Move Reductions", "Use Resign", "Known Draws", "Soft Time Stop"]
# Piece values stay within a factor of about two of the built-in ones (pawn 80, queen 900, king
# 3200). Values far out of proportion (a pawn worth more than a knight) are a tuning the engine
# takes as given: its quiescence search then finds long chains of "winning" captures everywhere
# and grows by orders of magnitude (pawn 1000: depth 3 from Kiwipete in 28 million nodes instead
# of 41 thousand), which would show here as hangs rather than as faults of the input handling.
SPINS = [("pawn_value", 40, 200), ("queen_value", 450, 1800), ("king_value", 1600, 6400),
         ("castling_incentive", 0, 1000), ("time_adjust", 0, 99), ("resign_score", 0, 10000),
         ("resign_count", 0, 1000), ("move_overhead", 0, 5000), ("use_hashsize", 0, 164),
         ("Pawn Points", 40, 200), ("Move Overhead", 0, 5000), ("Time Adjust", 0, 99)]


def pick(rng, weighted):
    """One item of [(weight, item), ...]."""
    total = sum(w for w, _ in weighted)
    r = rng.uniform(0, total)
    for w, item in weighted:
        r -= w
        if r <= 0:
            return item
    return weighted[-1][1]


def b(text):
    return text.encode("utf-8") if isinstance(text, str) else text


class Generator:
    """Shared pieces of both protocols' streams."""

    def __init__(self, rng, proto):
        self.rng = rng
        self.proto = proto
        self.forbidden_ping = 1000000 + rng.randrange(1000) * 1000

    def fen(self):
        r = self.rng.random()
        if r < 0.5:
            return self.rng.choice(NORMAL_FENS)
        if r < 0.65:
            return self.rng.choice(ODD_FENS)
        if r < 0.8:
            return self.rng.choice(FISCHER_FENS)
        return self.rng.choice(ILLEGAL_FENS)

    def moves(self, most=12):
        rng = self.rng
        r = rng.random()
        if r < 0.5:
            opening = rng.choice(OPENINGS).split()
            out = opening[:rng.randint(1, len(opening))]
        elif r < 0.8:
            out = [rng.choice(PLAUSIBLE_MOVES) for _ in range(rng.randint(1, 4))]
        else:
            out = [self.square() + self.square() + rng.choice(["", "", "", "q", "n", "k"])
                   for _ in range(rng.randint(1, most))]
        if rng.random() < 0.2:
            out += [rng.choice(PLAUSIBLE_MOVES) for _ in range(rng.randint(1, 3))]
        return out

    def square(self):
        return self.rng.choice("abcdefgh") + self.rng.choice("12345678")

    def shuffle_game(self):
        """A legal game of knight moves there and back: many plies, repetitions."""
        rounds = self.rng.choice([10, 50, 150, 300, 600])
        return "g1f3 g8f6 f3g1 f6g8 " * rounds

    def word(self):
        rng = self.rng
        if rng.random() < 0.6:
            return rng.choice(NAME_WORDS)
        return "".join(rng.choice("abcdefghijklmnopqrstuvwxyz0123456789_-=.,;:!?/\\'\"")
                       for _ in range(rng.randint(1, 12)))

    def number(self, small_lo, small_hi, small_weight=0.8):
        """A number: mostly in [small_lo, small_hi], else an extreme or no number at all."""
        rng = self.rng
        if rng.random() < small_weight:
            return str(rng.randint(small_lo, small_hi))
        return rng.choice(["0", "-1", "-2147483648", "2147483647", "4294967295",
                           "99999999999999999999", "-99999999999", "abc", "1e9", "+5", "0x10",
                           "3.5", ""])

    def spin_value(self, lo, hi):
        """An option's value: mostly within its range, else an extreme or no number."""
        rng = self.rng
        return str(rng.randint(lo, hi)) if rng.random() < 0.7 else self.number(lo, hi, 0)

    def whitespace(self, line):
        """The same line with its spaces turned into tabs and runs of blanks, now and then."""
        rng = self.rng
        if rng.random() > 0.1:
            return line
        out = []
        for ch in line:
            if ch == " ":
                out.append(rng.choice([" ", "\t", "  ", " \t ", "\t\t"]))
            else:
                out.append(ch)
        text = "".join(out)
        if rng.random() < 0.5:
            text = rng.choice(["\t", " ", "  "]) + text
        if rng.random() < 0.5:
            text += rng.choice(["\t", " ", "\r", "  "])
        return text

    def empty(self):
        return [self.rng.choice(["", " ", "\t", "   \t  ", "\r", "\x0b", "\x0c"])]

    def random_bytes(self):
        rng = self.rng
        n = rng.randint(1, 200)
        data = bytes(rng.choice([c for c in range(1, 256) if c != 10]) for _ in range(n))
        return [data]

    def neutral_words(self):
        """Lines that change nothing the checks count, in either protocol."""
        if self.proto == "uci":
            return ["", "debug on", "debug off", "register later", "ucinewgame", self.word()]
        return ["", "post", "nopost", "random", "hard", "easy", "computer", self.word()]

    def nul_line(self):
        """A short line holding NUL bytes, with nothing the checks count before or after them."""
        rng = self.rng
        head = rng.choice(self.neutral_words())
        tail = rng.choice(self.neutral_words())
        form = rng.randrange(4)
        if form == 0:
            text = b"\x00" + b(tail)
        elif form == 1:
            text = b(head) + b"\x00" + b(tail)
        elif form == 2:
            text = b(head) + b"\x00" * rng.randint(1, 30)
        else:
            text = b"\x00" * rng.randint(1, 5) + b(head) + b"\x00" + b(tail) + b"\x00"
        return [text]

    def counted_commands(self):
        """Commands whose effect the checks count: none may run from a refused line."""
        if self.proto == "uci":
            return ["isready", "go depth 1", "go nodes 1", "quit", "uci"]
        self.forbidden_ping += 1
        return ["ping %d" % self.forbidden_ping, "quit", "new", "usermove e2e4", "go"]

    def overlong_line(self):
        """A line longer than the engine's buffer, refused whole: its head and tail are counted
        commands, to show if any part of it ran."""
        rng = self.rng
        n = rng.randint(OVERLONG[self.proto] + 1, OVERLONG[self.proto] * 2 + 100)
        head = b(rng.choice(self.counted_commands()))
        tail = b(rng.choice(self.counted_commands()))
        fill = rng.choice([b" ", b"x", b"e2e4 ", b"\t", b"ab"])
        form = rng.randrange(5)
        if form == 0:
            text = head + b" "
        elif form == 1:
            text = b"\x00" + head + b" "
        elif form == 2:
            text = b"\x00"
        elif form == 3:
            text = head + b"\x00"
        else:
            text = b""
        body_len = max(0, n - len(text) - len(tail) - 1)
        text += (fill * (body_len // len(fill) + 1))[:body_len] + b" " + tail
        if rng.random() < 0.3:
            # The tail, after the buffer's end, as a line of its own within the long one.
            text += b"\r" + tail
        return [text]

    def boundary_line(self):
        """A line of about the buffer's length, with nothing that the checks count."""
        rng = self.rng
        n = rng.randint(FIT[self.proto] + 1, OVERLONG[self.proto] - 1)
        head = b(rng.choice(self.neutral_words()))
        text = head + b" " + b"y" * max(0, n - len(head) - 1)
        return [text[:n] if len(text) > n else text]


class UciGenerator(Generator):
    def __init__(self, rng):
        super().__init__(rng, "uci")

    # A "go" and what must follow it. The limits decide: a search that ends by itself can be
    # followed by anything; one that would run for hours must be started with nothing queued
    # (after "stop" and "isready", whose answer the writer waits for) and stopped at once.
    def go_limits(self):
        """Words of a go line, and whether they bound the search (it ends by itself soon): a
        small depth, node count or mate distance does, whatever the rest; so does a small
        movetime, and without a movetime (a number) small clocks for both sides. A limit of
        zero or below counts as small: it is answered at once."""
        rng = self.rng
        words = []
        caps = False         # depth, nodes or mate that end the search soon
        movetime = None      # True (small), False (large), None (none given)
        clocks = False       # both clocks given and small
        keys = rng.sample(["depth", "nodes", "movetime", "clock", "mate"], rng.choice([1, 1, 2, 3]))
        for key in keys:
            r = rng.random()
            given = True
            if key == "depth":
                if r < 0.8:
                    value, ok = str(rng.randint(1, 4)), True
                elif r < 0.9:
                    value, ok = rng.choice(["0", "-1", "-2147483648"]), True
                else:
                    value, ok = rng.choice(["50", "96", "1000", "2147483647", "abc", ""]), False
            elif key == "nodes":
                if r < 0.8:
                    value, ok = str(rng.choice([rng.randint(1, 500), rng.randint(1, 5000),
                                                rng.randint(1, 20000)])), True
                elif r < 0.9:
                    value, ok = rng.choice(["0", "-1", "-99999999999"]), True
                else:
                    value, ok = rng.choice(["2147483647", "4294967296", "x", ""]), False
            elif key == "movetime":
                if r < 0.8:
                    value, ok = str(rng.randint(1, 50)), True
                elif r < 0.9:
                    value, ok = rng.choice(["0", "-1", "-2147483648"]), True
                else:
                    value, ok = rng.choice(["2147483647", "99999999999", "1.5", ""]), False
                    given = value not in ("1.5", "")  # no whole number: no movetime
                if given:
                    movetime = ok
            elif key == "mate":
                if r < 0.8:
                    value, ok = str(rng.randint(1, 2)), True
                elif r < 0.9:
                    value, ok = rng.choice(["0", "-3"]), True
                else:
                    value, ok = rng.choice(["50", "2147483647", "m"]), False
            if key != "clock":
                words += [key, value] if value else [key]
                caps = caps or (ok and key != "movetime")
                continue
            # Both clocks: small, zero or negative, or huge (one huge clock may be the one that
            # counts); a single clock may be the other side's.
            def clock():
                x = rng.random()
                if x < 0.75:
                    return str(rng.randint(10, 3000)), True
                if x < 0.9:
                    return rng.choice(["0", "-1", "-5000"]), True
                return rng.choice(["2147483647", "99999999999", "36000000"]), False
            wt, wok = clock()
            bt, bok = clock()
            if rng.random() < 0.9:
                words += ["wtime", wt, "btime", bt]
                clocks = wok and bok
            else:
                words += rng.choice([["wtime", wt], ["btime", bt]])
            # The budget is never above a third of the clock, whatever the increment.
            for extra in ("winc", "binc", "movestogo"):
                if rng.random() < 0.4:
                    words += [extra, rng.choice(["0", "10", "100", "-10", "2147483647",
                                                 str(rng.randint(1, 40))])]
        bounded = caps or (movetime if movetime is not None else clocks)
        if rng.random() < 0.15:
            words += ["searchmoves"] + self.moves(4)
        if rng.random() < 0.03:
            # Words out of order: a number may now stand for nothing, or for another limit.
            rng.shuffle(words)
            bounded = False
        return words, bounded

    def immediates(self, most=2):
        """Lines answered or ignored at once during a search, without waiting in line."""
        rng = self.rng
        return [rng.choice(["isready", "debug on", "debug off", "", "\t"])
                for _ in range(rng.randint(0, most))]

    def sync(self):
        return ["stop", "isready"]

    def ev_go(self):
        rng = self.rng
        r = rng.random()
        if r < 0.72:
            # A search with limits: may be long or short.
            words, bounded = self.go_limits()
            line = "go " + " ".join(words)
            if bounded:
                return [self.whitespace(line)]
            return self.sync() + [line] + self.immediates() + ["stop"]
        if r < 0.84:
            # Without limits: any line ends it (or "stop").
            line = rng.choice(["go infinite", "go", "go infinite searchmoves " +
                               " ".join(self.moves(3)), "go infinite depth 2"])
            out = [line] + self.immediates()
            return out + (["stop"] if rng.random() < 0.7 else [])
        # Pondering: "stop", or "ponderhit" and the clock "go ponder" gave.
        words, bounded = self.go_limits()
        line = "go ponder " + " ".join(words)
        out = self.sync() + [line] + self.immediates()
        x = rng.random()
        if x < 0.45:
            return out + ["stop"]
        if x < 0.9:
            out += ["ponderhit"] + self.immediates()
            return out + ([] if bounded and rng.random() < 0.6 else ["stop"])
        # A command that is no "stop" ends the pondering too.
        return out + [rng.choice(["ucinewgame", "position startpos", self.word()])]

    def ev_setoption(self):
        rng = self.rng
        kind = pick(rng, [(3, "hash"), (6, "threads"), (3, "multipv"), (2, "clear"), (2, "ponder"),
                          (3, "chess960"), (3, "check"), (3, "spin"), (2, "unknown"), (2, "broken")])
        if kind == "hash":
            if rng.random() < 0.01:
                value = "4096"
            else:
                value = self.number(1, 64, 0.85)
            name = rng.choice(["Hash", "Hash", "hash", "HASH"])
            return ["setoption name %s value %s" % (name, value)]
        if kind == "threads":
            # Hundreds of threads make every search start and stop slowly: rarely.
            r = rng.random()
            if r < 0.88:
                value = str(rng.randint(1, 8))
            elif r < 0.89:
                value = rng.choice(["256", "64"])
            else:
                value = rng.choice(["0", "300", "-1", "two", "", "2147483648"])
            return ["setoption name %s value %s" % (rng.choice(["Threads", "threads"]), value)]
        if kind == "multipv":
            value = str(rng.randint(1, 8)) if rng.random() < 0.8 else rng.choice(
                ["64", "0", "65", "-1", "many"])
            return ["setoption name MultiPV value " + value]
        if kind == "clear":
            return [rng.choice(["setoption name Clear Hash", "setoption name clear hash",
                                "setoption name Clear Hash value true"])]
        if kind == "ponder":
            return ["setoption name Ponder value " + rng.choice(["true", "false", "maybe", ""])]
        if kind == "chess960":
            return ["setoption name %s value %s" % (rng.choice(["UCI_Chess960", "uci_chess960"]),
                                                    rng.choice(["true", "false", "true", "1", ""]))]
        if kind == "check":
            return ["setoption name %s value %s" % (rng.choice(UCI_CHECKS),
                                                    rng.choice(["true", "false", "1", "yes"]))]
        if kind == "spin":
            name, lo, hi = rng.choice(SPINS)
            value = self.spin_value(lo, hi)
            return ["setoption name %s value %s" % (name, value)]
        if kind == "unknown":
            return ["setoption name %s value %s" % (self.word(), self.word())]
        return [rng.choice(["setoption", "setoption name", "setoption value 5",
                            "setoption name Threads", "setoption name Threads value",
                            "setoption name  Threads  value  2", "setoption Threads 2",
                            "setoption name Hash value 16 value 32", "setoption name value"])]

    def ev_position(self):
        rng = self.rng
        r = rng.random()
        if r < 0.1:
            return ["position startpos"]
        if r < 0.45:
            return ["position startpos moves " + " ".join(self.moves())]
        if r < 0.8:
            line = "position fen " + self.fen()
            if rng.random() < 0.3:
                line += " moves " + " ".join(self.moves(4))
            return [line]
        if r < 0.88:
            return ["position startpos moves " + self.shuffle_game()]
        return [rng.choice(["position", "position fen", "position startpos moves",
                            "position moves e2e4", "position startpos e2e4",
                            "position fen 8/8/8/8 w", "position startpos moves e2e4 fen " +
                            rng.choice(NORMAL_FENS), "position fen " + rng.choice(NORMAL_FENS) +
                            " moves", "position kiwipete", "position startpos moves moves"])]

    def ev_long_fitting(self):
        """A long line that still fits the buffer."""
        rng = self.rng
        n = rng.randint(300, FIT["uci"] - 200)
        form = rng.randrange(4)
        if form == 0:
            return ["setoption name " + "x" * n + " value 3"]
        if form == 1:
            return ["go depth 2 searchmoves " + "e2e4 " * (n // 5)]
        if form == 2:
            return ["isready" + " " * n]
        return ["info string " + "z" * n]

    def events(self):
        return [
            (6, lambda: ["isready"]),
            (3, lambda: ["ucinewgame"]),
            (24, self.ev_setoption),
            (14, self.ev_position),
            (16, self.ev_go),
            (3, lambda: ["stop"]),
            (2, lambda: ["ponderhit"]),
            (1, lambda: [self.rng.choice(["debug on", "debug off", "debug"])]),
            (1, lambda: [self.rng.choice(["register later", "register name X code 1"])]),
            (0.5, lambda: ["uci"]),
            (3, lambda: [self.rng.choice([self.word(), self.word() + " " + self.word(),
                                          "xboard", "protover 2", "new", "usermove e2e4",
                                          "ping 5", "GO depth 1", "Isready", "bestmove e2e4"])]),
            (2, self.empty),
            (1, self.ev_long_fitting),
            (1.2, self.overlong_line),
            (0.5, self.boundary_line),
            (2, self.nul_line),
            (2, self.random_bytes),
        ]

    def stream(self, lines):
        rng = self.rng
        out = ["uci"]
        events = self.events()
        while len(out) < lines:
            for line in pick(rng, events)():
                out.append(self.whitespace(line) if isinstance(line, str) else line)
        out += self.sync()
        r = rng.random()
        if r < 0.65:
            out.append("quit")
        elif r < 0.85:
            pass  # the end of input
        elif r < 0.95:
            # "quit" while a search runs.
            out += [rng.choice(["go wtime %d btime %d" % (rng.randint(1000, 60000),
                                                         rng.randint(1000, 60000)),
                                "go wtime 2147483647 btime 2147483647 winc 1000 binc 1000",
                                "go infinite", "go ponder wtime 5000 btime 5000", "go depth 3",
                                "go movetime 2147483647", "go"]), "quit"]
        else:
            out.append("go depth %d" % rng.randint(1, 3))  # the end of input behind a search
        return [b(x) for x in out]


class XboardGenerator(Generator):
    def __init__(self, rng):
        super().__init__(rng, "xboard")
        self.ping = 0
        self.analyzing = False
        self.new_game()

    def new_game(self):
        # What bounds the engine's next search: a small depth limit, a small fixed time per
        # move, or a small clock. "new" takes the depth limit and fixed time away.
        self.sd_small = False
        self.st_active = False
        self.st_small = False
        self.clock_small = False
        self.last_time = None
        self.level_given = False

    def bounded(self):
        if self.sd_small:
            return True
        if self.st_active:
            return self.st_small
        return self.clock_small

    def bound(self):
        """Lines that make the next search short, unless it is short already."""
        rng = self.rng
        if self.bounded():
            return []
        if not self.level_given and not self.st_active and self.last_time is None and \
                rng.random() < 0.03:
            return []  # the engine's own 5 s a move
        r = rng.random()
        if r < 0.5:
            self.sd_small = True
            return ["sd %d" % rng.randint(1, 3)]
        if r < 0.75:
            self.st_active = self.st_small = True
            return ["st " + rng.choice(["0.05", "0.1", "0.02"])]
        self.level_given = True
        self.st_active = False
        t = rng.randint(20, 300)
        self.last_time = t
        self.clock_small = True
        return ["level 0 1 0", "time %d" % t, "otim %d" % rng.randint(20, 300)]

    def move(self):
        rng = self.rng
        r = rng.random()
        if r < 0.55:
            return rng.choice(rng.choice(OPENINGS).split())
        if r < 0.8:
            return rng.choice(PLAUSIBLE_MOVES)
        if r < 0.95:
            return rng.choice(SAN_MOVES)
        return self.square() + self.square()

    def next_ping(self):
        self.ping += rng_step(self.rng)
        return "ping %d" % self.ping

    def ev_go(self):
        return self.bound() + ["go"]

    def ev_usermove(self):
        rng = self.rng
        out = self.bound()
        if rng.random() < 0.15:
            # A run of moves, an opening played out.
            moves = rng.choice(OPENINGS).split()
            return out + ["usermove " + m for m in moves[:rng.randint(2, len(moves))]]
        r = rng.random()
        if r < 0.8:
            return out + ["usermove " + self.move()]
        if r < 0.9:
            return out + ["usermove " + self.square() + self.word()[:3]]
        return out + [rng.choice(["usermove", "usermove  ", "usermove e2e4 e7e5"])]

    def ev_bare_move(self):
        return self.bound() + [self.move()]

    def ev_level(self):
        rng = self.rng
        good_mps, good_base, good_inc = ["0", "40", "1", "99999"], ["0:01", "0:30", "5", "99999"], \
            ["0", "0.1", "1", "2147483647", "2.5"]
        mps = rng.choice(good_mps + ["-1", "x"])
        base = rng.choice(good_base + ["0", "-1", "1:", "2:00:00", "99999999999"])
        inc = rng.choice(good_inc + ["-1", "x"])
        self.level_given = True
        if mps in good_mps and base in good_base and inc in good_inc:
            self.st_active = False
            self.clock_small = self.last_time is not None and self.last_time <= 500
        else:
            # Odd values: whatever the engine makes of them, the next search gets a bound.
            self.sd_small = self.st_small = self.clock_small = False
            self.st_active = True
        return ["level %s %s %s" % (mps, base, inc)]

    def ev_time(self):
        rng = self.rng
        r = rng.random()
        if r < 0.6:
            t = rng.randint(10, 500)
        elif r < 0.8:
            t = rng.choice([0, -100, -2147483648])
        else:
            t = rng.choice([2147483647, 4294967295, 99999999999, 360000])
        cmd = rng.choice(["time", "time", "otim"])
        if rng.random() < 0.05:
            return [cmd + " " + rng.choice(["", "abc", "1e3"])]  # no number: nothing changes
        if cmd == "time":
            self.last_time = t
            self.clock_small = t <= 500
        return ["%s %d" % (cmd, t)]

    def ev_st(self):
        rng = self.rng
        r = rng.random()
        self.st_active = True
        self.level_given = False
        if r < 0.7:
            self.st_small = True
            return ["st " + rng.choice(["0.05", "0.1", "0.02", "0", "0.01"])]
        self.st_small = False
        return ["st " + rng.choice(["1000", "2147483647", "1e10", "abc", "", "-5", "nan", "inf"])]

    def ev_sd(self):
        rng = self.rng
        r = rng.random()
        if r < 0.75:
            self.sd_small = True
            return ["sd %d" % rng.randint(1, 4)]
        if r < 0.85:
            self.sd_small = True
            return ["sd " + rng.choice(["0", "-1", "-2147483648"])]
        if r < 0.93:
            self.sd_small = False
            return ["sd " + rng.choice(["6", "8", "127", "1000", "2147483647"])]
        return ["sd" + rng.choice(["", " ", " x"])]  # no number: nothing changes

    def ev_new(self):
        self.new_game()
        return ["new"]

    def ev_setboard(self):
        return ["setboard " + self.fen()]

    def ev_edit(self):
        rng = self.rng
        out = [rng.choice(["edit", "edit"])]
        if rng.random() < 0.8:
            out.append("#")
        for _ in range(rng.randint(0, 12)):
            r = rng.random()
            if r < 0.85:
                out.append(rng.choice("PNBRQK") + self.square())
            elif r < 0.93:
                out.append("c")
            else:
                out.append(rng.choice(["Zz9", "P", "Pi9", "Ke", "x" + self.square(), "K" + "e1" * 3]))
            if rng.random() < 0.1:
                out.append("c")
        if rng.random() < 0.5:
            out = out[:1] + ["#", "Ke1", "c", "Ke8", "c"] + out[1:]
        out.append(".")
        return out

    def ev_bounded_edit(self):
        return self.bound() + self.ev_edit()

    def ev_analyze(self):
        rng = self.rng
        out = ["analyze"]
        for _ in range(rng.randint(1, 8)):
            r = rng.random()
            if r < 0.25:
                out.append(".")
            elif r < 0.45:
                out.append("usermove " + self.move())
            elif r < 0.5:
                out.append(self.move())
            elif r < 0.6:
                out.append(rng.choice(["undo", "remove"]))
            elif r < 0.65:
                self.new_game()
                out.append("new")
            elif r < 0.72:
                out.append("setboard " + self.fen())
            elif r < 0.77:
                out += self.ev_edit()
            elif r < 0.85:
                out.append(self.next_ping())
            elif r < 0.9:
                out.append(rng.choice(["exclude " + self.move(), "include all", "exclude all",
                                       "include " + self.move()]))
            elif r < 0.95:
                out.append(rng.choice(["post", "nopost", "hint", "bk"]))
            else:
                out += rng.choice([self.nul_line, self.empty, self.random_bytes])()
        self.analyzing = True
        if rng.random() < 0.92:
            out += self.bound() + ["exit"]  # a "go" sent meanwhile plays after it
            self.analyzing = False
        return out

    def ev_option(self):
        rng = self.rng
        r = rng.random()
        if r < 0.3:
            return ["option threads=" + (str(rng.randint(1, 8)) if rng.random() < 0.85 else
                                         rng.choice(["0", "abc", "", "-2", "257"]))]
        if r < 0.4:
            return ["option Clear Hash"]
        if r < 0.6:
            name, lo, hi = rng.choice([s for s in SPINS if " " not in s[0]])
            value = self.spin_value(lo, hi)
            return ["option %s=%s" % (name, value)]
        if r < 0.8:
            name = rng.choice([c for c in UCI_CHECKS if " " not in c])
            return ["option %s=%s" % (name, rng.choice(["0", "1", "1", "2", "true"]))]
        return [rng.choice(["option", "option threads", "option =5", "option unknown=3",
                            "option Clear Hash=1", "option threads==2", "option " + self.word()])]

    def events(self):
        rng = self.rng
        return [
            (4, self.ev_new),
            (4, lambda: ["force"]),
            (7, self.ev_go),
            (12, self.ev_usermove),
            (4, self.ev_bare_move),
            (3, self.ev_level),
            (5, self.ev_time),
            (2, self.ev_st),
            (3, self.ev_sd),
            # A set-up, a take-back or a side named can put the engine on move: its search is
            # bounded first, as for "go".
            (6, lambda: self.bound() + self.ev_setboard()),
            (3, self.ev_bounded_edit),
            (3, lambda: self.bound() + [rng.choice(["undo", "undo", "undo 2", "undo 999",
                                                    "undo -1", "remove"])]),
            (3, self.ev_analyze),
            (1, lambda: [rng.choice(["hard", "easy"])]),
            (2, lambda: [rng.choice(["post", "nopost"])]),
            (1, lambda: ["random"]),
            (5, lambda: [self.next_ping()]),
            (2, lambda: [rng.choice(["result 1-0 {x}", "result 0-1 {Black mates}",
                                     "result 1/2-1/2 {Draw}", "result *", "result",
                                     "result garbage {"])]),
            (1, lambda: ["draw"]),
            (2, lambda: ["memory " + ("4096" if rng.random() < 0.03 else self.number(1, 256))]),
            (3, lambda: ["cores " + (str(rng.randint(1, 8)) if rng.random() < 0.85 else
                                     rng.choice(["0", "-1", "x", ""]))]),
            (0.05, lambda: ["cores " + rng.choice(["300", "256", "64", "2147483648"])]),
            (4, self.ev_option),
            (1, lambda: [rng.choice(["name Foo Bar", "name", "name DrawMaster offer draw",
                                     "name " + "n" * rng.randint(1, 200)])]),
            (1, lambda: [rng.choice(["computer", "ics -", "ics localhost"])]),
            (1, lambda: ["variant " + rng.choice(["normal", "normal", "nocastle", "crazyhouse",
                                                  "fischerandom", "fischerandom", ""])]),
            (2, lambda: ["?"]),
            (2, lambda: self.bound() + [rng.choice(["white", "black"])]),
            (1, lambda: [rng.choice(["exclude " + self.move(), "include all", "exclude all",
                                     "include " + self.move()])]),
            (1, lambda: [rng.choice(["protover 2", "protover 1", "protover 999999999999"])]),
            (1, lambda: [rng.choice(["accepted setboard", "rejected ping", "rating 2000 1800",
                                     "told x", "whispered y", "heardkibitz z"])]),
            (3, lambda: [rng.choice([self.word(), self.word() + " " + self.word(), "uci",
                                     "isready", "position startpos", "setoption name x",
                                     "PING 3", "ping", "ping x", "go depth 2"])]),
            (1.5, self.empty),
            (2, self.nul_line),
            (2, self.overlong_line),
            (0.5, self.boundary_line),
            (2, self.random_bytes),
        ]

    def stream(self, lines):
        rng = self.rng
        out = ["xboard"]
        if rng.random() < 0.9:
            out.append("protover 2")
        events = self.events()
        while len(out) < lines:
            event = pick(rng, events)
            # The lines of "edit" are read as they are (its "." must be a "." alone).
            exact = event in (self.ev_bounded_edit, self.ev_analyze)
            for line in event():
                out.append(self.whitespace(line) if isinstance(line, str) and not exact
                           else line)
        if self.analyzing and rng.random() < 0.5:
            out += self.bound() + ["exit"]
        out.append("ping " + FINAL_PING.decode())
        r = rng.random()
        if r < 0.6:
            out.append("quit")
        elif r < 0.9:
            pass  # the end of input
        else:
            # "quit" while the engine thinks on a clock of days.
            out += ["new", "level 0 1000 0", "time 10000000", "go", "quit"]
        return [b(x) for x in out]


def rng_step(rng):
    return rng.choice([1, 1, 2, 7, 100])


# --- what a stream's lines do, as the engine reads them ---

def classify_line(line, proto):
    """(fits, tokens): whether the engine reads the line as a command, True, False (refused as
    too long) or None (it may or may not: too near the buffer's size to say, or it holds NUL
    bytes, which may end the line's text or have it refused); tokens are the words of the line
    up to its first NUL, as the engine splits them."""
    n = len(line)
    if n > OVERLONG[proto]:
        return False, []
    fits = True if n <= FIT[proto] and b"\x00" not in line else None
    head = line.split(b"\x00", 1)[0]
    return fits, head.split()


def sync_points(lines, proto):
    """The indexes of the lines after which the writer waits, and what for: UCI's "isready"
    after "stop" (the readyok count to reach), and protocol 2's final ping (its pong)."""
    points = {}
    isready = 0
    prev = None
    for i, line in enumerate(lines):
        fits, tokens = classify_line(line, proto)
        clean = fits is True
        if proto == "uci":
            if fits and tokens[:1] == [b"isready"]:
                isready += 1
            if clean and tokens == [b"isready"] and prev == [b"stop"]:
                points[i] = ("readyok", isready)
            prev = tokens if clean else None
        elif clean and tokens == [b"ping", FINAL_PING]:
            points[i] = ("pong", FINAL_PING)
    return points


class Expectations:
    """What the engine's output must and must not hold, from the lines it was given."""

    def __init__(self, lines, proto):
        self.proto = proto
        ends_with_quit = bool(lines) and lines[-1].split() == [b"quit"]
        points = sync_points(lines, proto)
        # With a "quit" at the end, what comes after the last wait may be cut short by it.
        last = max(points) if (ends_with_quit and points) else len(lines) - 1
        self.go_lo = self.go_hi = self.ready_lo = self.ready_hi = 0
        self.pongs = []          # pings that must be answered
        self.forbidden = set()   # pings that must never be answered
        self.allowed = set()     # pings that may be answered
        self.usermove_words = set()
        self.command_words = set()
        editing = False
        for i, line in enumerate(lines):
            fits, tokens = classify_line(line, proto)
            counted = i <= last
            if proto == "uci":
                go = tokens[:1] == [b"go"]
                ready = tokens[:1] == [b"isready"]
                if fits is True:
                    self.go_lo += go and counted
                    self.ready_lo += ready and counted
                if fits is not False:
                    self.go_hi += go
                    self.ready_hi += ready
                continue
            executed = fits is not False
            pings = set(re.findall(rb"ping[ \t]+(\d+)", line))
            if executed:
                if tokens[:1] == [b"ping"] and len(tokens) > 1 and tokens[1].isdigit():
                    self.allowed.add(tokens[1])
                    if fits is True and not editing and counted:
                        self.pongs.append(tokens[1])
                if tokens[:1] == [b"usermove"] and len(tokens) > 1:
                    self.usermove_words.add(tokens[1])
                if tokens and not editing:
                    self.command_words.add(tokens[0])
                if tokens[:1] == [b"edit"] and not editing:
                    editing = True
                elif editing and tokens[:1] == [b"."]:
                    editing = False
                # Whatever the engine makes of a NUL, the text after it is no command.
                head = line.split(b"\x00", 1)[0]
                pings -= set(re.findall(rb"ping[ \t]+(\d+)", head))
            self.forbidden |= pings
        self.forbidden -= self.allowed


def check_output(output, exp, wrote_all):
    """Problems with one stream's output: a list of (check, detail)."""
    problems = []
    lines = [ln.rstrip(b"\r") for ln in output.split(b"\n")]
    if not wrote_all:
        problems.append(("early exit", "the engine exited before it had read all its input"))
    if exp.proto == "uci":
        bestmoves = [ln for ln in lines if ln.startswith(b"bestmove")]
        for ln in bestmoves:
            if not BESTMOVE.match(ln):
                problems.append(("bestmove", "malformed: %r" % ln))
                break
        if len(bestmoves) > exp.go_hi:
            problems.append(("bestmove count", "%d bestmove lines for at most %d go commands"
                             % (len(bestmoves), exp.go_hi)))
        elif len(bestmoves) < exp.go_lo:
            problems.append(("bestmove count", "%d bestmove lines for %d go commands"
                             % (len(bestmoves), exp.go_lo)))
        ready = sum(1 for ln in lines if ln == b"readyok")
        if ready < exp.ready_lo:
            problems.append(("readyok", "%d readyok lines for %d isready commands"
                             % (ready, exp.ready_lo)))
        elif ready > exp.ready_hi:
            problems.append(("readyok", "%d readyok lines for at most %d isready commands (a "
                             "refused line ran?)" % (ready, exp.ready_hi)))
        if b"uciok" in lines:
            for ln in lines[lines.index(b"uciok") + 1:]:
                if ln and ln.split(b" ", 1)[0] not in UCI_OUTPUT:
                    problems.append(("non-UCI output", "after uciok: %r" % ln[:120]))
                    break
        else:
            problems.append(("uciok", "no uciok"))
        return problems
    for ln in lines:
        if ln.startswith(b"move ") and not ENGINE_MOVE.match(ln[5:]):
            problems.append(("move", "malformed: %r" % ln))
            break
    pongs = set(ln[5:] for ln in lines if ln.startswith(b"pong "))
    if FINAL_PING in exp.pongs and FINAL_PING not in pongs:
        problems.append(("pong", "no pong %s for the final ping: the engine stopped answering"
                         % FINAL_PING.decode()))
    else:
        missing = [p for p in exp.pongs if p not in pongs]
        if missing:
            problems.append(("pong", "no pong for ping %s" % b", ".join(missing[:5]).decode()))
    ran = sorted(pongs & exp.forbidden)
    if ran:
        problems.append(("overlong line ran", "pong %s answers a ping inside a refused line"
                         % ran[0].decode()))
    prefix = b"Error (unknown command): "
    for ln in lines:
        if ln.startswith(prefix):
            word = ln[len(prefix):].strip()
            if word == b"usermove" or (word in exp.usermove_words and
                                       word not in exp.command_words):
                problems.append(("usermove", "a usermove refused as an unknown command: %r" % ln))
                break
    return problems


def sanitizer_report(output):
    for mark in SANITIZER_MARKS:
        at = output.find(mark)
        if at >= 0:
            line_start = output.rfind(b"\n", 0, at) + 1
            line_end = output.find(b"\n", at)
            return output[line_start:line_end if line_end >= 0 else None].decode("utf-8",
                                                                                 "replace")
    return None


# --- running one stream ---

class Reader(threading.Thread):
    """Collects the engine's output and counts the lines the writer waits for."""

    def __init__(self, pipe):
        super().__init__(daemon=True)
        self.pipe = pipe
        self.data = bytearray()
        self.partial = b""
        self.readyok = 0
        self.pongs = set()
        self.cond = threading.Condition()
        self.done = False

    def run(self):
        try:
            while True:
                chunk = os.read(self.pipe.fileno(), 65536)
                if not chunk:
                    break
                with self.cond:
                    self.data += chunk
                    text = self.partial + chunk
                    *complete, self.partial = text.split(b"\n")
                    for ln in complete:
                        ln = ln.rstrip(b"\r")
                        if ln == b"readyok":
                            self.readyok += 1
                        elif ln.startswith(b"pong "):
                            self.pongs.add(ln[5:])
                    self.cond.notify_all()
        finally:
            with self.cond:
                self.done = True
                self.cond.notify_all()

    def wait_for(self, what, value, deadline):
        with self.cond:
            while not self.done:
                if what == "readyok" and self.readyok >= value:
                    return True
                if what == "pong" and value in self.pongs:
                    return True
                left = deadline - time.monotonic()
                if left <= 0:
                    return False
                self.cond.wait(min(left, 0.5))
            return False


class Writer(threading.Thread):
    """Writes the stream in chunks, waiting at the sync points; closes the pipe at the end."""

    def __init__(self, pipe, lines, points, reader, deadline, rng):
        super().__init__(daemon=True)
        self.pipe = pipe
        self.lines = lines
        self.points = points
        self.reader = reader
        self.deadline = deadline
        self.rng = rng
        self.wrote_all = False
        self.stalled = None  # the line whose answer never came

    def run(self):
        fd = self.pipe.fileno()
        pending = bytearray()
        try:
            for i, line in enumerate(self.lines):
                pending += line + b"\n"
                point = self.points.get(i)
                if len(pending) >= 4096 or point or i == len(self.lines) - 1:
                    self.write(fd, bytes(pending))
                    pending.clear()
                if point and not self.reader.wait_for(point[0], point[1], self.deadline):
                    self.stalled = (i + 1, point)
                    return
            self.wrote_all = True
        except OSError:  # the engine has gone
            pass
        finally:
            try:
                self.pipe.close()
            except OSError:
                pass

    def write(self, fd, data):
        view = memoryview(data)
        while view:
            size = self.rng.choice([64, 512, 4096, 4096, 65536])
            n = os.write(fd, view[:size])
            view = view[n:]
            if self.rng.random() < 0.02:
                time.sleep(self.rng.random() * 0.02)


def child_env():
    env = dict(os.environ)
    env.setdefault("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=1")
    env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")
    return env


def run_stream(engine, proto, lines, timeout, seed):
    """Runs one stream; returns (problems, output, seconds)."""
    folder = tempfile.mkdtemp(prefix="random-stream-")
    start = time.monotonic()
    deadline = start + timeout
    try:
        proc = subprocess.Popen([engine], cwd=folder, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=child_env())
        reader = Reader(proc.stdout)
        reader.start()
        writer = Writer(proc.stdin, lines, sync_points(lines, proto), reader, deadline,
                        random.Random(seed))
        writer.start()
        hung = False
        try:
            proc.wait(timeout=max(0.1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            hung = True
            proc.kill()
            proc.wait()
        writer.join(5)
        reader.join(5)
        with reader.cond:
            output = bytes(reader.data)
        seconds = time.monotonic() - start
        problems = []
        report = sanitizer_report(output)
        if report:
            problems.append(("sanitizer", report))
        if hung:
            detail = "still running after %.0f s" % timeout
            if writer.stalled:
                at = writer.stalled[0]
                detail += "; no %s for line %d (%r)" % (writer.stalled[1][0], at,
                                                       lines[at - 1][:40])
            problems.append(("hang", detail))
        elif proc.returncode < 0:
            problems.append(("exit status", "killed by signal %d" % -proc.returncode))
        elif proc.returncode != 0:
            problems.append(("exit status", "exit status %d" % proc.returncode))
        if not problems:
            problems = check_output(output, Expectations(lines, proto), writer.wrote_all)
        return problems, output, seconds
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def make_stream(proto, seed, lines):
    rng = random.Random(seed)
    gen = UciGenerator(rng) if proto == "uci" else XboardGenerator(rng)
    stream = gen.stream(lines)
    # No line of ours may look like a sanitizer's report when the engine echoes it.
    return [ln for ln in stream if not any(m in ln for m in SANITIZER_MARKS)]


def report(proto, seed, lines, problems, output, seconds, out_dir, engine, replay_args,
           name=None):
    """Prints the stream's line; saves a failing one (as NAME, else PROTO-seedSEED). Returns
    True when it passed."""
    if not problems:
        print("%s seed=%s lines=%d ok %.1fs" % (proto, seed, len(lines), seconds), flush=True)
        return True
    os.makedirs(out_dir, exist_ok=True)
    base = os.path.join(out_dir, name or "%s-seed%s" % (proto, seed))
    with open(base + ".txt", "wb") as f:
        f.write(b"".join(ln + b"\n" for ln in lines))
    with open(base + ".out", "wb") as f:
        f.write(output)
    check, detail = problems[0]
    print("%s seed=%s lines=%d FAILED (%s) %.1fs: %s" % (proto, seed, len(lines), check,
                                                         seconds, detail), flush=True)
    for check, detail in problems[1:]:
        print("  also (%s): %s" % (check, detail))
    tail = output.decode("utf-8", "replace").splitlines()[-12:]
    for ln in tail:
        print("  | " + ln[:200])
    print("  stream saved: %s (engine output: %s.out)" % (base + ".txt", base))
    print("  replay: %s < %s" % (engine, base + ".txt"))
    print("  again:  %s %s" % (os.path.relpath(os.path.abspath(__file__)), replay_args))
    return False


def build_parser():
    parser = argparse.ArgumentParser(
        description="Random protocol streams against the engine; see the module docstring.")
    parser.add_argument("--engine", default=DEFAULT_ENGINE, help="the engine (build/vexaron)")
    parser.add_argument("--proto", choices=["uci", "xboard", "both"], default="both")
    parser.add_argument("--seconds", type=float, default=60, help="time for all streams")
    parser.add_argument("--count", type=int,
                        help="run exactly this many streams, whatever the time they take")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--lines", type=int, default=400, help="lines per stream")
    parser.add_argument("--out", help="where failing streams are saved (default: a temp dir)")
    parser.add_argument("--timeout", type=float,
                        help="seconds a stream may take (default 60 per 400 lines, at least 30)")
    parser.add_argument("--stream", type=int, metavar="SEED",
                        help="run only the stream of this seed (needs --proto uci|xboard)")
    parser.add_argument("--replay", metavar="FILE", help="run a saved stream")
    return parser


def main(argv=None):
    parser = build_parser()
    args = parser.parse_args(argv)
    if args.lines < 1 or args.seconds < 0 or (args.count is not None and args.count < 1):
        parser.error("--lines and --count must be positive and --seconds not negative")
    if args.stream is not None and args.proto == "both":
        parser.error("--stream needs --proto uci or --proto xboard")
    engine = os.path.abspath(args.engine)
    if not (os.path.isfile(engine) and os.access(engine, os.X_OK)):
        print("random_stream: no engine at %s (build it first)" % engine, file=sys.stderr)
        return 2
    timeout = args.timeout or max(30.0, 60.0 * args.lines / 400)
    out_dir = args.out or tempfile.mkdtemp(prefix="random-stream-failures-")
    common = "--engine %s --lines %d --timeout %g" % (args.engine, args.lines, timeout)

    passed = failed = 0
    if args.replay:
        with open(args.replay, "rb") as f:
            data = f.read()
        lines = data.split(b"\n")
        if lines and lines[-1] == b"":
            lines.pop()
        proto = args.proto
        if proto == "both":
            first = lines[0].split() if lines else []
            proto = "uci" if first == [b"uci"] else "xboard"
        timeout = args.timeout or max(30.0, 60.0 * len(lines) / 400)
        problems, output, seconds = run_stream(engine, proto, lines, timeout, 0)
        name = os.path.splitext(os.path.basename(args.replay))[0]
        ok = report(proto, "(%s)" % args.replay, lines, problems, output, seconds, out_dir,
                    args.engine, "--replay %s --engine %s" % (args.replay, args.engine),
                    name="replay-" + name)
        passed, failed = (1, 0) if ok else (0, 1)
    else:
        protos = ["uci", "xboard"] if args.proto == "both" else [args.proto]
        start = time.monotonic()
        k = 0
        while True:
            if args.stream is not None:
                if k:
                    break
                seed, proto = args.stream, args.proto
            else:
                if args.count is not None:
                    if k >= args.count:
                        break
                elif k >= len(protos) and time.monotonic() - start >= args.seconds:
                    break
                seed, proto = args.seed * 100000 + k, protos[k % len(protos)]
            k += 1
            lines = make_stream(proto, seed, args.lines)
            problems, output, seconds = run_stream(engine, proto, lines, timeout, seed)
            if report(proto, seed, lines, problems, output, seconds, out_dir, args.engine,
                      "--stream %d --proto %s %s" % (seed, proto, common)):
                passed += 1
            else:
                failed += 1
    if failed:
        print("random_stream: failing streams saved in %s" % out_dir)
    elif not args.out:
        shutil.rmtree(out_dir, ignore_errors=True)
    print("random_stream: %d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
