#!/usr/bin/env python3
"""The engine pondering inside the real xboard GUI (headless, on Xvfb): a game against Fairy-Max
with xboard's -ponder, the engine started with the recommended settings file. xboard's debug log
must show the engine's moves accepted (no refusal, move out of turn or forfeit), "hard" sent, and
thinking lines between most of the engine's moves and the opponent's next move: the ponder.

Usage: xboard_ponder_test.py ENGINE. Exits 77 (skipped) when xboard, fairymax or xvfb-run is
missing.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xboard_support import find, stop_xboard  # noqa: E402

SKIP = 77
REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BAD = ("out of turn", "Illegal move", "llegal move", "Forfeit", "False", "not White's turn",
       "not Black's turn")
THINKING = re.compile(r"<first : \s*\d+\s+-?\d+\s+\d+\s+\d+\s+\S")



def ponder_windows(log):
    """For each engine move followed by a move of the opponent's: the number of thinking lines
    between them."""
    windows, counting = [], None
    for line in log.splitlines():
        if "<first : move " in line:
            counting = 0
        elif ">first : usermove " in line and counting is not None:
            windows.append(counting)
            counting = None
        elif counting is not None and THINKING.search(line):
            counting += 1
    return windows


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    engine = os.path.abspath(sys.argv[1])
    if not find("xboard") or not find("xvfb-run") or not find("fairymax"):
        print("skipped: xboard, fairymax and xvfb-run are needed")
        return SKIP
    work = tempfile.mkdtemp(prefix="vexaron-ponder-gui-")
    os.makedirs(os.path.join(work, "home"))
    debug = os.path.join(work, "debug.txt")
    fcp = "%s -settings %s" % (engine, os.path.join(REPO, "vexaron.ini"))
    cmd = [find("xvfb-run"), "-a", "-s", "-screen 0 1280x1024x24", find("xboard"),
           "-fcp", fcp, "-fd", work, "-scp", find("fairymax"), "-sd", work,
           "-tc", "0:10", "-inc", "0", "-ponder", "-matchGames", "1",
           "-debug", "-nameOfDebugFile", debug, "-saveSettingsOnExit", "false",
           "-testLegality", "true", "-autoCallFlag", "true", "-popupExitMessage", "false"]
    env = dict(os.environ, HOME=os.path.join(work, "home"))
    with open(os.path.join(work, "xboard-output.txt"), "w") as out:
        proc = subprocess.Popen(cmd, env=env, stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
    log = ""
    deadline = time.time() + 60
    while time.time() < deadline:
        time.sleep(0.5)
        if os.path.exists(debug):
            with open(debug, errors="replace") as f:
                log = f.read()
        # Twenty moves each, or the game's end.
        if log.count("<first : move ") >= 20 or re.search(r">first : result ", log):
            break
    messages = stop_xboard(proc, work)
    problems = []
    moves = log.count("<first : move ")
    if moves < 5:
        problems.append("only %d engine moves" % moves)
    if ">first : hard" not in log:
        problems.append("xboard sent no hard")
    windows = ponder_windows(log)
    pondered = sum(1 for n in windows if n > 0)
    if not windows or pondered * 2 < len(windows):
        problems.append("thinking lines after only %d of %d engine moves: %s" % (pondered, len(windows), windows))
    for word in BAD:
        for text, where in ((log, "debug log"), (messages, "xboard's messages")):
            if word in text:
                line = next(l for l in text.splitlines() if word in l)
                problems.append("%s in %s: %s" % (word, where, line.strip()))
    if problems:
        print("FAIL (files in %s)" % work)
        for p in problems:
            print("  " + p)
        return 1
    print("ok   %d engine moves, pondered after %d of %d" % (moves, pondered, len(windows)))
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
