#!/usr/bin/env python3
"""A stand-in engine that dies in the middle of a game.

It lets fairymax do the thinking, passes everything through, and after
sending N moves (first argument, default 3) exits with status 3 (or, with
a second argument "segv", kills itself with SIGSEGV) without any result or
resignation.  Used to check that wrap.py and match.py notice crashes.
"""
import os
import shutil
import signal
import subprocess
import sys
import threading

signal.signal(signal.SIGINT, signal.SIG_IGN)   # xboard may send SIGINT; real engines ignore it
limit = int(sys.argv[1]) if len(sys.argv) > 1 else 3
how = sys.argv[2] if len(sys.argv) > 2 else "exit"
fairymax = shutil.which("fairymax", path=os.environ.get("PATH", "") + ":/usr/games") or "fairymax"
child = subprocess.Popen([fairymax], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         text=True, bufsize=1)


def pump():
    for line in sys.stdin:
        try:
            child.stdin.write(line)
            child.stdin.flush()
        except OSError:
            break
    try:
        child.stdin.close()
    except OSError:
        pass


threading.Thread(target=pump, daemon=True).start()
moves = 0
for line in child.stdout:
    if line.startswith("feature myname="):
        line = 'feature myname="crashing-engine"\n'
    sys.stdout.write(line)
    sys.stdout.flush()
    if line.startswith("move "):
        moves += 1
        if moves >= limit:
            child.kill()
            if how == "segv":
                os.kill(os.getpid(), signal.SIGSEGV)
            os._exit(3)
child.wait()
