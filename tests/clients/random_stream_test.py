#!/usr/bin/env python3
"""tools/random_stream.py against a stand-in engine with one fault at a time: a well-behaved
stand-in passes, and each fault fails the run with exit status 1. A fixed number of streams of
fixed seeds is run, so the result does not depend on the machine's speed. Needs no engine
build."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOL = os.path.join(REPO, "tools", "random_stream.py")

# A toy engine for both protocols; FAULT names what it does wrong.
STAND_IN = textwrap.dedent(r'''
    #!/usr/bin/env python3
    import os, sys, time
    fault = os.environ.get("FAULT", "")
    out = sys.stdout.buffer
    def say(text):
        out.write(text + b"\n")
        out.flush()
    proto = None
    for raw in sys.stdin.buffer:
        line = raw.rstrip(b"\n")
        limit = 254 if proto == b"xboard" else 32766
        if len(line) > limit:
            if fault != "runs-tails":
                continue
            line = line[limit:]
        words = line.split(b"\0", 1)[0].split()
        if not words:
            continue
        if proto is None:
            proto = words[0]
        w = words[0]
        if fault == "hangs":
            time.sleep(3600)
        if proto == b"uci":
            if w == b"uci":
                say(b"id name Stand-in")
                say(b"uciok")
            elif w == b"isready" and fault != "no-readyok":
                say(b"readyok")
            elif w == b"go":
                say(b"bestmove e2e4x" if fault == "bad-move" else b"bestmove e2e4")
                if fault == "two-moves":
                    say(b"bestmove e2e4")
            elif w == b"ucinewgame" and fault == "chatty":
                say(b"hello there")
            elif w == b"quit":
                break
        else:
            if w == b"ping" and len(words) > 1:
                if not (fault == "no-pong" and words[1] == b"987654"):
                    say(b"pong " + words[1])
            elif w == b"usermove" and len(words) > 1:
                if fault == "usermove-error":
                    say(b"Error (unknown command): " + words[1])
                else:
                    say(b"Illegal move: " + words[1])
            elif w == b"go":
                say(b"move e2e9" if fault == "bad-move" else b"move e2e4")
            elif w == b"quit":
                break
        if w in (b"isready", b"ping"):
            if fault == "asan":
                sys.stderr.buffer.write(b"==1==ERROR: AddressSanitizer: heap-use-after-free\n")
            if fault == "ubsan":
                sys.stderr.buffer.write(b"a.cpp:1:2: runtime error: signed integer overflow\n")
            if fault == "exits-early":
                sys.exit(0)
    if fault == "exit-status":
        sys.exit(3)
    if fault == "aborts":
        os.abort()
    if fault == "never-exits":
        time.sleep(3600)
''').lstrip()


class RandomStreamChecks(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.engine = os.path.join(cls.folder.name, "stand_in.py")
        with open(cls.engine, "w") as f:
            f.write(STAND_IN)
        os.chmod(cls.engine, 0o755)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def run_tool(self, fault, proto, count=8):
        env = dict(os.environ, FAULT=fault, PYTHONDONTWRITEBYTECODE="1")
        out = os.path.join(self.folder.name, "out-" + (fault or "none") + "-" + proto)
        return subprocess.run(
            [sys.executable, TOOL, "--engine", self.engine, "--proto", proto, "--count", str(count),
             "--lines", "400", "--timeout", "3", "--out", out],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)

    def test_a_sound_engine_passes(self):
        for proto in ("uci", "xboard"):
            with self.subTest(proto=proto):
                r = self.run_tool("", proto)
                self.assertEqual(r.returncode, 0, r.stdout.decode(errors="replace")[-2000:])
                self.assertIn(b" 0 failed", r.stdout)

    def test_each_fault_fails_the_run(self):
        # Faults that need a line of some kind (an over-long one, a usermove) get eight
        # streams; those that show in any stream (each waits for its timeout), one.
        cases = [
            ("bad-move", "uci", 1), ("bad-move", "xboard", 1), ("two-moves", "uci", 1),
            ("no-readyok", "uci", 1), ("chatty", "uci", 8), ("runs-tails", "uci", 8),
            ("runs-tails", "xboard", 8), ("no-pong", "xboard", 1),
            ("usermove-error", "xboard", 8), ("asan", "uci", 1), ("ubsan", "xboard", 1),
            ("exits-early", "uci", 1), ("exit-status", "xboard", 1), ("aborts", "uci", 1),
            ("hangs", "xboard", 1), ("never-exits", "uci", 1),
        ]
        for fault, proto, count in cases:
            with self.subTest(fault=fault, proto=proto):
                r = self.run_tool(fault, proto, count)
                self.assertEqual(r.returncode, 1, r.stdout.decode(errors="replace")[-2000:])


if __name__ == "__main__":
    unittest.main()
