#!/usr/bin/env python3
"""Sit between xboard and one chess engine and watch the engine process.

xboard starts this script instead of the engine.  The script starts the real
engine, copies xboard's commands to it and its answers back to xboard, byte
for byte, and watches the process.  When the engine goes away on its own
(not after xboard told it to quit, and not right after it announced a result
or resigned) the script:

  * writes a marker file ``crash-<role>-<n>.json`` into the marker folder,
    naming the engine, its exit status or signal, and the last lines
    exchanged;
  * prints a comment line (``# match-wrap: ...``) that xboard copies into
    its debug log, so the crash can be tied to the game it happened in;
  * resigns on the engine's behalf, so that xboard ends the game at once
    instead of waiting for the flag, and keeps answering ``ping`` until
    xboard says ``quit``.  If xboard reuses the process for more games,
    each of them is resigned the same way, with the same comment line.

Usage, either with command line options:

    wrap.py [--label NAME] [--role first] [--out DIR] [--stderr FILE]
            [--counter FILE] [--pause-after-first SECONDS]
            [--strip-output REGEX] -- ENGINE [ARGS...]

or with a JSON file holding the same settings (keys: argv, label, role, out,
stderr, counter, pause_after_first, strip_output):

    wrap.py --config FILE

Python 3 standard library only.
"""

import argparse
import collections
import ctypes
import ctypes.util
import datetime
import errno
import fcntl
import json
import os
import re
import select
import signal
import subprocess
import sys
import time

RESULT_RE = re.compile(r"^\s*(1-0|0-1|1/2-1/2)(\s|$)")
RESIGN_RE = re.compile(r"^\s*resign\s*$")
MOVE_OUT_RE = re.compile(r"^\s*move\s")
COORD_MOVE_RE = re.compile(r"^[a-l][0-9]+[a-l][0-9]+[a-z]?$|^[A-Z]@[a-l][0-9]+$")
KEEP_LINES = 40


def signal_text(returncode):
    """Human text for a Popen return code."""
    if returncode is None:
        return "still running"
    if returncode < 0:
        try:
            name = signal.Signals(-returncode).name
        except ValueError:
            name = "signal %d" % -returncode
        return "killed by %s" % name
    return "exit status %d" % returncode


def next_instance(counter_path):
    """Atomically bump a counter in a file and return the new value."""
    if not counter_path:
        return 0
    fd = os.open(counter_path, os.O_RDWR | os.O_CREAT, 0o644)
    try:
        fcntl.flock(fd, fcntl.LOCK_EX)
        data = os.read(fd, 64).decode("ascii", "replace").strip()
        value = int(data) + 1 if data.isdigit() else 1
        os.lseek(fd, 0, os.SEEK_SET)
        os.ftruncate(fd, 0)
        os.write(fd, b"%d\n" % value)
        return value
    finally:
        os.close(fd)


PR_SET_PDEATHSIG = 1


def die_with_parent():
    """In the engine's process before it starts: ask Linux to kill it when this
    wrapper goes, however the wrapper goes.  xboard may stop the wrapper with
    SIGKILL, which the wrapper cannot pass on; without this the engine would
    live on as an orphan, still thinking, and take processor time from the
    games that follow."""
    try:
        libc = ctypes.CDLL(ctypes.util.find_library("c") or "libc.so.6", use_errno=True)
        libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)
    except (OSError, AttributeError):
        return
    if os.getppid() == 1:
        # the wrapper was already gone before the request took effect
        os._exit(1)


class Wrapper:
    def __init__(self, settings):
        self.argv = list(settings["argv"])
        self.label = settings.get("label") or os.path.basename(self.argv[0])
        self.role = settings.get("role") or "engine"
        self.out = settings.get("out") or ""
        self.stderr_path = settings.get("stderr") or ""
        self.pause_after_first = float(settings.get("pause_after_first") or 0)
        strip = settings.get("strip_output") or ""
        self.strip_re = re.compile(strip) if strip else None
        self.instance = next_instance(settings.get("counter") or "")

        self.proc = None
        self.engine_out_open = True
        self.quit_requested = False     # xboard said quit, sent SIGTERM or closed our input
        self.quit_time = None
        self.in_game = False            # between xboard's "new" and the end of that game
        self.result_printed = False     # engine printed resign / a result since "new"
        self.result_received = False    # xboard sent "result" since "new"
        self.forced = False             # xboard said "force" and not yet "go"
        self.features_pending = False   # engine said done=0 and not yet done=1
        self.moves = 0
        self.pending_pings = []
        self.lines_in = 0
        self.from_xboard = collections.deque(maxlen=KEEP_LINES)
        self.from_engine = collections.deque(maxlen=KEEP_LINES)
        self.in_buf = b""
        self.out_buf = b""
        self.dead = False               # engine process has gone
        self.xboard_gone = False

    # ----- output to xboard -------------------------------------------------
    def to_xboard(self, data):
        if self.xboard_gone:
            return
        try:
            os.write(1, data)
        except OSError:
            self.xboard_gone = True

    def say(self, line):
        self.to_xboard((line + "\n").encode())

    # ----- engine process ---------------------------------------------------
    def start(self):
        err = subprocess.DEVNULL
        if self.stderr_path:
            err = open(self.stderr_path, "ab")
        try:
            self.proc = subprocess.Popen(self.argv, stdin=subprocess.PIPE,
                                         stdout=subprocess.PIPE, stderr=err,
                                         bufsize=0, preexec_fn=die_with_parent)
        except OSError as e:
            # (not the system's wording: xboard takes an engine line holding
            # "No such file" for an engine that failed to start, and stops)
            self.start_error = "could not start %s (%s)" % (
                self.argv[0], errno.errorcode.get(e.errno, "error %s" % e.errno))
        finally:
            if err is not subprocess.DEVNULL:
                err.close()

    def send_signal(self, sig):
        if self.proc is not None and self.proc.poll() is None:
            try:
                self.proc.send_signal(sig)
            except OSError:
                pass

    def to_engine(self, data):
        if self.dead or self.proc is None:
            return
        try:
            self.proc.stdin.write(data)
        except OSError:
            # the process is gone or closed its input; its exit is noticed below
            pass

    def engine_output(self, data):
        """Pass engine output on (as it comes, or by lines when stripping)."""
        if not self.strip_re:
            self.to_xboard(data)
        self.out_buf += data
        while b"\n" in self.out_buf:
            raw, self.out_buf = self.out_buf.split(b"\n", 1)
            line = raw.decode("utf-8", "replace").rstrip("\r")
            if self.strip_re:
                line = self.strip_re.sub("", line, count=1)
                self.to_xboard((line + "\n").encode())
            self.note_engine_line(line)

    # ----- bookkeeping of lines ---------------------------------------------
    def note_xboard_line(self, line):
        self.from_xboard.append(line)
        self.lines_in += 1
        words = line.split()
        cmd = words[0] if words else ""
        if cmd == "quit":
            self.request_quit()
        elif cmd == "force":
            self.forced = True
        elif cmd in ("go", "playother"):
            self.forced = False
        elif cmd == "new":
            self.forced = False
            self.in_game = True
            self.result_received = False
            self.result_printed = False
        elif cmd == "result":
            self.in_game = False
            self.result_received = True
        if self.dead:
            self.zombie_answer(cmd, words, line)
        elif cmd == "ping" and len(words) > 1:
            # answered for the engine should it die before it answers
            self.pending_pings.append(words[1])

    def note_engine_line(self, line):
        self.from_engine.append(line)
        if RESULT_RE.match(line) or RESIGN_RE.match(line):
            self.result_printed = True
        elif MOVE_OUT_RE.match(line):
            self.moves += 1
        elif line.startswith("pong"):
            words = line.split()
            if len(words) > 1 and words[1] in self.pending_pings:
                del self.pending_pings[:self.pending_pings.index(words[1]) + 1]
        elif line.startswith("feature"):
            if re.search(r"\bdone=0\b", line):
                self.features_pending = True
            if re.search(r"\bdone=1\b", line):
                self.features_pending = False

    def zombie_answer(self, cmd, words, line):
        """Keep xboard going after the engine died on its own."""
        if cmd == "ping" and len(words) > 1:
            self.say("pong " + words[1])
        elif cmd == "protover":
            self.say("feature done=1")
        elif self.crashed and self.in_game:
            # xboard wants a move from the dead engine: resign for it.  (A
            # resignation while xboard is still setting up the game, in force
            # mode, is ignored by xboard, so this may be needed more than once.)
            move = COORD_MOVE_RE.match(line.strip()) or cmd == "usermove"
            if cmd in ("go", "playother") or (move and not self.forced):
                self.say(self.crash_notice)
                self.resign_for_engine()

    def resign_for_engine(self):
        self.say("resign")

    def request_quit(self):
        if not self.quit_requested:
            self.quit_requested = True
            self.quit_time = time.monotonic()

    # ----- the engine went away ---------------------------------------------
    crashed = False
    start_error = ""
    crash_notice = ""

    def engine_gone(self):
        self.dead = True
        rc = self.proc.poll() if self.proc else None
        if self.proc and rc is None:
            # it closed its output but still runs: give it a moment, then stop it
            try:
                rc = self.proc.wait(timeout=2)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                rc = self.proc.wait()
        if self.quit_requested or self.xboard_gone:
            return
        if self.result_printed or self.result_received:
            # a normal way to leave once the game is decided; keep a note if unclean
            if rc != 0:
                self.write_marker("exit-after-result", rc)
            self.answer_pending_pings()
            return
        self.crashed = True
        status = self.start_error or signal_text(rc)
        path = self.write_marker("crash", rc)
        self.crash_notice = ("# match-wrap: %s (%s) engine %s exited unexpectedly: %s; marker %s"
                             % (self.role, self.label, self.instance, status, path))
        self.say(self.crash_notice)
        if self.features_pending:
            self.say("feature done=1")
        if self.in_game:
            self.resign_for_engine()
        self.answer_pending_pings()

    def answer_pending_pings(self):
        """xboard may have sent pings while the engine was already going."""
        for n in self.pending_pings:
            self.say("pong " + n)
        self.pending_pings = []

    def write_marker(self, kind, rc):
        record = {
            "kind": kind,
            "label": self.label,
            "role": self.role,
            "instance": self.instance,
            "pid": self.proc.pid if self.proc else None,
            "command": self.argv,
            "returncode": rc,
            "status": self.start_error or signal_text(rc),
            "in_game": self.in_game,
            "moves_sent": self.moves,
            "time": datetime.datetime.now().isoformat("T", "milliseconds"),
            "last_from_xboard": list(self.from_xboard),
            "last_from_engine": list(self.from_engine),
        }
        if not self.out:
            sys.stderr.write("match-wrap: %s\n" % json.dumps(record))
            return ""
        os.makedirs(self.out, exist_ok=True)
        prefix = "crash" if kind == "crash" else "note"
        path = os.path.join(self.out, "%s-%s-%d-%d.json"
                            % (prefix, self.role, self.instance,
                               self.proc.pid if self.proc else 0))
        with open(path, "w") as f:
            json.dump(record, f, indent=1)
            f.write("\n")
        return path

    # ----- main loop ----------------------------------------------------------
    def run(self):
        signal.signal(signal.SIGINT, lambda s, f: self.send_signal(signal.SIGINT))

        def on_term(s, f):
            self.request_quit()
            self.send_signal(signal.SIGTERM)
        signal.signal(signal.SIGTERM, on_term)
        signal.signal(signal.SIGHUP, on_term)

        self.start()
        if self.proc is None:
            self.engine_out_open = False
            self.engine_gone()
            eng_fd = -1
        else:
            eng_fd = self.proc.stdout.fileno()
        in_open = True
        first_line_sent = False
        held = b""          # input kept back while pausing after the first line
        hold_until = 0.0

        while True:
            if self.dead and (self.quit_requested or not in_open or self.xboard_gone):
                break
            if not self.dead and self.quit_requested:
                # xboard asked the engine to go; do not wait on it for ever
                if time.monotonic() - self.quit_time > 5:
                    self.proc.kill()
            fds = []
            if in_open:
                fds.append(0)
            if self.engine_out_open:
                fds.append(eng_fd)
            timeout = 0.2
            if held:
                timeout = max(0.0, min(timeout, hold_until - time.monotonic()))
            try:
                ready, _, _ = select.select(fds, [], [], timeout)
            except InterruptedError:
                continue
            except OSError as e:
                if e.errno == errno.EINTR:
                    continue
                raise

            if held and time.monotonic() >= hold_until:
                self.to_engine(held)
                held = b""

            if 0 in ready:
                data = os.read(0, 65536)
                if not data:
                    in_open = False
                    self.request_quit()
                    if not self.dead and self.proc:
                        try:
                            self.proc.stdin.close()
                        except OSError:
                            pass
                else:
                    if held:
                        held += data
                    elif self.pause_after_first > 0 and not first_line_sent and b"\n" in data:
                        cut = data.index(b"\n") + 1
                        self.to_engine(data[:cut])
                        held = data[cut:]
                        first_line_sent = True
                        hold_until = time.monotonic() + self.pause_after_first
                    else:
                        if b"\n" in data:
                            first_line_sent = True
                        self.to_engine(data)
                    self.in_buf += data
                    while b"\n" in self.in_buf:
                        line, self.in_buf = self.in_buf.split(b"\n", 1)
                        self.note_xboard_line(line.decode("utf-8", "replace").rstrip("\r"))

            if eng_fd in ready:
                data = os.read(eng_fd, 65536)
                if not data:
                    self.engine_out_open = False
                else:
                    self.engine_output(data)

            if not self.dead and (not self.engine_out_open or self.proc.poll() is not None):
                # drain what the engine printed last before judging its exit
                if self.engine_out_open:
                    while True:
                        r, _, _ = select.select([eng_fd], [], [], 0.05)
                        if not r:
                            break
                        data = os.read(eng_fd, 65536)
                        if not data:
                            break
                        self.engine_output(data)
                    self.engine_out_open = False
                if self.strip_re and self.out_buf:
                    self.to_xboard(self.out_buf)
                    self.out_buf = b""
                self.engine_gone()

        return 0


def parse_args(argv):
    p = argparse.ArgumentParser(description="watch an xboard engine for unexpected exits")
    p.add_argument("--config", help="JSON file with the settings")
    p.add_argument("--label", help="engine name used in markers")
    p.add_argument("--role", default="engine", help="first, second, ...")
    p.add_argument("--out", help="folder for marker files")
    p.add_argument("--stderr", help="append the engine's stderr to this file")
    p.add_argument("--counter", help="file counting the starts of this role")
    p.add_argument("--pause-after-first", type=float, default=0.0,
                   help="hold further input this long after the first line")
    p.add_argument("--strip-output", help="regular expression removed once from each "
                   "engine output line (for engines that glue a prompt to it)")
    p.add_argument("command", nargs=argparse.REMAINDER)
    args = p.parse_args(argv)
    if args.config:
        with open(args.config) as f:
            return json.load(f)
    cmd = args.command
    if cmd and cmd[0] == "--":
        cmd = cmd[1:]
    if not cmd:
        p.error("no engine command given")
    return {"argv": cmd, "label": args.label, "role": args.role, "out": args.out,
            "stderr": args.stderr, "counter": args.counter,
            "pause_after_first": args.pause_after_first, "strip_output": args.strip_output}


def main(argv=None):
    settings = parse_args(sys.argv[1:] if argv is None else argv)
    return Wrapper(settings).run()


if __name__ == "__main__":
    sys.exit(main())
