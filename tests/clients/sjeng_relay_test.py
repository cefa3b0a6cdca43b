#!/usr/bin/env python3
"""tools/sjeng_relay.py: the level lines it changes and those it passes, and whole runs with
stand-ins for Sjeng (one that echoes what it gets and ends at quit, one that never ends by
itself). Needs no Sjeng."""
import os
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(REPO, "tools"))
import sjeng_relay  # noqa: E402

RELAY = os.path.join(REPO, "tools", "sjeng_relay.py")

ECHO = textwrap.dedent('''\
    import sys
    for line in sys.stdin:
        print("got " + line.rstrip("\\n"), flush=True)
        if line.strip() == "quit":
            break
    ''')

# Writes its pid, then ignores its input and its end.
STUBBORN = textwrap.dedent('''\
    import os, sys, time
    open(sys.argv[1], "w").write(str(os.getpid()))
    while True:
        time.sleep(1)
    ''')


class Rewrite(unittest.TestCase):
    CASES = [
        ("level 40 0:10 0", "level 0 0:10 0"),
        ("level 40 1 0", "level 0 1 0"),
        ("level 1 5 2.5", "level 0 5 2.5"),
        ("level 0 2 1", "level 0 2 1"),          # sudden death already
        ("level 0 0:30 0", "level 0 0:30 0"),
        ("level 40", "level 40"),                # not a whole level line: as it is
        ("time 1000", "time 1000"),
        ("setboard 8/8/8/8/8/8/8/K6k w - - 0 40", "setboard 8/8/8/8/8/8/8/K6k w - - 0 40"),
        ("usermove e2e4", "usermove e2e4"),
    ]

    def test_lines(self):
        for given, wanted in self.CASES:
            with self.subTest(given):
                self.assertEqual(sjeng_relay.rewrite(given), wanted)


def wait_for_pid(pid_file):
    while True:
        if os.path.exists(pid_file):
            with open(pid_file) as f:
                text = f.read()
            if text:
                return int(text)
        time.sleep(0.05)


class Runs(unittest.TestCase):
    def test_passes_lines_and_ends_with_the_engine(self):
        run = subprocess.run([sys.executable, RELAY, sys.executable, "-c", ECHO],
                             input="xboard\nprotover 2\nlevel 40 0:10 0\ntime 1000\ngo\nquit\nnew\n",
                             stdout=subprocess.PIPE, text=True, timeout=30)
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.stdout.splitlines(), [
            "got xboard", "got protover 2", "got level 0 0:10 0", "got time 1000", "got go",
            "got quit"])

    @staticmethod
    def start_stubborn_relay(folder):
        """The relay over an engine that ignores the end of its input; and that engine's pid."""
        pid_file = os.path.join(folder, "pid")
        relay = subprocess.Popen([sys.executable, RELAY, sys.executable, "-c", STUBBORN, pid_file],
                                 stdin=subprocess.PIPE, text=True)
        return relay, wait_for_pid(pid_file)

    def test_an_engine_that_ignores_the_end_of_input_is_stopped(self):
        with tempfile.TemporaryDirectory() as folder:
            relay, pid = self.start_stubborn_relay(folder)
            relay.stdin.close()
            relay.wait(timeout=30)
            relay.stdin = None
            with self.assertRaises(ProcessLookupError):
                os.kill(pid, 0)

    def test_the_engine_dies_with_the_relay(self):
        with tempfile.TemporaryDirectory() as folder:
            relay, pid = self.start_stubborn_relay(folder)
            relay.kill()
            relay.wait(timeout=30)
            relay.stdin.close()
            for _ in range(100):
                try:
                    os.kill(pid, 0)
                except ProcessLookupError:
                    break
                # A dead child not yet reaped still answers: it is a zombie of init's then.
                with open("/proc/%d/stat" % pid) as f:
                    if f.read().split(")")[-1].split()[0] == "Z":
                        break
                time.sleep(0.05)
            else:
                os.kill(pid, 9)
                self.fail("the engine outlived the relay")


if __name__ == "__main__":
    unittest.main(verbosity=2)
