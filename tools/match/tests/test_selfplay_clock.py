#!/usr/bin/env python3
"""Tests for tools/selfplay.py's report of the lowest clock: a hand-reckoned game file."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import selfplay  # noqa: E402

# Black moves first (a set-up); the second game repeats a session of 2 moves at 40/60's pace.
PGN = """[Event "?"]
[White "a"]
[Black "b"]
[FEN "4k3/8/8/8/8/8/8/4K3 b - - 0 1"]

1... Kd7 {+0.10/5 2.5s} 2. Kd2 {-0.10/5 1.0s} Ke7 {+0.10/5 3.0s} 3. Ke2 {0.00/5 9.5s} 1/2-1/2

[Event "?"]
[White "b"]
[Black "a"]

1. e4 {+0.20/9 4.0s} e5 {-0.20/9 1.5s} 2. Nf3 {+0.10/9 0.5s} 1-0
"""


class LowestClock(unittest.TestCase):
    def test_increments_and_sides(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "games.pgn")
            with open(path, "w") as f:
                f.write(PGN)
            # 10 s + 1 s. Game 1: b (Black) 10-2.5=7.5, +1, -3.0=5.5; a (White) 10-1=9, +1,
            # -9.5=0.5. Game 2: b (White) 10-4=6, +1, -0.5=6.5; a (Black) 10-1.5=8.5.
            lowest = selfplay.lowest_clocks(path, "10+1")
            self.assertAlmostEqual(lowest["a"], 0.5)
            self.assertAlmostEqual(lowest["b"], 5.5)
            # Two moves in 10 s: after each side's second move the base comes again. Game 1:
            # a 10-1=9, then 9-9.5=-0.5 (the flag).
            lowest = selfplay.lowest_clocks(path, "2/10")
            self.assertAlmostEqual(lowest["a"], -0.5)
            self.assertAlmostEqual(selfplay.parse_tc("0:10+0.1")[1:], (10.0, 0.1))


if __name__ == "__main__":
    unittest.main()
