#!/usr/bin/env python3
"""Tests for tools/match: the wrapper, the log readers and the verdict.

Run with:  python3 -m unittest discover -s tools/match/tests -v
The last test plays two real games inside xboard and is skipped when
xboard, xvfb-run or fairymax is not installed.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
MATCH_DIR = os.path.dirname(HERE)
sys.path.insert(0, MATCH_DIR)
sys.dont_write_bytecode = True   # keep the source folder clean

import match  # noqa: E402

WRAP = os.path.join(MATCH_DIR, "wrap.py")
GAMES_PATH = "/usr/bin:/bin:/usr/games"


def fake_engine(tmp, body):
    """Write a small python engine script and return its path."""
    path = os.path.join(tmp, "engine.py")
    with open(path, "w") as f:
        f.write("import sys, os\n" + textwrap.dedent(body))
    return path


def run_wrapped(engine_path, steps, tmp, label="fake", role="first", argv=None):
    """Run wrap.py around a fake engine the way xboard would talk to it.

    steps: strings to send, or ("expect", text) to read the wrapper's output
    until a line equal to text appears.  After the steps the input is closed
    and the rest of the output read.  Returns (output lines, exit code, markers).
    """
    out = os.path.join(tmp, "markers")
    argv = argv or [sys.executable, engine_path]
    proc = subprocess.Popen(
        [sys.executable, WRAP, "--label", label, "--role", role, "--out", out,
         "--counter", os.path.join(tmp, "count"), "--"] + argv,
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
    seen = []
    try:
        for step in steps:
            if isinstance(step, tuple):
                want = step[1]
                while True:
                    line = proc.stdout.readline()
                    if not line:
                        raise AssertionError("output ended before %r; got %r" % (want, seen))
                    seen.append(line.rstrip("\n"))
                    if seen[-1] == want:
                        break
            else:
                proc.stdin.write(step + "\n")
                proc.stdin.flush()
        proc.stdin.close()
        seen.extend(l.rstrip("\n") for l in proc.stdout)
        rc = proc.wait(timeout=60)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        proc.stdout.close()
    markers = []
    if os.path.isdir(out):
        for name in sorted(os.listdir(out)):
            if name.endswith(".json"):
                with open(os.path.join(out, name)) as f:
                    markers.append((name, json.load(f)))
    return seen, rc, markers


def process_alive(pid):
    """True while pid runs (a zombie waiting to be reaped counts as gone)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def expect(text):
    return ("expect", text)


class WrapperTests(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="wraptest-")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_crash_in_game_is_recorded_and_resigned(self):
        engine = fake_engine(self.tmp, """
            for line in sys.stdin:
                if line.strip() == "go":
                    print("move e2e4", flush=True)
                if line.strip() == "e7e5":
                    sys.exit(7)
        """)
        lines, rc, markers = run_wrapped(
            engine, ["xboard", "new", "go", expect("move e2e4"), "e7e5", expect("resign"),
                     "ping 4", expect("pong 4"), "quit"], self.tmp)
        notice = [l for l in lines if l.startswith("# match-wrap:")]
        self.assertEqual(len(notice), 1)
        self.assertTrue(notice[0].startswith(
            "# match-wrap: first (fake) engine 1 exited unexpectedly: exit status 7; marker "))
        self.assertLess(lines.index(notice[0]), lines.index("resign"))
        self.assertEqual(lines.count("resign"), 1)
        self.assertEqual(rc, 0)
        self.assertEqual(len(markers), 1)
        name, record = markers[0]
        self.assertTrue(name.startswith("crash-first-1-"))
        self.assertTrue(notice[0].endswith(name))
        self.assertEqual(record["returncode"], 7)
        self.assertEqual(record["status"], "exit status 7")
        self.assertEqual(record["label"], "fake")
        self.assertTrue(record["in_game"])
        self.assertEqual(record["moves_sent"], 1)
        self.assertEqual(record["last_from_xboard"][-1], "e7e5")

    def test_reused_dead_engine_resigns_every_game(self):
        engine = fake_engine(self.tmp, """
            for line in sys.stdin:
                if line.strip() == "go":
                    sys.exit(2)
        """)
        lines, rc, markers = run_wrapped(
            engine, ["new", "go", expect("resign"), "result 0-1 {White resigns}",
                     "new", "force", "e2e4", "go", expect("resign"),
                     "result 1-0 {Black resigns}", "quit"], self.tmp)
        self.assertEqual(lines.count("resign"), 2)
        notices = [l for l in lines if l.startswith("# match-wrap:")]
        self.assertEqual(len(notices), 2)
        self.assertEqual(notices[0], notices[1])
        self.assertEqual(len(markers), 1)

    def test_resigns_again_when_the_game_really_starts(self):
        # dying while xboard still feeds the opening in force mode: xboard ignores
        # that first resignation, so the wrapper resigns again at "go"
        engine = fake_engine(self.tmp, """
            for line in sys.stdin:
                if line.strip() == "e7e5":
                    sys.exit(4)
        """)
        lines, rc, markers = run_wrapped(
            engine, ["new", "force", "e2e4", "e7e5", expect("resign"), "g1f3", "b8c6",
                     "ping 3", expect("pong 3"), "go", expect("resign"), "quit"], self.tmp)
        self.assertEqual(lines.count("resign"), 2)
        self.assertEqual(len(markers), 1)

    def test_signal_death_is_named(self):
        engine = fake_engine(self.tmp, """
            import signal
            for line in sys.stdin:
                if line.strip() == "go":
                    os.kill(os.getpid(), signal.SIGSEGV)
        """)
        lines, rc, markers = run_wrapped(engine, ["xboard", "new", "go", expect("resign"),
                                                  "quit"], self.tmp)
        self.assertEqual(len(markers), 1)
        self.assertEqual(markers[0][1]["status"], "killed by SIGSEGV")
        self.assertEqual(markers[0][1]["returncode"], -11)

    def test_crash_before_the_game_resigns_at_first_go(self):
        engine = fake_engine(self.tmp, """
            for line in sys.stdin:
                if line.strip() == "protover 2":
                    print("feature done=0", flush=True)
                    sys.exit(1)
        """)
        lines, rc, markers = run_wrapped(
            engine, ["xboard", "protover 2", expect("feature done=1"), "new", "force",
                     "e2e4", "go", expect("resign"), "quit"], self.tmp)
        # the wrapper closes the feature talk the engine left open, then resigns once
        self.assertEqual(lines.count("resign"), 1)
        self.assertLess(lines.index("feature done=1"), lines.index("resign"))
        self.assertEqual(len(markers), 1)
        self.assertFalse(markers[0][1]["in_game"])

    def test_exit_after_own_resignation_is_normal(self):
        engine = fake_engine(self.tmp, """
            for line in sys.stdin:
                if line.strip() == "go":
                    print("resign", flush=True)
                    sys.exit(0)
        """)
        lines, rc, markers = run_wrapped(
            engine, ["xboard", "new", "go", expect("resign"), "ping 9", expect("pong 9"),
                     "result 0-1 {White resigns}", "quit"], self.tmp)
        self.assertEqual(markers, [])
        self.assertFalse([l for l in lines if "match-wrap" in l])
        self.assertEqual(lines.count("resign"), 1)

    def test_exit_after_draw_claim_is_normal(self):
        engine = fake_engine(self.tmp, """
            for line in sys.stdin:
                if line.strip() == "go":
                    print("1/2-1/2 {Draw by repetition}", flush=True)
                    sys.exit(0)
        """)
        lines, rc, markers = run_wrapped(
            engine, ["new", "go", expect("1/2-1/2 {Draw by repetition}"), "ping 1",
                     expect("pong 1"), "quit"], self.tmp)
        self.assertEqual(markers, [])
        self.assertNotIn("resign", lines)

    def test_unclean_exit_after_result_leaves_a_note_only(self):
        engine = fake_engine(self.tmp, """
            for line in sys.stdin:
                if line.startswith("result"):
                    sys.exit(5)
                if line.startswith("ping"):
                    print("pong " + line.split()[1], flush=True)
        """)
        lines, rc, markers = run_wrapped(
            engine, ["new", "go", "ping 1", expect("pong 1"), "result 1-0 {White mates}",
                     "ping 2", expect("pong 2"), "quit"], self.tmp)
        self.assertEqual(len(markers), 1)
        self.assertTrue(markers[0][0].startswith("note-first-"))
        self.assertEqual(markers[0][1]["kind"], "exit-after-result")
        self.assertNotIn("resign", lines)

    def test_exit_after_quit_is_normal(self):
        engine = fake_engine(self.tmp, """
            for line in sys.stdin:
                if line.strip() == "quit":
                    sys.exit(9)
                print("echo " + line.strip(), flush=True)
        """)
        lines, rc, markers = run_wrapped(engine, ["xboard", "new", "quit"], self.tmp)
        self.assertEqual(markers, [])
        self.assertEqual(lines, ["echo xboard", "echo new"])
        self.assertEqual(rc, 0)

    def test_engine_dies_with_a_killed_wrapper(self):
        # An engine deep in thought that ignores its input must not outlive a wrapper that
        # xboard stopped with SIGKILL.
        engine = fake_engine(self.tmp, """
            import signal, time
            signal.signal(signal.SIGTERM, signal.SIG_IGN)
            print("pid %d" % os.getpid(), flush=True)
            while True:
                time.sleep(0.05)
        """)
        proc = subprocess.Popen([sys.executable, WRAP, "--out", os.path.join(self.tmp, "m"),
                                 "--", sys.executable, engine],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        try:
            words = proc.stdout.readline().split()
            self.assertEqual(words[0], "pid")
            engine_pid = int(words[1])
            os.kill(engine_pid, 0)  # running
            proc.kill()
            proc.wait(timeout=10)
            for _ in range(200):
                if not process_alive(engine_pid):
                    break
                time.sleep(0.05)
            self.assertFalse(process_alive(engine_pid))
        finally:
            proc.kill()
            proc.wait()

    def test_missing_program_counts_as_crash(self):
        lines, rc, markers = run_wrapped(
            None, ["xboard", "protover 2", expect("feature done=1"), "new", "go",
                   expect("resign"), "quit"], self.tmp, label="ghost", role="second",
            argv=[os.path.join(self.tmp, "no-such-engine")])
        self.assertEqual(len(markers), 1)
        self.assertTrue(markers[0][0].startswith("crash-second-"))
        self.assertIn("could not start", markers[0][1]["status"])
        self.assertIn("ENOENT", markers[0][1]["status"])
        self.assertFalse([l for l in lines if "No such file" in l])

    def test_prompt_stripping(self):
        engine = fake_engine(self.tmp, """
            sys.stdout.write("White (1) : ")
            sys.stdout.flush()
            for line in sys.stdin:
                if line.strip() == "protover 2":
                    print("feature done=1", flush=True)
        """)
        out = os.path.join(self.tmp, "m")
        proc = subprocess.run(
            [sys.executable, WRAP, "--out", out, "--strip-output", r"^((White|Black) \(\d+\) : )+",
             "--", sys.executable, engine],
            input="xboard\nprotover 2\n", capture_output=True, text=True, timeout=60)
        self.assertEqual(proc.stdout, "feature done=1\n")

    def test_config_file_and_counter(self):
        engine = fake_engine(self.tmp, """
            for line in sys.stdin:
                pass
        """)
        counter = os.path.join(self.tmp, "c")
        config = os.path.join(self.tmp, "cfg.json")
        with open(config, "w") as f:
            json.dump({"argv": [sys.executable, engine], "label": "x", "role": "first",
                       "out": self.tmp, "counter": counter}, f)
        for _ in range(3):
            subprocess.run([sys.executable, WRAP, "--config", config], input="quit\n",
                           capture_output=True, text=True, timeout=60)
        with open(counter) as f:
            self.assertEqual(f.read().strip(), "3")


DEBUG_LOG = """\
StartChildProcess (dir=".") python3 wrap.py --config first.json
100 >first : xboard
100 >first : new
StartChildProcess (dir=".") python3 wrap.py --config second.json
200 >second: new
210 >first : e2e4
211 <second: move e7e5
300 >first : result 1-0 {Xboard adjudication: Checkmate}
300 >second: result 1-0 {Xboard adjudication: Checkmate}
301 >first : quit
StartChildProcess (dir=".") python3 wrap.py --config first.json
400 >first : new
401 >second: new
500 <first : # match-wrap: first (vex) engine 3 exited unexpectedly: killed by SIGSEGV; marker /x/markers/crash-first-3-99.json
500 <first : resign
501 >first : result 1-0 {Black resigns}
501 >second: result 1-0 {Black resigns}
StartChildProcess (dir=".") python3 wrap.py --config first.json
600 >first : new
700 >first : result 1-0 {Xboard: Forfeit due to invalid move: e1g1 (e1g1 via e1g1) res=24}
700 >second: result 1-0 {Xboard: Forfeit due to invalid move: e1g1 (e1g1 via e1g1) res=24}
800 >first : new
801 >first : result 0-1 {White wins on time}
900 >first : new
Ignoring move out of turn by first, gameMode 1, forwardMost 1
901 >first : result 1/2-1/2 {Draw by repetition}
"""

PGN = """\
[Event "Computer Chess Game"]
[Round "1"]
[White "vex"]
[Black "opp"]
[Result "1-0"]

1. e4 {+0.10/3} e5 {-0.2/4 0.1} 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7#
{Xboard adjudication: Checkmate} 1-0

[Event "Computer Chess Game"]
[Round "2"]
[White "opp"]
[Black "vex"]
[Result "1-0"]

1. d4 {+0.2/3} {Black resigns} 1-0

[Event "Computer Chess Game"]
[Round "4"]
[White "opp"]
[Black "vex"]
[Result "0-1"]

1. e4 e5 2. Nf3 {+0.0/1}
{White wins on time} 0-1
"""


class ReadingTests(unittest.TestCase):
    def test_time_controls(self):
        self.assertEqual(match.parse_tc("1+1"), ("1", "1"))
        self.assertEqual(match.parse_tc("0:10+0.1"), ("0:10", "0.1"))
        self.assertEqual(match.parse_tc("5"), ("5", None))
        self.assertRaises(ValueError, match.parse_tc, "10s")
        self.assertRaises(ValueError, match.parse_tc, "0+1")
        self.assertEqual(match.tc_seconds("0:10"), 10)
        self.assertEqual(match.tc_seconds("2"), 120)
        self.assertEqual(match.st_value(75), "1:15")

    def test_pgn_reading(self):
        games = match.parse_pgn(PGN)
        self.assertEqual([g["result"] for g in games], ["1-0", "1-0", "0-1"])
        self.assertEqual(games[0]["reason"], "Xboard adjudication: Checkmate")
        self.assertEqual(games[1]["reason"], "Black resigns")
        self.assertEqual(games[2]["tags"]["Round"], "4")
        self.assertEqual(games[0]["moves"], 7)

    def test_debug_log_games(self):
        games, pending, _ = match.split_debug_games(DEBUG_LOG)
        self.assertEqual(len(games), 5)
        self.assertEqual([g["result"] for g in games], ["1-0", "1-0", "1-0", "0-1", "1/2-1/2"])
        self.assertEqual([g["out_of_turn"] for g in games], [[], [], [], [], ["first"]])
        self.assertEqual(games[0]["crashes"], [])
        self.assertEqual(games[1]["crashes"][0]["role"], "first")
        self.assertEqual(games[1]["crashes"][0]["status"], "killed by SIGSEGV")
        self.assertEqual(games[1]["crashes"][0]["marker"], "/x/markers/crash-first-3-99.json")
        self.assertEqual(pending, [])

    def test_classify(self):
        self.assertEqual(match.classify("1-0", "Xboard: Forfeit due to invalid move: a1a8"), "illegal")
        self.assertEqual(match.classify("0-1", "Xboard: Forfeit due to illegal move: Ke2 (e1e2)"), "illegal")
        self.assertEqual(match.classify("1-0", "White wins on time"), "time")
        self.assertEqual(match.classify("0-1", "False draw claim: '1/2-1/2 {x}'"), "falseclaim")
        self.assertEqual(match.classify("1-0", "False win claim: '0-1 {y}'"), "falseclaim")
        self.assertEqual(match.classify("*", ""), "unfinished")
        self.assertEqual(match.classify("1-0", "Error writing to second chess program"), "crash")
        self.assertIsNone(match.classify("1-0", "Xboard adjudication: Checkmate"))
        self.assertIsNone(match.classify("1/2-1/2", "Draw by repetition"))

    def test_verdict(self):
        debug_games, _, _ = match.split_debug_games(DEBUG_LOG)
        pgn_games = match.parse_pgn(PGN)
        names = {"first": "vex", "second": "opp"}
        v = match.judge(7, debug_games, pgn_games, [], names, names)
        games = v["games"]
        # game 1: vex (white) mates; game 2: vex (black) crashed; game 3: 1-0 with
        # vex as white, so the invalid move was black's (opp); game 4: opp is
        # white and lost on time; game 5 was drawn, but vex moved out of turn;
        # games 6 and 7 were never played
        self.assertEqual([g["kind"] for g in games],
                         [None, "crash", "illegal", "time", "outofturn", "unfinished", "unfinished"])
        self.assertEqual(games[4]["fault"], "first")
        self.assertEqual(games[1]["fault"], "first")
        self.assertEqual(games[2]["fault"], "second")
        # game 4: opp is white (even game) and lost on time
        self.assertEqual(games[3]["fault"], "second")
        self.assertEqual((v["wins"], v["draws"], v["losses"]), (3, 1, 1))
        self.assertEqual(v["counts"], {"illegal": 1, "crash": 1, "time": 1, "falseclaim": 0,
                                       "unfinished": 2, "outofturn": 1})
        self.assertEqual(v["faults"], {"first": 2, "second": 2})
        line = match.summary_line(names, v)
        self.assertEqual(line, "vex vs opp: +3 =1 -1 score 3.5/5 (70.0%) abnormal: illegal=1 "
                               "crash=1 time=1 falseclaim=0 unfinished=2 outofturn=1 fault: vex=2 opp=2")

    def test_pgn_colours_override_parity(self):
        pgn = PGN.replace('[White "vex"]\n[Black "opp"]', '[White "opp"]\n[Black "vex"]', 1)
        v = match.judge(1, [], match.parse_pgn(pgn)[:1], [], {"first": "vex", "second": "opp"},
                        {"first": "vex", "second": "opp"})
        self.assertFalse(v["games"][0]["first_white"])
        self.assertEqual((v["wins"], v["losses"]), (0, 1))

    def test_marker_without_notice_still_counts(self):
        marker = {"kind": "crash", "role": "first", "status": "exit status 3",
                  "path": "/x/markers/crash-first-5-1.json"}
        v = match.judge(0, [], [], [marker], {"first": "a", "second": "b"},
                        {"first": "a", "second": "b"})
        self.assertEqual(v["counts"]["crash"], 1)
        self.assertEqual(v["faults"]["first"], 1)

    def test_elo(self):
        elo, margin = match.elo_estimate(6, 2, 2)     # 70%
        self.assertAlmostEqual(elo, 147.19, places=1)
        self.assertGreater(margin, 100)
        self.assertEqual(match.elo_estimate(5, 0, 5)[0], 0.0)
        self.assertEqual(match.elo_estimate(0, 0, 0), (None, None))
        self.assertIn("+inf", match.format_elo(3, 0, 0))
        self.assertTrue(match.format_elo(6, 2, 2).startswith("elo: +147 +/- "))

    def test_known_engines(self):
        tmp = tempfile.mkdtemp()
        try:
            label, argv, extras = match.resolve_engine("stockfish:2", tmp)
            self.assertEqual(label, "stockfish-skill2")
            with open(argv[1]) as f:
                self.assertIn("Skill Level = 2", f.read())
            label, argv, extras = match.resolve_engine("/opt/x/vexaron --flag", tmp)
            self.assertEqual((label, argv), ("vexaron", ["/opt/x/vexaron", "--flag"]))
        finally:
            shutil.rmtree(tmp)


def have(program):
    return shutil.which(program, path=os.environ.get("PATH", "") + ":" + GAMES_PATH)


@unittest.skipUnless(have("xboard") and have("xvfb-run") and have("fairymax"),
                     "xboard, xvfb-run and fairymax are needed")
class XboardTests(unittest.TestCase):
    def test_crashing_engine_is_counted(self):
        out = tempfile.mkdtemp(prefix="matchtest-")
        try:
            crasher = os.path.join(HERE, "crashing_engine.py")
            proc = subprocess.run(
                [sys.executable, os.path.join(MATCH_DIR, "match.py"), "--engine",
                 "%s 2" % crasher, "--opponent", "fairymax", "--games", "2", "--depth", "2",
                 "--tc", "0:30+0", "--out", out],
                capture_output=True, text=True, timeout=600)
            lines = proc.stdout.strip().splitlines()
            self.assertEqual(proc.returncode, 1, proc.stdout + proc.stderr)
            self.assertTrue(lines[-2].startswith(
                "crashing_engine vs fairymax: +0 =0 -2 score 0/2 (0.0%) abnormal: illegal=0 "
                "crash=2 time=0 falseclaim=0 unfinished=0 outofturn=0 fault: crashing_engine=2 fairymax=0"),
                lines[-2])
            self.assertTrue(lines[-1].startswith("elo: -inf"))
            # the engine does not ask for a new process per game, so one process
            # crashed and its wrapper resigned both games
            crashes = [n for n in os.listdir(os.path.join(out, "markers"))
                       if n.startswith("crash-first-")]
            self.assertEqual(len(crashes), 1)
            self.assertEqual(len([l for l in lines if "ABNORMAL crash" in l]), 2)
        finally:
            shutil.rmtree(out, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
