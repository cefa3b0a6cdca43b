#!/usr/bin/env python3
"""The engine driven by python-chess's UCI client (chess.engine.SimpleEngine.popen_uci), the way
analysis scripts, lichess-bot and most UCI tools drive it. python-chess keeps its own board, so it
is the referee: every move the engine plays and every move of every line it posts must be legal
on that board.

Usage: python_chess_uci_test.py ENGINE [unittest arguments]   (or VEXARON_BINARY=ENGINE)

python-chess is taken from PYTHONPATH, else unpacked by ../shared/clients/unpack-python-chess.sh
beside the repository. Exits 77 (skipped) when neither is there.
"""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from python_chess_support import (  # noqa: E402
    CHESS960_STARTS, castling_mover,
    MATES_IN_TWO, EngineTestCase, chess, main, mate_in_two_keys, random_mover)


def position_of(command, chess960=False):
    """The board that a "position" command sent to the engine describes (in Fischer random
    chess when UCI_Chess960 is on)."""
    words = command.split()
    moves = words.index("moves") if "moves" in words else len(words)
    board = (chess.Board(chess960=chess960) if words[1] == "startpos"
             else chess.Board(" ".join(words[2:moves]), chess960=chess960))
    for token in words[moves + 1:]:
        board.push_uci(token)
    return board


def posted_lines(lines, start=0):
    """The info lines with a line of moves from line start on, each with the board of the last
    position sent before it: the board its moves must be legal on."""
    found, board, chess960 = [], None, False
    for index, (way, text) in enumerate(lines):
        if way == "<<" and text.lower().startswith("setoption name uci_chess960 value "):
            chess960 = text.split()[-1].lower() == "true"
        if way == "<<" and text.startswith("position "):
            board = position_of(text, chess960)
        elif way == ">>" and text.startswith("info ") and " pv " in text and index >= start:
            found.append((board, text))
    return found


def pv_problem(board, text):
    """Plays the line of an info line on a copy of board; returns what is wrong with it, or None."""
    b = board.copy(stack=False)
    for i, token in enumerate(text.split(" pv ", 1)[1].split()):
        try:
            move = chess.Move.from_uci(token)
        except ValueError:
            return "move %d of the line (%r) is no move" % (i + 1, token)
        if move not in b.legal_moves:
            return "move %d of the line (%r) is not legal in %s" % (i + 1, token, b.fen())
        b.push(move)
    return None


class UciTestCase(EngineTestCase):
    protocol = "uci"

    def check_posted(self, engine, board, before):
        """Checks every info line the engine has posted against the position it was searching
        (after "ponderhit" the search goes on in the position sent before it); returns the lines
        posted since before."""
        lines = self.lines(engine)
        posted = posted_lines(lines)
        for searched, text in posted:
            self.assertIsNotNone(searched, "info line %r before any position" % text)
            self.assertIsNone(pv_problem(searched, text), "info line %r in %s" % (text, searched.fen()))
        return [text for _, text in posted_lines(lines, before)]

    def engine_move(self, engine, board, limit, seconds=30, **kwargs):
        before = len(self.lines(engine))
        result = self.guard(seconds, engine.play, board, limit, engine=engine, **kwargs)
        self.assertIsNotNone(result.move, "no move in %s:\n%s" % (board.fen(), self.tail(engine)))
        self.assertIn(result.move, board.legal_moves, "illegal move in %s" % board.fen())
        if result.ponder is not None:
            after = board.copy(stack=False)
            after.push(result.move)
            self.assertIn(result.ponder, after.legal_moves, "illegal ponder move in %s" % after.fen())
        self.check_posted(engine, board, before)
        return result

    def analyse(self, engine, board, limit, **kwargs):
        before = len(self.lines(engine))
        info = self.guard(60, engine.analyse, board, limit, engine=engine, **kwargs)
        posted = self.check_posted(engine, board, before)
        self.assertTrue(posted, "no info lines in analysis of %s" % board.fen())
        return info


class Handshake(UciTestCase):
    def test_name_and_options(self):
        engine = self.start()
        self.assertTrue(engine.id.get("name", "").startswith("Vexaron"), engine.id)
        for name in ("Hash", "Clear Hash", "Ponder", "MultiPV", "Move Overhead", "Pawn Points",
                     "Resign Lost Games", "Time Adjust", "Claim Threefold Repetition", "Threads"):
            self.assertIn(name, engine.options)
        # The played engine is the default; raw keys and the table's internals are not listed.
        self.assertTrue(engine.options["Strong Engine"].default)
        for name in ("played_engine", "Null Move", "Use_Big1", "Table Keeps Big1"):
            self.assertNotIn(name, engine.options)
        self.assertEqual(engine.options["Queen Points"].max, 2000)
        self.assertEqual(engine.options["Hash"].type, "spin")
        self.assertGreaterEqual(engine.options["MultiPV"].max, 8)
        self.guard(20, engine.configure, {"Hash": 64, "Move Overhead": 50}, engine=engine)
        self.guard(10, engine.ping, engine=engine)
        told = [t for w, t in self.lines(engine) if w == ">>" and t.startswith("info string")]
        self.assertEqual(told, [])
        sent = [t for w, t in self.lines(engine) if w == "<<"]
        self.assertIn("setoption name Hash value 64", sent)
        self.engine_move(engine, chess.Board(), chess.engine.Limit(depth=3))


class Games(UciTestCase):
    def test_against_random_moves_with_either_colour_on_a_clock(self):
        engine = self.start()
        for seed, white in ((1, True), (2, False)):
            with self.subTest(white=white):
                board = chess.Board()
                opponent = random_mover(seed)
                clock = {"white": 20.0, "black": 20.0}
                for _ in range(120):
                    if board.is_game_over(claim_draw=True):
                        break
                    if board.turn != white:
                        board.push(opponent(board))
                        continue
                    limit = chess.engine.Limit(white_clock=clock["white"], black_clock=clock["black"],
                                               white_inc=0.1, black_inc=0.1)
                    started = time.monotonic()
                    result = self.engine_move(engine, board, limit, game=seed)
                    side = "white" if board.turn else "black"
                    clock[side] -= time.monotonic() - started - 0.1
                    self.assertGreater(clock[side], 0, "lost on time")
                    board.push(result.move)
                # Against random moves the engine wins or at least keeps the game going.
                self.assertNotEqual(board.result(claim_draw=True), "0-1" if white else "1-0")

    def test_pondering_game(self):
        """With ponder=True python-chess sends "go ponder" on the expected reply after each move,
        then "ponderhit" when it comes or "stop" when another does."""
        engine = self.start()
        board = chess.Board()
        opponent = random_mover(7)
        for ply in range(40):
            if board.is_game_over():
                break
            if board.turn == chess.BLACK:
                board.push(opponent(board))
                continue
            result = self.engine_move(engine, board, chess.engine.Limit(time=0.2), ponder=True)
            board.push(result.move)
        # The last move leaves a ponder search running unless the game is over; the next command
        # stops it, and its bestmove comes before the answer.
        self.guard(30, engine.ping, engine=engine)
        sent = [t for w, t in self.lines(engine) if w == "<<"]
        self.assertTrue(any(t.startswith("go ponder") for t in sent), sent[-20:])
        gos = [t for t in sent if t.startswith("go ")]
        moves = [t for w, t in self.lines(engine) if w == ">>" and t.startswith("bestmove ")]
        # python-chess leaves the ponder search after the engine's last move running: it has
        # its move only once stopped, which may not have happened yet.
        unanswered = 1 if gos[-1].startswith("go ponder") and sent[-1] == gos[-1] else 0
        self.assertEqual(len(gos) - unanswered, len(moves), self.tail(engine, 30))


class FischerRandom(UciTestCase):
    def test_games_from_fischer_random_starts(self):
        """python-chess sets UCI_Chess960, sends Shredder-FEN set-ups and castlings as the king
        taking its rook; the engine plays either colour against an opponent that castles
        whenever it can, every move and line checked on python-chess's Chess960 board."""
        castled = 0  # castlings played in the games, by either side
        engine = self.start()
        for number in CHESS960_STARTS:
            for white in (True, False):
                with self.subTest(start=number, white=white):
                    board = chess.Board.from_chess960_pos(number)
                    opponent = castling_mover(number)
                    for _ in range(40):
                        if board.is_game_over(claim_draw=True):
                            break
                        if board.turn != white:
                            move = opponent(board)
                            castled += board.is_castling(move)
                            board.push(move)
                            continue
                        move = self.engine_move(engine, board, chess.engine.Limit(depth=3),
                                                game=(number, white)).move
                        castled += board.is_castling(move)
                        board.push(move)
        self.assertGreater(castled, 0, "no castling was played: the games did not test it")


class Analysis(UciTestCase):
    def test_depth_nodes_and_several_lines(self):
        engine = self.start()
        board = chess.Board("r1bqk1nr/pp1nppbp/3p2p1/2p5/3PP3/2P1BN2/PP1N1PPP/R2QKB1R b KQkq - 0 6")
        info = self.analyse(engine, board, chess.engine.Limit(depth=5))
        self.assertEqual(info.get("depth"), 5)
        self.assertGreaterEqual(len(info.get("pv", [])), 3)
        info = self.analyse(engine, board, chess.engine.Limit(nodes=5000))
        self.assertLessEqual(info.get("nodes", 0), 5000)
        infos = self.analyse(engine, board, chess.engine.Limit(depth=5), multipv=3)
        self.assertEqual(len(infos), 3)
        firsts = [i["pv"][0] for i in infos]
        self.assertEqual(len(set(firsts)), 3, firsts)
        for i in infos:
            self.assertIn(i["pv"][0], board.legal_moves)
        scores = [i["score"].relative.score(mate_score=100000) for i in infos]
        self.assertEqual(scores, sorted(scores, reverse=True))

    def test_mate_in_two_is_scored_as_mate_in_two(self):
        engine = self.start()
        for name, fen in MATES_IN_TWO:
            with self.subTest(name):
                board = chess.Board(fen)
                keys = mate_in_two_keys(board)
                info = self.analyse(engine, board, chess.engine.Limit(depth=4))
                self.assertEqual(info["score"].relative, chess.engine.Mate(2))
                self.assertIn(info["pv"][0], keys)

    def test_infinite_analysis_stops_at_once(self):
        engine = self.start()
        board = chess.Board()
        with self.guard(10, engine.analysis, board, engine=engine) as analysis:
            time.sleep(0.7)
            started = time.monotonic()
            analysis.stop()
            self.guard(10, analysis.wait, engine=engine)
            self.assertLess(time.monotonic() - started, 0.5)
        moves = [t for w, t in self.lines(engine) if w == ">>" and t.startswith("bestmove ")]
        self.assertEqual(len(moves), 1)


if __name__ == "__main__":
    sys.exit(main(__doc__))
