#!/usr/bin/env python3
"""Starts Sjeng 11.2 (or COMMAND) for cutechess-cli and passes it the interface's lines, with a
control of moves per session given to it as sudden death.

Given `level 40 0:10 0`, Sjeng gives each move the session's base time over its move count less
a second, whatever its clock shows: at 40/10 that is less than nothing, and it plays two-ply
searches at once; at 40/60 half a second a move. As sudden death (`level 0 BASE INC`) it gives a
move a 20th of the clock that `time` reports, which suits any control. The games' clock stays
cutechess's, with its sessions; Sjeng only reckons as if no session ended, so it keeps more time
than it needs and is never short of it. Every other line, and all of Sjeng's output, passes
unchanged.

Usage: tools/sjeng_relay.py [COMMAND [ARGUMENT...]]   (default /usr/games/sjeng)

Sjeng dies with the relay (Linux: the parent-death signal), and the relay ends when Sjeng does.
"""
import ctypes
import os
import re
import signal
import subprocess
import sys

LEVEL = re.compile(r"^(\s*level\s+)(\d+)(\s+\S+\s+\S+\s*)$")


def rewrite(line):
    """The line as Sjeng gets it: `level MPS BASE INC` with MPS > 0 becomes `level 0 BASE INC`."""
    found = LEVEL.match(line)
    if found and int(found.group(2)) > 0:
        return found.group(1) + "0" + found.group(3)
    return line


def die_with_parent():
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
    except (OSError, AttributeError):
        pass


def main(argv):
    command = argv or ["/usr/games/sjeng"]
    child = subprocess.Popen(command, stdin=subprocess.PIPE, preexec_fn=die_with_parent,
                             text=True, bufsize=1)

    def stop(signum, frame):
        child.kill()
        sys.exit(128 + signum)

    signal.signal(signal.SIGTERM, stop)
    try:
        for line in sys.stdin:
            if child.poll() is not None:
                break
            child.stdin.write(rewrite(line.rstrip("\n")) + "\n")
            child.stdin.flush()
    except (BrokenPipeError, OSError):
        pass
    try:
        child.stdin.close()
    except (BrokenPipeError, OSError):
        pass
    try:
        return child.wait(timeout=5)
    except subprocess.TimeoutExpired:
        # Sjeng does not end at the end of its input by itself.
        child.kill()
        return child.wait()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
