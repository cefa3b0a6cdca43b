#!/usr/bin/env python3
"""How tools/cutechess_match.py judges the end of a game, and its exit status over a whole
match, against a stand-in for cutechess-cli that prints given results and writes their PGN.
Needs neither cutechess-cli nor an engine."""
import contextlib
import io
import os
import sys
import tempfile
import textwrap
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(REPO, "tools"))
import cutechess_match  # noqa: E402

V, O = "Vexaron", "Opponent"

# (description, result, white, black, side to move at the end) -> (kind, fault)
ENDINGS = [
    (("White mates", "1-0", V, O, "Black"), ("mate", None)),
    (("Black mates", "0-1", O, V, "White"), ("mate", None)),
    (("Black mates", "1-0", V, O, "White"), ("mate with the wrong result 1-0", "?")),
    (("Draw by stalemate", "1/2-1/2", V, O, "White"), ("stalemate", None)),
    (("Draw by 3-fold repetition", "1/2-1/2", O, V, "Black"), ("repetition", None)),
    (("Draw by fifty moves rule", "1/2-1/2", V, O, "White"), ("fifty moves", None)),
    (("Draw by insufficient mating material", "1/2-1/2", V, O, "Black"), ("no mating material", None)),
    (("Draw by agreement", "1/2-1/2", V, O, "White"), ("agreement", None)),
    (("Black resigns", "1-0", V, O, "Black"), ("resignation", None)),
    (("Draw by adjudication", "1/2-1/2", V, O, "White"), ("draw adjudication", None)),
    (("Black wins by adjudication", "0-1", V, O, "White"), ("win adjudication", None)),
    (("Draw by adjudication: maximal game length", "1/2-1/2", V, O, "White"), ("length adjudication", None)),
    # Forfeits that cutechess words as adjudications.
    (("Black wins by adjudication: Invalid result claim", "0-1", V, O, "White"),
     ("Black wins by adjudication: Invalid result claim", V)),
    (("White wins by adjudication: Black claims illegal move: e2e4", "1-0", O, V, "White"),
     ("White wins by adjudication: Black claims illegal move: e2e4", V)),
    # Losses on time: named, or a draw where the other side cannot mate (the side to move flagged).
    (("White loses on time", "0-1", V, O, "White"), ("time", V)),
    (("Black loses on time", "1-0", V, O, "Black"), ("time", O)),
    (("Draw by timeout", "1/2-1/2", V, O, "Black"), ("time", O)),
    (("Draw by timeout", "1/2-1/2", O, V, "Black"), ("time", V)),
    # Broken games.
    (("White makes an illegal move: e1g1", "0-1", V, O, "White"), ("White makes an illegal move: e1g1", V)),
    (("Black disconnects", "1-0", O, V, "Black"), ("Black disconnects", V)),
    (("White's connection stalls", "0-1", O, V, "White"), ("White's connection stalls", O)),
    (("Draw by disconnection", "1/2-1/2", V, O, "White"), ("Draw by disconnection", "?")),
    (("No result", "*", V, O, "White"), ("unfinished: No result", "?")),
    (("Result error", "1/2-1/2", V, O, "White"), ("Result error", "?")),
]

PGN = textwrap.dedent('''\
    [Event "?"]
    [White "Vexaron"]
    [Black "Opponent"]
    [Result "1-0"]
    [FEN "r1bqkbnr/pp1nppbp/3p2p1/2p5/3PP3/2P1BN2/PP1N1PPP/R2QKB1R b KQkq - 0 1"]
    [Termination "time forfeit"]

    1... a6 {+0.10/5 0.2s} 2. a3 {-0.05/6 0.3s} 2... b6
    {+0.12/5 0.2s, Black loses on time} 1-0

    [Event "?"]
    [White "Opponent"]
    [Black "Vexaron"]
    [Result "0-1"]

    1. f3 e5 2. g4 Qh4# {Black mates} 0-1
    ''')

# A stand-in for cutechess-cli: plays no game, prints the results in $FAKE_RESULTS (one
# "description|result" a line, colours alternating from Vexaron as White) and writes a PGN of
# one-ply games for them to the -pgnout file. Exits with $FAKE_EXIT.
FAKE = textwrap.dedent('''\
    #!/usr/bin/env python3
    import os, sys
    args = sys.argv[1:]
    pgn = args[args.index("-pgnout") + 1]
    names = [a[5:] for a in args if a.startswith("name=")]
    with open(pgn, "w") as out:
        for i, line in enumerate(os.environ["FAKE_RESULTS"].strip().split("\\n")):
            description, result = line.split("|")
            white, black = (names[0], names[1]) if i % 2 == 0 else (names[1], names[0])
            print("Started game %d of 2 (%s vs %s)" % (i + 1, white, black))
            print("Finished game %d (%s vs %s): %s {%s}" % (i + 1, white, black, result, description))
            out.write('[White "%s"]\\n[Black "%s"]\\n[Result "%s"]\\n\\n1. e4 {%s} %s\\n\\n'
                      % (white, black, result, description, result))
    sys.exit(int(os.environ.get("FAKE_EXIT", "0")))
    ''')


class Endings(unittest.TestCase):
    def test_each_ending(self):
        for given, wanted in ENDINGS:
            with self.subTest(given[0]):
                self.assertEqual(cutechess_match.classify(*given), wanted)

    def test_pgn_games_and_the_side_to_move(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "games.pgn")
            with open(path, "w") as f:
                f.write(PGN)
            games = cutechess_match.read_pgn_games(path)
        self.assertEqual([plies for _, plies in games], [3, 4])
        self.assertEqual(games[0][0]["Termination"], "time forfeit")
        # Black moved first and made three plies: White is to move.
        self.assertEqual([cutechess_match.side_to_move(*g) for g in games], ["White", "White"])

    def test_openings_half_with_black_to_move(self):
        path = os.path.join(os.path.dirname(REPO), "shared", "openings", "balanced-240.epd")
        if not os.path.exists(path):
            self.skipTest("no %s" % path)
        for count in (1, 4, 5):
            with self.subTest(count=count):
                chosen = cutechess_match.pick_openings(path, count, seed=count)
                self.assertEqual(len(set(chosen)), count)
                self.assertEqual([c.split()[1] for c in chosen], ["wb"[i % 2] for i in range(count)])

    def test_openings_without_an_en_passant_square(self):
        # Three positions after a double step, one without: asked for two positions with no
        # en-passant square, only the plain White one and a Black one can come.
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "openings.epd")
            with open(path, "w") as f:
                f.write("rnbqkbnr/pppp1ppp/8/3Pp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 1\n"
                        "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2\n"
                        "rnbqkbnr/pppppppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\n"
                        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1\n")
            for seed in range(8):
                chosen = cutechess_match.pick_openings(path, 2, seed, without_en_passant=True)
                self.assertEqual([c.split()[3] for c in chosen], ["-", "-"])
            with_squares = set()
            for seed in range(32):
                with_squares.update(c.split()[3] for c in cutechess_match.pick_openings(path, 2, seed))
            self.assertEqual(with_squares, {"-", "e6", "e3"})


class Match(unittest.TestCase):
    """Whole runs of the tool against the stand-in: the exit status and what it prints."""

    CASES = [
        ("normal endings", ["White mates|1-0", "Draw by 3-fold repetition|1/2-1/2"], 0, 0),
        ("the opponent loses on time", ["Black loses on time|1-0", "White loses on time|0-1"], 0, 0),
        ("Vexaron loses on time", ["White loses on time|0-1", "Black mates|0-1"], 0, 1),
        ("Vexaron crashes", ["White disconnects|0-1", "Black mates|0-1"], 0, 1),
        ("an illegal move by the opponent", ["Black makes an illegal move: a1a1|1-0", "White mates|1-0"], 0, 1),
        ("a false claim", ["Black wins by adjudication: Invalid result claim|0-1", "White mates|1-0"], 0, 1),
        ("a game missing", ["White mates|1-0"], 0, 1),
        ("cutechess fails", ["White mates|1-0", "White mates|1-0"], 1, 1),
    ]

    def test_exit_status(self):
        with tempfile.TemporaryDirectory() as folder:
            fake = os.path.join(folder, "cutechess-cli")
            with open(fake, "w") as f:
                f.write(FAKE)
            os.chmod(fake, 0o755)
            epd = os.path.join(folder, "openings.epd")
            with open(epd, "w") as f:
                f.write("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -\n"
                        "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -\n")
            for name, results, fake_exit, wanted in self.CASES:
                with self.subTest(name):
                    os.environ["FAKE_RESULTS"] = "\n".join(results)
                    os.environ["FAKE_EXIT"] = str(fake_exit)
                    out = os.path.join(folder, name.replace(" ", "-"))
                    printed = io.StringIO()
                    with contextlib.redirect_stdout(printed), contextlib.redirect_stderr(printed):
                        code = cutechess_match.main(["--opponent", sys.executable, "--games", "2",
                                                     "--engine", sys.executable, "--cutechess", fake,
                                                     "--openings", epd, "--out", out, "--seed", "1"])
                    self.assertEqual(code, wanted, printed.getvalue())
                    summary = [l for l in printed.getvalue().splitlines() if l.startswith("Vexaron vs ")]
                    self.assertEqual(len(summary), 1, printed.getvalue())
                    self.assertIn("%d games" % len(results), summary[0])


if __name__ == "__main__":
    unittest.main(verbosity=2)
