#!/usr/bin/env python3
"""The engine driven by python-chess's xboard client (chess.engine.SimpleEngine.popen_xboard), the
way analysis scripts and lichess-bot drive it. python-chess keeps its own board of the game, so it
is the referee here: every move the engine plays, and every move of every line it posts while
thinking, must be legal on that board.

Usage: python_chess_test.py ENGINE [unittest arguments]   (or VEXARON_BINARY=ENGINE)

python-chess is taken from PYTHONPATH, else unpacked by ../shared/clients/unpack-python-chess.sh
beside the repository. Exits 77 (skipped) when neither is there.
"""
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from python_chess_support import (  # noqa: E402
    CHESS960_STARTS, castling_mover,
    MATES_IN_TWO, EngineTestCase, chess, main, mate_in_one, mate_in_two_keys, random_mover)

# A thinking line: depth, score, time in centiseconds, nodes, then the line of moves.
THINKING = re.compile(r"^\s*(\d+)\s+(-?\d+)\s+(\d+)\s+(\d+)\s+(.*)$")


def thinking_lines(lines):
    return [text for way, text in lines if way == ">>" and THINKING.match(text)]


def pv_problem(board, text):
    """Plays the line of moves of a thinking line on a copy of board; returns what is wrong with
    it, or None. Move numbers ("12." / "12...") are allowed between the moves."""
    line = THINKING.match(text).group(5).split()
    b = board.copy(stack=False)
    for i, token in enumerate(line):
        if re.fullmatch(r"\d+\.+", token):
            continue
        try:
            b.push_xboard(token)
        except ValueError:
            return "move %d of the line (%r) is not legal in %s" % (i + 1, token, b.fen())
    return None




class XboardTestCase(EngineTestCase):
    def engine_move(self, engine, board, limit, seconds=30, **kwargs):
        """Asks for one move, checks it and every line the engine posted meanwhile against board,
        and returns the PlayResult (its move not yet pushed)."""
        before = len(self.lines(engine))
        started = time.monotonic()
        result = self.guard(seconds, engine.play, board, limit, engine=engine, **kwargs)
        took = time.monotonic() - started
        new = self.lines(engine)[before:]
        where = "in %s after %s" % (board.fen(), " ".join(m.uci() for m in board.move_stack) or "no moves")
        if limit.time is not None:
            # A fixed time a move ("st", which python-chess sends in seconds with a fraction);
            # a second's grace for a loaded machine.
            self.assertLess(took, limit.time + 1.0, "%.2f s for a move at %s %s" % (
                took, [t for w, t in new if w == "<<" and t.startswith("st ")], where))
        moves = [text for way, text in new if way == ">>" and text.startswith("move ")]
        if result.resigned:
            self.assertEqual(moves, [], "moves sent with a resignation %s" % where)
        else:
            self.assertIsNotNone(result.move, "no move %s:\n%s" % (where, self.tail(engine)))
            self.assertIn(result.move, board.legal_moves, "illegal move %s" % where)
            self.assertEqual(len(moves), 1, "not one move line for one go %s: %s" % (where, moves))
        for text in thinking_lines(new):
            self.assertIsNone(pv_problem(board, text), "thinking line %r %s" % (text, where))
        return result

    def play_game(self, engine, board, limit, opponent=None, plies=200, game=None):
        """Plays from board until the game is over (or plies moves), the engine moving for both
        sides, or for the side not given to opponent (a function from board to move) if one is.
        Returns the board; a resignation by the engine ends the game early."""
        self.resigned = False
        engine_side = None if opponent is None else board.turn
        for _ in range(plies):
            if board.is_game_over(claim_draw=True):
                break
            if engine_side is not None and board.turn != engine_side:
                board.push(opponent(board))
                continue
            result = self.engine_move(engine, board, limit, game=game)
            if result.resigned:
                # Against random moves the engine is always winning.
                if engine_side is not None:
                    self.fail("the engine resigned against random moves in %s" % board.fen())
                self.resigned = True
                break
            board.push(result.move)
        return board


class Protocol(XboardTestCase):
    """The features python-chess needs, as the engine announces them."""

    def test_features(self):
        engine = self.start()
        wanted = {"ping": 1, "setboard": 1, "usermove": 1, "reuse": 1, "time": 1, "analyze": 1,
                  "exclude": 1, "draw": 1, "sigint": 0, "sigterm": 0, "memory": 1, "colors": 0,
                  "done": 1}
        for name, value in wanted.items():
            self.assertEqual(engine.protocol.features.get(name), value, "feature %s" % name)
        self.assertTrue(engine.id.get("name", "").startswith("Vexaron"), engine.id)
        self.assertIn("normal", str(engine.protocol.features.get("variants")).split(","))
        # python-chess refuses sigterm=0 (it ends engines with SIGTERM) and nothing else; the
        # engine takes "rejected sigterm" without an error and answers the next ping.
        rejected = [t for w, t in self.lines(engine) if w == "<<" and t.startswith("rejected ")]
        self.assertEqual(rejected, ["rejected sigterm"])
        self.guard(10, engine.ping, engine=engine)
        pings = [t for w, t in self.lines(engine) if w == "<<" and t.startswith("ping ")]
        self.assertEqual(len(pings), 1)
        self.assertEqual(self.lines(engine)[-1], (">>", "pong" + pings[0][4:]))
        after = [t for w, t in self.lines(engine) if w == ">>" and re.match(r"\s*(Error|Illegal)", t)]
        self.assertEqual(after, [])


class Games(XboardTestCase):
    def test_engine_against_itself_at_a_tenth_of_a_second(self):
        engine = self.start()
        board = self.play_game(engine, chess.Board(), chess.engine.Limit(time=0.1), plies=160)
        self.assertTrue(board.is_game_over(claim_draw=True) or self.resigned or len(board.move_stack) >= 30,
                        "only %d plies" % len(board.move_stack))

    def test_engine_against_random_moves_with_either_colour(self):
        for seed, colour in ((1, chess.WHITE), (2, chess.BLACK)):
            with self.subTest(engine_colour="white" if colour else "black"):
                engine = self.start()
                board = chess.Board()
                if colour == chess.BLACK:
                    board.push(random_mover(seed)(board))
                board = self.play_game(engine, board, chess.engine.Limit(depth=3), random_mover(seed), plies=120)
                # At least 30 plies, unless the engine mated sooner; a random mover does not beat a
                # searching engine.
                outcome = board.outcome(claim_draw=True)
                self.assertTrue(len(board.move_stack) >= 30 or board.is_checkmate(), board.move_stack)
                self.assertFalse(outcome is not None and outcome.winner == (not colour), board.fen())

    def test_game_on_a_clock(self):
        """Ten seconds each plus a tenth a move, with python-chess's level/time/otim commands: the
        engine never uses more than the time it has left on its own clock."""
        engine = self.start()
        board = chess.Board()
        clocks = {chess.WHITE: 10.0, chess.BLACK: 10.0}
        while len(board.move_stack) < 40 and not board.is_game_over(claim_draw=True):
            limit = chess.engine.Limit(white_clock=clocks[chess.WHITE], black_clock=clocks[chess.BLACK],
                                       white_inc=0.1, black_inc=0.1, clock_id="game")
            started = time.monotonic()
            result = self.engine_move(engine, board, limit)
            clocks[board.turn] -= time.monotonic() - started
            self.assertGreater(clocks[board.turn], 0, "the engine lost on time at ply %d" % len(board.move_stack))
            clocks[board.turn] += 0.1
            if result.resigned:
                break
            board.push(result.move)
        self.assertTrue(board.is_game_over(claim_draw=True) or len(board.move_stack) >= 40)


# (name, FEN, the only legal move or None). Each is checked against python-chess first.
SETUPS = [
    ("black to move", "r1bqk1nr/pp1nppbp/3p2p1/2p5/3PP3/2P1BN2/PP1N1PPP/R2QKB1R b KQkq - 0 6", None),
    ("white may take en passant", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", None),
    ("black may take en passant", "rnbqkbnr/pppp1ppp/8/8/3PpP2/8/PPP1P1PP/RNBQKBNR b KQkq f3 0 3", None),
    ("white's only move takes en passant", "k5r1/8/8/4n1pP/7K/r7/8/8 w - g6 0 2", "h5g6"),
    ("black's only move takes en passant", "8/8/R7/7k/4N1Pp/8/8/K5R1 b - g3 0 2", "h4g3"),
    ("some castling rights gone", "r3k2r/pppq1ppp/2n2n2/2bpp3/2BPP3/2N2N2/PPPQ1PPP/R3K2R b Kq - 4 8", None),
    ("white promotes", "8/4P1k1/8/8/8/8/6K1/8 w - - 0 1", None),
    ("black promotes", "8/6K1/8/8/8/8/4p1k1/8 b - - 0 1", None),
]


class SetUps(XboardTestCase):
    def test_moves_from_set_up_positions(self):
        """From each position (sent with setboard) the engine plays six plies, both sides; the
        first is the only legal move where there is one. A new engine for each, so that one
        that hangs in one position does not take the others with it."""
        for name, fen, only in SETUPS:
            with self.subTest(name):
                engine = self.start()
                board = chess.Board(fen)
                self.assertTrue(board.is_valid(), fen)
                legal = [m.uci() for m in board.legal_moves]
                if only:
                    self.assertEqual(legal, [only])
                first = self.engine_move(engine, board, chess.engine.Limit(depth=3), game=name)
                self.assertFalse(first.resigned, fen)
                if only:
                    self.assertEqual(first.move.uci(), only)
                board.push(first.move)
                self.play_game(engine, board, chess.engine.Limit(depth=3), plies=5, game=name)


class FischerRandom(XboardTestCase):
    def test_games_from_fischer_random_starts(self):
        """python-chess sends "variant fischerandom", the start position with Shredder-FEN
        letters and its castlings as O-O; the engine plays either colour against an opponent
        that castles whenever it can, and python-chess's Chess960 board replays every move."""
        castled = 0  # castlings played in the games, by either side
        for number in CHESS960_STARTS:
            for white in (True, False):
                with self.subTest(start=number, white=white):
                    engine = self.start()
                    board = chess.Board.from_chess960_pos(number)
                    if not white:
                        board.push(castling_mover(number)(board))
                    board = self.play_game(engine, board, chess.engine.Limit(depth=3),
                                           castling_mover(number), plies=40, game=number)
                    replay = board.root()
                    for m in board.move_stack:
                        self.assertIn(m, replay.legal_moves)
                        castled += replay.is_castling(m)
                        replay.push(m)
        self.assertGreater(castled, 0, "no castling was played: the games did not test it")


class Analysis(XboardTestCase):
    POSITIONS = [
        ("start", chess.STARTING_FEN, []),
        ("after three moves", chess.STARTING_FEN, ["e2e4", "e7e5", "g1f3"]),
        ("black to move, middlegame",
         "r1bqk1nr/pp1nppbp/3p2p1/2p5/3PP3/2P1BN2/PP1N1PPP/R2QKB1R b KQkq - 0 6", []),
        ("en passant square", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", []),
    ]

    def analyse(self, engine, board, limit, **kwargs):
        before = len(self.lines(engine))
        info = self.guard(60, engine.analyse, board, limit, engine=engine, **kwargs)
        posted = thinking_lines(self.lines(engine)[before:])
        self.assertTrue(posted, "no thinking lines in analysis of %s" % board.fen())
        for text in posted:
            self.assertIsNone(pv_problem(board, text), "thinking line %r in %s" % (text, board.fen()))
        return info, posted

    def test_lines_at_depth_six(self):
        engine = self.start()
        for name, fen, moves in self.POSITIONS:
            with self.subTest(name):
                board = chess.Board(fen)
                for move in moves:
                    board.push_uci(move)
                info, posted = self.analyse(engine, board, chess.engine.Limit(depth=6))
                self.assertGreaterEqual(info.get("depth", 0), 6)
                pv = info.get("pv", [])
                self.assertGreaterEqual(len(pv), 3, "short line %r" % posted[-1])
                # python-chess stops reading a line at its first bad move: count the moves posted.
                tokens = [t for t in THINKING.match(posted[-1]).group(5).split() if not re.fullmatch(r"\d+\.+", t)]
                self.assertEqual(len(pv), len(tokens), posted[-1])
                self.assertLess(abs(info["score"].relative.score(mate_score=100000)), 300, posted[-1])

    def test_positions_reached_by_undo_and_remove(self):
        """One engine analyses a game forward, then one ply back (python-chess sends undo) and two
        back (remove) with other moves: its lines must fit python-chess's board each time."""
        engine = self.start()
        game = object()
        board = chess.Board()
        steps = [("push", "e2e4"), ("push", "c7c5"), ("push", "g1f3"), ("pop", 1), ("push", "b1c3"),
                 ("pop", 2), ("push", "d7d5"), ("push", "e4d5"), ("pop", 3), ("push", "d2d4")]
        for step, arg in steps:
            if step == "push":
                board.push_uci(arg)
            else:
                for _ in range(arg):
                    board.pop()
            with self.subTest(" ".join(m.uci() for m in board.move_stack)):
                info, _ = self.analyse(engine, board, chess.engine.Limit(depth=4), game=game)
                self.assertTrue(info.get("pv"), info)
        sent = [t for w, t in self.lines(engine) if w == "<<"]
        self.assertIn("undo", sent)
        self.assertIn("remove", sent)

    def test_only_the_included_root_moves(self):
        """With root moves given (exclude all / include ...), the line starts with one of them,
        even where a much better move is left out: here taking the undefended queen."""
        engine = self.start()
        board = chess.Board("rnb1kbnr/pppp1ppp/8/4p3/4P1q1/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3")
        self.assertIn(chess.Move.from_uci("f3g5"), board.legal_moves)
        for root in (["a2a3", "h2h3"], ["b1c3"], ["d1e2", "f1e2", "g2g3"]):
            with self.subTest(" ".join(root)):
                moves = [chess.Move.from_uci(m) for m in root]
                info, posted = self.analyse(engine, board, chess.engine.Limit(depth=4), root_moves=moves)
                for text in posted:
                    first = THINKING.match(text).group(5).split()[0]
                    self.assertIn(first, root, text)


class Mates(XboardTestCase):
    def test_mate_in_two_is_scored_as_mate_in_two(self):
        engine = self.start()
        for name, fen in MATES_IN_TWO:
            with self.subTest(name):
                board = chess.Board(fen)
                keys = mate_in_two_keys(board)
                self.assertTrue(keys, "%s is not a mate in two" % fen)
                info = self.guard(60, engine.analyse, board, chess.engine.Limit(depth=6), engine=engine)
                score = info.get("score")
                self.assertIsNotNone(score, info)
                self.assertEqual(score.relative, chess.engine.Mate(2), "score %s for the side to move" % score)
                pv = info.get("pv", [])
                self.assertTrue(pv and pv[0] in keys, "line %s; mating first moves %s" % (pv, keys))
                if len(pv) >= 3:
                    line = board.copy()
                    for move in pv[:3]:
                        line.push(move)
                    self.assertTrue(line.is_checkmate(), "line %s does not mate" % pv)
                # And in a game it plays a mating first move.
                played = self.engine_move(engine, board, chess.engine.Limit(depth=4), game=name)
                self.assertIn(played.move, keys)


class Stop(XboardTestCase):
    POSITIONS = [
        ("start", chess.STARTING_FEN),
        ("middlegame, black to move", "r1bqk1nr/pp1nppbp/3p2p1/2p5/3PP3/2P1BN2/PP1N1PPP/R2QKB1R b KQkq - 0 6"),
        ("open position", "r2q1rk1/pp2bppp/2n1pn2/3p4/3P4/2NBPN2/PP3PPP/R2Q1RK1 w - - 0 10"),
    ]

    def test_infinite_analysis_stops_at_once(self):
        """Analysis with no limit, stopped after a moment or after a second and a half: the engine
        must end it (python-chess sends ".", "exit", then a ping) within half a second, then still
        play a legal move."""
        engine = self.start()
        for name, fen in self.POSITIONS:
            for wait in (0.05, 1.5):
                with self.subTest(name, after=wait):
                    board = chess.Board(fen)
                    analysis = self.guard(10, engine.analysis, board, engine=engine)
                    time.sleep(wait)
                    stopped = time.monotonic()
                    analysis.stop()
                    best = self.guard(10, analysis.wait, engine=engine)
                    took = time.monotonic() - stopped
                    self.assertLess(took, 0.5, "analysis ended %.2f s after the stop" % took)
                    if wait > 1:
                        self.assertIsNotNone(best.move, "no line after %g s of analysis" % wait)
                        self.assertIn(best.move, board.legal_moves)
                    self.engine_move(engine, board, chess.engine.Limit(depth=2))

    def test_analysis_with_a_time_limit(self):
        engine = self.start()
        board = chess.Board(self.POSITIONS[2][1])
        started = time.monotonic()
        info = self.guard(10, engine.analyse, board, chess.engine.Limit(time=1.0), engine=engine)
        took = time.monotonic() - started
        self.assertGreaterEqual(took, 0.9)
        self.assertLess(took, 1.5, "a one-second analysis took %.2f s" % took)
        self.assertTrue(info.get("pv"), info)


class Options(XboardTestCase):
    # (name, type) of settings that every build announces: readable names, hyphens for blanks.
    ANNOUNCED = [("Resign-Lost-Games", "check"), ("Resign-Threshold", "spin"),
                 ("Resign-After-Searches", "spin"), ("Time-Adjust", "spin"), ("Pawn-Points", "spin"),
                 ("Knight-Points", "spin"), ("Knight-Points-Endgame", "spin"),
                 ("Castling-Bonus", "spin"), ("Offer-Draws", "check"),
                 ("Claim-Insufficient-Material", "check"), ("Claim-Threefold-Repetition", "check"),
                 ("Claim-Fifty-Move-Rule", "check"), ("Strong-Engine", "check"),
                 ("Move-Overhead", "spin"), ("Threads", "spin")]
    # Raw keys, retired switches and the table's internals are not offered.
    NOT_ANNOUNCED = ["null_move", "Null-Move-Pruning", "tapered_eval", "Tapered-Evaluation",
                     "use_resign", "pawn_value", "Use_Big1"]

    def test_settings_are_announced_as_options(self):
        engine = self.start()
        for name, kind in self.ANNOUNCED:
            with self.subTest(name):
                self.assertIn(name, engine.options)
                option = engine.options[name]
                self.assertEqual(option.type, kind)
                if kind == "check":
                    self.assertIn(option.default, (0, 1))
                else:
                    self.assertLessEqual(option.min, option.default)
                    self.assertLessEqual(option.default, option.max)
        for name in self.NOT_ANNOUNCED:
            self.assertNotIn(name, engine.options)
        # The recommended file's values are the defaults shown.
        self.assertEqual(engine.options["Move-Overhead"].default, 300)
        self.assertEqual(engine.options["Claim-Threefold-Repetition"].default, 1)
        self.assertEqual(engine.options["Strong-Engine"].default, 1)
        buttons = [line for way, line in self.lines(engine) if way == ">>" and "Clear Hash -button" in line]
        self.assertEqual(len(buttons), 1, buttons)

    def test_configure_then_play(self):
        engine = self.start()
        incentive = engine.options["Castling-Bonus"]
        for settings in ({"Castling-Bonus": incentive.max, "Claim-Threefold-Repetition": False},
                         {"Castling-Bonus": incentive.min, "Claim-Threefold-Repetition": True, "memory": 32}):
            with self.subTest(settings):
                self.guard(10, engine.configure, settings, engine=engine)
                self.guard(10, engine.ping, engine=engine)
                board = self.play_game(engine, chess.Board(), chess.engine.Limit(depth=3), plies=12, game=object())
                self.assertTrue(len(board.move_stack) == 12 or board.is_game_over(claim_draw=True))
        sent = [t for w, t in self.lines(engine) if w == "<<"]
        self.assertIn("option Castling-Bonus=%d" % incentive.max, sent)
        self.assertIn("option Claim-Threefold-Repetition=0", sent)
        self.assertIn("memory 32", sent)
        errors = [t for w, t in self.lines(engine) if w == ">>" and re.match(r"\s*(Error|Illegal)", t)]
        self.assertEqual(errors, [])

    def test_knight_value_changes_the_score(self):
        """White is a knight up: raising the knight's value (Knight-Points and, for the endgame,
        Knight-Points-Endgame; each time in a new engine, so no table holds the old scores) must
        raise White's score. The engine's own evaluation reads those values: the recommended
        settings' played engine, whose evaluation has weights of its own, is switched off in the
        folder's settings file for it."""
        path = os.path.join(self.folder, "vexaron.ini")
        with open(path) as f:
            text = f.read()
        self.assertIn("* played_engine 1\n", text)
        with open(path, "w") as f:
            f.write(text.replace("* played_engine 1\n", "* played_engine 0\n"))
        board = chess.Board("4k3/pppp4/8/8/8/8/PPPP4/1N2K3 w - - 0 1")
        scores = []
        for raise_by in (0, 150):
            engine = self.start()
            if raise_by:
                settings = {}
                for name in ("Knight-Points", "Knight-Points-Endgame"):
                    option = engine.options[name]
                    settings[name] = min(option.max, option.default + raise_by)
                    self.assertGreater(settings[name], option.default, "%s cannot be raised: %s" % (name, option))
                self.guard(10, engine.configure, settings, engine=engine)
            info = self.guard(60, engine.analyse, board, chess.engine.Limit(depth=4), engine=engine)
            scores.append(info["score"].white().score())
        self.assertGreater(scores[0], 0, scores)
        self.assertGreater(scores[1], scores[0] + 50, "scores with Knight-Points raised by 150: %s" % scores)


class OneProcessManyGames(XboardTestCase):
    def test_games_in_a_row(self):
        """One engine process, four games as a client plays them (new, setboard or moves, result):
        it mates in the first and the last, both colours, and moves legally in all."""
        engine = self.start()
        games = [
            ("white mates in one", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1, "1-0"),
            ("from the start against random moves", chess.STARTING_FEN, 20, None),
            ("black to move against random moves",
             "r1bqk1nr/pp1nppbp/3p2p1/2p5/3PP3/2P1BN2/PP1N1PPP/R2QKB1R b KQkq - 0 6", 12, None),
            ("black mates in one", "r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", 1, "0-1"),
        ]
        for index, (name, fen, plies, result) in enumerate(games):
            with self.subTest(name):
                board = chess.Board(fen)
                before = len(self.lines(engine))
                board = self.play_game(engine, board, chess.engine.Limit(depth=3), random_mover(index),
                                       plies=plies, game=name)
                self.assertTrue(len(board.move_stack) == plies or board.is_game_over(claim_draw=True))
                if result:
                    self.assertTrue(board.is_checkmate(), "no mate in %s: %s" % (fen, board.move_stack))
                    # The engine says the result after its mating move.
                    self.guard(10, engine.ping, engine=engine)
                    said = [t for w, t in self.lines(engine)[before:] if w == ">>" and t.startswith(result)]
                    self.assertTrue(said, "no %s line after the mate:\n%s" % (result, self.tail(engine)))
                self.guard(10, engine.send_game_result, board, engine=engine)
        news = [t for w, t in self.lines(engine) if w == "<<" and t == "new"]
        self.assertEqual(len(news), len(games))


class Pondering(XboardTestCase):
    def test_pondering_game(self):
        """With ponder=True python-chess sends "hard" before each "go"; after its move the engine
        thinks on the reply it expects until the next move's "easy". Every move is legal and one
        a "go"; every line posted while the engine is on move is legal in the game's position,
        and every line posted while it ponders is legal after some reply to its move; no line
        comes once the ponder has been answered for."""
        engine = self.start()
        board = chess.Board()
        opponent = random_mover(11)
        played = []  # (the board before each engine move, the move)
        for _ in range(40):
            if board.is_game_over(claim_draw=True):
                break
            if board.turn == chess.BLACK:
                time.sleep(0.3)  # the opponent's thinking time: the engine ponders meanwhile
                board.push(opponent(board))
                continue
            result = self.guard(30, engine.play, board, chess.engine.Limit(time=0.2), ponder=True,
                                info=chess.engine.INFO_ALL, engine=engine)
            if result.resigned:
                break
            self.assertIn(result.move, board.legal_moves, board.fen())
            played.append((board.copy(), result.move))
            board.push(result.move)
        self.guard(30, engine.ping, engine=engine)
        lines = self.lines(engine)
        moves = [t for w, t in lines if w == ">>" and t.startswith("move ")]
        self.assertEqual(len(moves), len(played), self.tail(engine, 30))
        self.assertTrue(any(t == "hard" for w, t in lines if w == "<<"))
        # The transcript cut at each "go" and each move line: the k-th search runs from the k-th
        # "go" to the k-th move, its ponder from there to the next "go".
        searching, k, pondered, after_easy, pong_wanted = False, -1, 0, False, None
        counted = set()
        for way, text in lines:
            if way == "<<" and text == "go":
                searching, k, after_easy, pong_wanted = True, k + 1, False, None
                continue
            if way == ">>" and text.startswith("move "):
                searching = False
                continue
            if way == "<<" and text == "easy" and k >= 0 and not searching:
                after_easy = True
            elif way == "<<" and text.startswith("ping ") and after_easy and pong_wanted is None:
                pong_wanted = "pong " + text[5:]
            if way == ">>" and text == pong_wanted:
                after_easy, pong_wanted = False, "done"
            if way != ">>" or not THINKING.match(text) or k < 0 or k >= len(played):
                continue
            before, move = played[k]
            if searching:
                self.assertIsNone(pv_problem(before, text), "thinking line %r in %s" % (text, before.fen()))
                continue
            self.assertNotEqual(pong_wanted, "done", "a line after the ponder ended: %r" % text)
            after = before.copy()
            after.push(move)
            replies = list(after.legal_moves)
            fits = [r for r in replies if pv_problem(_pushed(after, r), text) is None]
            self.assertTrue(fits, "ponder line %r fits no reply in %s" % (text, after.fen()))
            if k not in counted:
                counted.add(k)
                pondered += 1
        # The engine pondered after most of its moves (each got the opponent's 0.3 s).
        self.assertGreaterEqual(pondered, len(played) // 2, self.tail(engine, 40))


def _pushed(board, move):
    b = board.copy(stack=False)
    b.push(move)
    return b


if __name__ == "__main__":
    sys.exit(main(__doc__))
