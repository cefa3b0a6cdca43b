#!/usr/bin/env python3
"""The engine inside the real xboard GUI (headless, on Xvfb), in the modes a user starts from
the Mode menu: xboard's debug log must show exactly one engine move, accepted by xboard, and no
move out of turn, refusal or forfeit.

Usage: xboard_gui_test.py ENGINE. Exits 77 (skipped) when xboard or xvfb-run is missing.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xboard_support import find, stop_xboard  # noqa: E402

SKIP = 77

# Words in xboard's log or messages that mean the two boards came apart.
BAD = ("out of turn", "Illegal move", "llegal move", "Forfeit", "False", "not White's turn",
       "not Black's turn")

# (name, PGN game to load or None, xboard mode)
CASES = [
    ("Machine White from a new game", None, "MachineWhite"),
    ("Machine Black after a loaded game 1. a3", "1. a3 *", "MachineBlack"),
]



def engine_moves(log):
    return [l for l in log.splitlines() if "<first : move " in l]


def run_case(engine, name, game, mode, work):
    folder = os.path.join(work, mode + ("-loaded" if game else ""))
    os.makedirs(os.path.join(folder, "home"))
    debug = os.path.join(folder, "debug.txt")
    cmd = [find("xvfb-run"), "-a", "-s", "-screen 0 1280x1024x24", find("xboard"),
           "-fcp", engine, "-fd", folder, "-tc", "0:30", "-inc", "0",
           "-debug", "-nameOfDebugFile", debug, "-saveSettingsOnExit", "false",
           "-testLegality", "true", "-autoCallFlag", "true", "-popupExitMessage", "false"]
    if game:
        pgn = os.path.join(folder, "game.pgn")
        with open(pgn, "w") as f:
            f.write('[Event "test"]\n[White "a"]\n[Black "b"]\n[Result "*"]\n\n%s\n' % game)
        cmd += ["-lgf", pgn]
    cmd += ["-mode", mode]
    env = dict(os.environ, HOME=os.path.join(folder, "home"))
    with open(os.path.join(folder, "xboard-output.txt"), "w") as out:
        proc = subprocess.Popen(cmd, env=env, stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
    log = ""
    deadline = time.time() + 60
    moved_at = None
    while time.time() < deadline:
        time.sleep(0.5)
        if os.path.exists(debug):
            with open(debug, errors="replace") as f:
                log = f.read()
        if moved_at is None and engine_moves(log):
            moved_at = time.time()
        # After the engine's move, give it time to make a wrong second one.
        if moved_at is not None and time.time() - moved_at > 4:
            break
    messages = stop_xboard(proc, folder)
    problems = []
    moves = engine_moves(log)
    if len(moves) != 1:
        problems.append("%d engine moves instead of 1: %s" % (len(moves), moves))
    for word in BAD:
        for text, where in ((log, "debug log"), (messages, "xboard's messages")):
            if word in text:
                line = next(l for l in text.splitlines() if word in l)
                problems.append("%s in %s: %s" % (word, where, line.strip()))
    return problems, folder


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    engine = os.path.abspath(sys.argv[1])
    if not find("xboard") or not find("xvfb-run"):
        print("skipped: xboard and xvfb-run are needed (apt-get install xboard xvfb)")
        return SKIP
    work = tempfile.mkdtemp(prefix="vexaron-gui-")
    failed = 0
    for name, game, mode in CASES:
        problems, folder = run_case(engine, name, game, mode, work)
        if problems:
            failed += 1
            print("FAIL %s (files in %s)" % (name, folder))
            for p in problems:
                print("  " + p)
        else:
            print("ok   %s" % name)
    if not failed:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
