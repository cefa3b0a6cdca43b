#!/usr/bin/env python3
"""tools/gauntlet.py against a stand-in for cutechess-cli that prints given results for each
opponent: the table's counts, its exit status when one match goes wrong, the command each row
gives (run again, it plays that match with the same openings), and its Elo figures against
cutechess-cli's own. Needs neither cutechess-cli nor an engine."""
import contextlib
import io
import os
import shlex
import shutil
import sys
import tempfile
import textwrap
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(REPO, "tools"))
import cutechess_match  # noqa: E402
import gauntlet  # noqa: E402

# Prints the results in $FAKE_<WORD> (one "description|result" a line, colours alternating from
# Vexaron as White), WORD being the opponent's first argument, and writes their PGN; records the
# settings file it found in Vexaron's folder and the openings it was given.
FAKE = textwrap.dedent('''\
    #!/usr/bin/env python3
    import os, sys
    args = sys.argv[1:]
    pgn = args[args.index("-pgnout") + 1]
    names = [a[5:] for a in args if a.startswith("name=")]
    folder = [a[4:] for a in args if a.startswith("dir=")][0]
    word = [a[4:] for a in args if a.startswith("arg=")][0]
    openings = [a[5:] for a in args if a.startswith("file=")][0]
    ini = os.path.join(folder, "vexaron.ini")
    with open(os.path.join(os.path.dirname(pgn), "seen.txt"), "w") as seen:
        seen.write(open(ini).read() if os.path.exists(ini) else "no file\\n")
        seen.write(open(openings).read())
    with open(pgn, "w") as out:
        for i, line in enumerate(os.environ["FAKE_" + word].strip().split("\\n")):
            description, result = line.split("|")
            white, black = (names[0], names[1]) if i % 2 == 0 else (names[1], names[0])
            print("Finished game %d (%s vs %s): %s {%s}" % (i + 1, white, black, result, description))
            out.write('[White "%s"]\\n[Black "%s"]\\n[Result "%s"]\\n\\n1. e4 {%s} %s\\n\\n'
                      % (white, black, result, description, result))
    ''')

EPD = ("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -\n"
       "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -\n"
       "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq -\n"
       "rnbqkbnr/pppp1ppp/8/4p3/3P4/8/PPP2PPP/RNBQKBNR w KQkq -\n")


def expected_counts(results):
    """Vexaron's wins, draws and losses: it is White in the even-numbered lines."""
    wins = draws = losses = 0
    for i, line in enumerate(results):
        result = line.split("|")[1]
        if result == "1/2-1/2":
            draws += 1
        elif (result == "1-0") == (i % 2 == 0):
            wins += 1
        else:
            losses += 1
    return wins, draws, losses


class Gauntlet(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="gauntlet-test-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.fake = os.path.join(self.folder, "cutechess-cli")
        with open(self.fake, "w") as f:
            f.write(FAKE)
        os.chmod(self.fake, 0o755)
        self.epd = os.path.join(self.folder, "openings.epd")
        with open(self.epd, "w") as f:
            f.write(EPD)
        self.ini = os.path.join(self.folder, "chosen.ini")
        with open(self.ini, "w") as f:
            f.write("* played_engine 1\n")

    def run_gauntlet(self, results, extra=()):
        for word, lines in results.items():
            os.environ["FAKE_" + word] = "\n".join(lines)
        opponents = ",".join("%s %s" % (sys.executable, word) for word in results)
        printed = io.StringIO()
        out = os.path.join(self.folder, "out")
        with contextlib.redirect_stdout(printed), contextlib.redirect_stderr(printed):
            code = gauntlet.main(["--opponents", opponents, "--games", "4", "--engine",
                                  sys.executable, "--cutechess", self.fake, "--openings", self.epd,
                                  "--out", out, "--seed", "7"] + list(extra))
        rows = [l for l in printed.getvalue().splitlines() if l.startswith("| ") and "`" in l]
        return code, printed.getvalue(), rows

    def test_table_counts_and_replay_commands(self):
        results = {
            "first": ["White mates|1-0", "Draw by 3-fold repetition|1/2-1/2",
                      "Black resigns|1-0", "White mates|1-0"],
            "second": ["Draw by stalemate|1/2-1/2", "Black mates|0-1",
                       "White wins by adjudication|1-0", "Draw by agreement|1/2-1/2"],
        }
        code, printed, rows = self.run_gauntlet(results, ["--settings", self.ini])
        self.assertEqual(code, 0, printed)
        self.assertEqual(len(rows), 2, printed)
        for row, (word, lines) in zip(rows, results.items()):
            wins, draws, losses = expected_counts(lines)
            cells = [c.strip() for c in row.strip("|").split("|")]
            self.assertEqual(cells[1], "4", row)
            self.assertEqual(cells[2], "%d-%d-%d" % (wins, draws, losses), row)
            self.assertEqual(cells[3], "%.1f%%" % (100.0 * (wins + 0.5 * draws) / 4), row)
            self.assertEqual(cells[4], gauntlet.format_elo(wins, draws, losses), row)
            # The match saw the chosen settings file; its command plays it again, the same way.
            words = shlex.split(cells[5].strip("`"))
            self.assertEqual(words[0], os.path.join("tools", "cutechess_match.py"))
            self.assertIn(word, words[words.index("--opponent") + 1])
            match_out = words[words.index("--out") + 1]
            with open(os.path.join(match_out, "seen.txt")) as f:
                first_seen = f.read()
            self.assertTrue(first_seen.startswith("* played_engine 1\n"), first_seen)
            replay = os.path.join(self.folder, "replay-" + word)
            words[words.index("--out") + 1] = replay
            with contextlib.redirect_stdout(io.StringIO()):
                self.assertEqual(cutechess_match.main(words[1:] + ["--cutechess", self.fake]), 0)
            with open(os.path.join(replay, "seen.txt")) as f:
                self.assertEqual(f.read(), first_seen)

    def test_a_fault_of_vexaron_fails_the_gauntlet(self):
        good = ["White mates|1-0", "Black mates|0-1", "White mates|1-0", "Black mates|0-1"]
        cases = [
            ("loss on time", ["White loses on time|0-1"] + good[1:]),
            ("illegal move", [good[0], "Black makes an illegal move: e1g1|1-0"] + good[2:]),
            ("crash", good[:2] + ["White disconnects|0-1", good[3]]),
            ("stall", good[:3] + ["Black's connection stalls|1-0"]),
            ("false claim", ["Black wins by adjudication: Invalid result claim|0-1"] + good[1:]),
            ("a game missing", good[:3]),
        ]
        for name, bad in cases:
            with self.subTest(name):
                code, printed, rows = self.run_gauntlet({"fine": good, "broken": bad})
                self.assertEqual(code, 1, printed)
                self.assertEqual(len(rows), 2, printed)  # the table is printed all the same
                failure = printed[printed.index("gauntlet: FAILED"):]
                self.assertIn("broken", failure.splitlines()[1], printed)
                self.assertEqual(failure.count(":\n"), 1, failure)  # one match named

    def test_no_settings_file(self):
        good = ["White mates|1-0", "Black mates|0-1", "White mates|1-0", "Black mates|0-1"]
        code, printed, rows = self.run_gauntlet({"bare": good}, ["--settings", "none"])
        self.assertEqual(code, 0, printed)
        words = shlex.split(rows[0].strip("|").split("|")[5].strip().strip("`"))
        with open(os.path.join(words[words.index("--out") + 1], "seen.txt")) as f:
            self.assertTrue(f.read().startswith("no file\n"))

    def test_elo_against_cutechess(self):
        # (wins, draws, losses) -> cutechess-cli 1.5.1's "Elo difference: X +/- Y" for them
        # (None for its nan); it approximates the normal quantile, so the error agrees to 2%.
        figures = [
            ((1, 2, 1), 0.0, 295.9),
            ((2, 2, 0), 190.8, 451.9),
            ((0, 1, 1), -190.8, None),
            ((0, 1, 3), -338.0, None),
        ]
        for (wins, draws, losses), elo, error in figures:
            with self.subTest((wins, draws, losses)):
                value, margin = gauntlet.elo_estimate(wins, draws, losses)
                self.assertAlmostEqual(value, elo, delta=0.06)
                if error is None:
                    self.assertIsNone(margin)
                else:
                    self.assertAlmostEqual(margin, error, delta=0.02 * error)
        self.assertEqual(gauntlet.elo_estimate(0, 0, 0), (None, None))
        self.assertEqual(gauntlet.elo_estimate(3, 0, 0), (None, None))
        self.assertEqual(gauntlet.format_elo(3, 0, 0), "+inf")
        self.assertEqual(gauntlet.format_elo(0, 0, 2), "-inf")


if __name__ == "__main__":
    unittest.main(verbosity=2)
