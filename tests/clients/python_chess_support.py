"""What the tests that drive the engine through python-chess share: python-chess found or unpacked,
the transcript of each engine process read from python-chess's debug log, a test case that starts
the engine in a folder of its own and guards every call into it, mate finders that serve as
referees, and the command line.
"""
import logging
import re
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

SKIP = 77
REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
UNPACK_SCRIPT = os.path.join(os.path.dirname(REPO), "shared", "clients", "unpack-python-chess.sh")


def import_python_chess():
    """Imports chess and chess.engine, unpacking the shared snapshot when they are not on the path.
    Returns False when python-chess cannot be had."""
    try:
        import chess.engine  # noqa: F401
        return True
    except ImportError:
        pass
    if not os.path.exists(UNPACK_SCRIPT):
        print("python-chess is not on PYTHONPATH and %s is missing" % UNPACK_SCRIPT, file=sys.stderr)
        return False
    # The script's default folder is under $HOME; a temporary folder serves where that is not writable.
    for args in ([], [os.path.join(tempfile.gettempdir(), "vexaron-python-chess")]):
        run = subprocess.run(["bash", UNPACK_SCRIPT] + args, capture_output=True, text=True)
        if run.returncode == 0 and run.stdout.strip():
            sys.path.insert(0, run.stdout.strip().splitlines()[-1])
            try:
                import chess.engine  # noqa: F401,F811
                return True
            except ImportError:
                sys.path.pop(0)
        print("unpack-python-chess.sh %s failed: %s" % (" ".join(args), run.stderr.strip()), file=sys.stderr)
    return False


if not import_python_chess():
    print("skipped: python-chess not found", file=sys.stderr)
    sys.exit(SKIP)

import chess  # noqa: E402
import chess.engine  # noqa: E402

# ---------------------------------------------------------------------------------------------
# What passes between python-chess and the engine, read from python-chess's debug log, one list
# of (direction, line) per engine process.

class Transcript(logging.Handler):
    LINE = re.compile(r"pid=(\d+)\)>: (<<|>>) (.*)$", re.S)

    def __init__(self):
        super().__init__(logging.DEBUG)
        self.lines = {}
        self.warnings = {}
        self.mutex = threading.Lock()

    def emit(self, record):
        message = record.getMessage()
        pid = re.search(r"pid=(\d+)\)", message)
        with self.mutex:
            found = self.LINE.search(message)
            if found:
                self.lines.setdefault(int(found.group(1)), []).append((found.group(2), found.group(3)))
            elif record.levelno >= logging.WARNING and pid:
                self.warnings.setdefault(int(pid.group(1)), []).append(message)

    def of(self, pid):
        with self.mutex:
            return list(self.lines.get(pid, []))


TRANSCRIPT = Transcript()

def random_mover(seed):
    rng = random.Random(seed)
    return lambda board: rng.choice(sorted(board.legal_moves, key=lambda m: m.uci()))


def castling_mover(seed):
    """Castles whenever it can, else plays a random move: an opponent whose castlings the engine
    must read."""
    rng = random.Random(seed)

    def move(board):
        moves = sorted(board.legal_moves, key=lambda m: m.uci())
        castles = [m for m in moves if board.is_castling(m)]
        return rng.choice(castles or moves)
    return move


# Fischer random start positions by their numbers: the king on g, d, e with a rook beside it, e
# and b.
CHESS960_STARTS = (0, 191, 357, 605, 959)


class EngineTestCase(unittest.TestCase):
    """Starts the engine in a folder of its own holding the recommended vexaron.ini, and guards
    every call into it: one that does not come back in time kills the engine, so the call fails
    with the transcript instead of hanging the suite."""

    binary = None
    protocol = "xboard"  # or "uci": how start() talks to the engine

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="vexaron-python-chess-")
        shutil.copy(os.path.join(REPO, "vexaron.ini"), self.folder)
        self.engines = []

    def tearDown(self):
        # Every engine a test left running must take "quit", end with status 0 and have written
        # nothing on its standard error (where the sanitizer builds report). An engine the test
        # killed on purpose or by its guard has already failed the test.
        problems = []
        for engine in self.engines:
            pid = self.pid(engine)
            if not engine.returncode.done():
                try:
                    engine.quit()
                    code = engine.returncode.result(timeout=10)
                    if code != 0:
                        problems.append("engine %d ended with status %d" % (pid, code))
                except Exception as error:
                    problems.append("engine %d did not quit: %s: %s" % (pid, type(error).__name__, error))
            engine.close()
            errors = [w for w in TRANSCRIPT.warnings.get(pid, []) if ": stderr >> " in w]
            if errors:
                problems.append("engine %d wrote on stderr:\n%s" % (pid, "\n".join(errors[:40])))
        shutil.rmtree(self.folder, ignore_errors=True)
        if problems:
            self.fail("\n".join(problems))

    def start(self):
        popen = (chess.engine.SimpleEngine.popen_uci if self.protocol == "uci"
                 else chess.engine.SimpleEngine.popen_xboard)
        engine = popen([self.binary], cwd=self.folder, timeout=10)
        self.engines.append(engine)
        return engine

    @staticmethod
    def pid(engine):
        return engine.transport.get_pid()

    def lines(self, engine):
        return TRANSCRIPT.of(self.pid(engine))

    def tail(self, engine, count=40):
        return "\n".join("%s %s" % line for line in self.lines(engine)[-count:])

    def guard(self, seconds, call, *args, engine, **kwargs):
        killed = []

        def kill():
            killed.append(True)
            try:
                os.kill(self.pid(engine), 9)
            except OSError:
                pass

        timer = threading.Timer(seconds, kill)
        timer.start()
        try:
            return call(*args, **kwargs)
        except Exception as error:
            what = "no answer within %g s" % seconds if killed else "%s: %s" % (type(error).__name__, error)
            self.fail("%s\nlast lines (<< to the engine, >> from it):\n%s" % (what, self.tail(engine)))
        finally:
            timer.cancel()


def mate_in_one(board):
    found = []
    for move in list(board.legal_moves):
        board.push(move)
        if board.is_checkmate():
            found.append(move)
        board.pop()
    return found


def mate_in_two_keys(board):
    """The first moves that mate in two whatever the reply, by trying every line; None when there
    is a mate in one."""
    if mate_in_one(board):
        return None
    keys = []
    for move in list(board.legal_moves):
        board.push(move)
        forced = not board.is_game_over()
        for reply in list(board.legal_moves):
            if not forced:
                break
            board.push(reply)
            forced = bool(mate_in_one(board))
            board.pop()
        board.pop()
        if forced:
            keys.append(move)
    return keys


MATES_IN_TWO = [
    ("rook sacrifice, white", "kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1"),
    ("rook sacrifice, black", "r7/8/8/8/8/1p6/PP6/KBk5 b - - 0 1"),
    ("knight check and bishop mate, white",
     "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1"),
    ("knight check and bishop mate, black",
     "r2Bk2r/ppp2ppp/3p4/2bNp3/2Pnn1b1/3P4/PP2NPPP/R2QKB1R b KQkq - 1 1"),
]


def main(doc):
    args = sys.argv[1:]
    binary = os.environ.get("VEXARON_BINARY")
    if args and not args[0].startswith("-"):
        binary = args.pop(0)
    if not binary:
        print(doc, file=sys.stderr)
        return 2
    logger = logging.getLogger("chess.engine")
    logger.setLevel(logging.DEBUG)
    logger.addHandler(TRANSCRIPT)
    logger.propagate = False
    EngineTestCase.binary = os.path.abspath(binary)
    program = unittest.main(argv=[sys.argv[0]] + args, exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1

