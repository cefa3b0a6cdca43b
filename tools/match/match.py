#!/usr/bin/env python3
"""Play a match between two xboard engines inside xboard, headless.

The first engine (normally Vexaron, built at build/vexaron) plays N games
against an opponent.  xboard 4.9 runs under xvfb-run in match mode, the
engines alternate colours, and the openings come from openings.pgn beside
this script (each opening is played twice, once with each colour).  Both
engines run behind wrap.py, which notices an engine that dies on its own.

At the end the tool prints one summary line, counted from Vexaron's side,
and a line with an Elo estimate:

  vexaron vs fairymax: +3 =1 -0 score 3.5/4 (87.5%) abnormal: illegal=0 crash=0 time=0 falseclaim=0 unfinished=0 fault: vexaron=0 fairymax=0
  elo: +338 +/- 390 (95%) from 4 games

The exit status is 1 when any abnormal ending was the first engine's fault,
2 when the match could not be run, and 0 otherwise.

Python 3 standard library only.  See README.md beside this script.
"""

import argparse
import json
import math
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
DEFAULT_ENGINE = os.path.join(REPO, "build", "vexaron")
DEFAULT_OPENINGS = os.path.join(HERE, "openings.pgn")
WRAPPER = os.path.join(HERE, "wrap.py")
EXTRA_PATH = ["/usr/games", "/usr/local/games"]

# engine thinking output and engine comments, left out of the excerpts
THINKING_RE = re.compile(r"^\d+ <\w+\s?: ?(\s*\d+\s+-?\d+\s+\d+\s+\d+|#(?! match-wrap))")
KINDS = ("illegal", "crash", "time", "falseclaim", "unfinished", "outofturn")


# --------------------------------------------------------------------------
# engines
# --------------------------------------------------------------------------

def find_program(name):
    path = os.environ.get("PATH", "") + os.pathsep + os.pathsep.join(EXTRA_PATH)
    return shutil.which(name, path=path)


def polyglot_ini(folder, label, command, options):
    """Write a polyglot settings file that runs a UCI engine (its command and its UCI options)
    as an xboard engine, in folder."""
    path = os.path.join(folder, "%s-polyglot.ini" % label)  # never the engine's own settings file
    with open(path, "w") as f:
        f.write("[PolyGlot]\n")
        f.write("EngineName = %s\n" % label)
        f.write("EngineDir = %s\n" % folder)
        f.write("EngineCommand = %s\n" % command)
        f.write("Book = false\n")
        f.write("Log = false\n")
        f.write("Resign = false\n")
        # polyglot keeps its saved settings as EngineName.ini: apart from the engine's own files.
        settings = os.path.join(folder, "polyglot-settings")
        os.makedirs(settings, exist_ok=True)
        f.write("SettingsDir = %s\n" % settings)
        f.write("[Engine]\n")
        for name, value in options:
            f.write("%s = %s\n" % (name, value))
    return path


def through_polyglot(folder, label, command, options=()):
    """(label, argv, extras) of a UCI engine that xboard drives through polyglot."""
    ini = polyglot_ini(folder, label, command, options)
    return label, [find_program("polyglot") or "polyglot", ini], {}


# Debian's gnuchess 6 drops "protover 2" when it comes together with "xboard",
# and it prints its console prompt "White (1) : " (no newline) before it reads
# "xboard", so the prompt sticks to its first feature line.  ("gnuchess -x"
# avoids the prompt but loses commands at random while it starts.)
GNUCHESS_EXTRAS = {"pause_after_first": 0.5,
                   "strip_output": r"^((White|Black) \(\d+\) : )+"}


def resolve_engine(text, scratch):
    """Turn an engine name or command line into (label, argv, wrapper extras).

    Known names get the flags they need to play under xboard without books;
    anything else is split like a shell command.
    """
    extras = {}
    words = shlex.split(text)
    if not words:
        raise ValueError("empty engine command")
    name = words[0]
    if len(words) == 1 and re.fullmatch(r"stockfish(:\d+)?", name):
        skill = int(name.split(":")[1]) if ":" in name else 1
        label = "stockfish" if ":" not in name else "stockfish-skill%d" % skill
        stockfish = find_program("stockfish") or "stockfish"
        return through_polyglot(scratch, label, stockfish, [
            ("Skill Level", skill), ("Threads", 1), ("Hash", 16), ("Ponder", "false")])
    known = {
        "fairymax": [],
        "hoichess": ["--norc"],
        "phalanx": ["-b-", "-l-"],
        "sjeng": [],
        "gnuchess": [],
    }
    if len(words) == 1 and name in known:
        prog = find_program(name)
        if not prog:
            raise ValueError("%s is not installed (apt-get install %s)" % (name, name))
        if name == "gnuchess":
            extras.update(GNUCHESS_EXTRAS)
        return name, [prog] + known[name], extras
    prog = words[0]
    if os.sep not in prog:
        found = find_program(prog)
        if found:
            prog = found
    else:
        prog = os.path.abspath(prog)
    label = re.sub(r"\.(py|sh|pl|exe)$", "", os.path.basename(prog))
    if label == "gnuchess":
        extras.update(GNUCHESS_EXTRAS)
    return label, [prog] + words[1:], extras


# --------------------------------------------------------------------------
# time controls
# --------------------------------------------------------------------------

def parse_tc(text):
    """'1+1' (minutes + seconds) or '0:10+0.1' -> (base for -tc, increment)."""
    m = re.fullmatch(r"(\d+(?::\d{1,2})?)(?:\+(\d+(?:\.\d+)?))?", text.strip())
    if not m:
        raise ValueError("time control must look like 1+1, 0:10+0.1 or 5 (got %r)" % text)
    base = m.group(1)
    inc = m.group(2)
    if tc_seconds(base) == 0:
        raise ValueError("the base time must be more than 0 (xboard refuses -tc 0)")
    return base, inc


def tc_seconds(base):
    if ":" in base:
        mins, secs = base.split(":")
        return int(mins) * 60 + int(secs)
    return int(base) * 60


def st_value(seconds):
    seconds = int(seconds)
    return "%d:%02d" % (seconds // 60, seconds % 60)


# --------------------------------------------------------------------------
# reading xboard's files
# --------------------------------------------------------------------------

def parse_pgn(text):
    """Return a list of games: dict(tags, result, reason, moves)."""
    games = []
    tags = {}
    body = []
    in_body = False

    def finish():
        if not tags and not "".join(body).strip():
            return
        movetext = " ".join(body)
        result = tags.get("Result", "*")
        m = re.search(r"(1-0|0-1|1/2-1/2|\*)\s*$", movetext.strip())
        if m:
            result = m.group(1)
        comments = re.findall(r"\{([^}]*)\}", movetext)
        reason = comments[-1].strip() if comments else ""
        # the last comment is the reason only when nothing but the result follows it
        if comments:
            tail = movetext[movetext.rfind("}") + 1:]
            if tail.strip() not in ("", result):
                reason = ""
            elif re.fullmatch(r"[+-]?\d+\.\d+/\d+.*", reason):
                reason = ""   # an engine's score, not a reason
        stripped = re.sub(r"\{[^}]*\}", " ", movetext)
        moves = len(re.findall(r"(?<![\w.])[a-zA-Z][a-zA-Z0-9+#=\-]*", stripped))
        games.append({"tags": dict(tags), "result": result, "reason": reason,
                      "moves": moves})

    for raw in text.splitlines():
        line = raw.strip()
        if line.startswith("[") and line.endswith("]") and re.match(r"\[\w+\s+\"", line):
            if in_body:
                finish()
                tags, body, in_body = {}, [], False
            m = re.match(r"\[(\w+)\s+\"(.*)\"\]$", line)
            if m:
                tags[m.group(1)] = m.group(2)
        elif line:
            in_body = True
            body.append(line)
    finish()
    return games


LOG_RE = re.compile(r"^(\d+) ([<>])(first|second)\s?: ?(.*)$")
RESULT_RE = re.compile(r"^result\s+(1-0|0-1|1/2-1/2|\*)\s*(?:\{(.*)\})?")
# xboard's note when an engine moves while it is not its turn (the boards then differ)
OUT_OF_TURN_RE = re.compile(r"^Ignoring move out of turn by (first|second)\b")
WRAP_RE = re.compile(r"^# match-wrap: (first|second) \((.*?)\) engine (\d+) exited unexpectedly: "
                     r"(.*?); marker (.*)$")


def split_debug_games(text):
    """Split xboard's debug log into games.

    A game is counted each time xboard tells the engines the result of a
    game ("result ..." goes to both engines; the second copy is skipped).
    Crash notices printed by wrap.py are tied to the game they fall in.
    Returns (games, notices after the last result, log lines after it).
    """
    games = []
    pending = []
    segment = []
    out_of_turn = []       # roles that moved out of turn in the current game
    have_result = False    # a result was sent and no new game began since
    for raw in text.splitlines():
        m = LOG_RE.match(raw)
        if raw.startswith("StartChildProcess") or (m and m.group(2) == ">" and m.group(4).strip() == "new"):
            have_result = False
        o = OUT_OF_TURN_RE.match(raw)
        if o:
            out_of_turn.append(o.group(1))
            segment.append(raw)
        if not m:
            continue
        segment.append(raw)
        direction, msg = m.group(2), m.group(4).strip()
        if direction == "<":
            w = WRAP_RE.match(msg)
            if w:
                pending.append({"role": w.group(1), "label": w.group(2),
                                "instance": int(w.group(3)),
                                "status": w.group(4), "marker": w.group(5).strip()})
            continue
        r = RESULT_RE.match(msg)
        if not r or have_result:
            continue
        have_result = True
        games.append({"result": r.group(1), "reason": (r.group(2) or "").strip(),
                      "crashes": pending, "log": segment, "out_of_turn": out_of_turn})
        pending = []
        segment = []
        out_of_turn = []
    return games, pending, segment


def read_markers(folder):
    crashes, notes = [], []
    if not os.path.isdir(folder):
        return crashes, notes
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".json"):
            continue
        path = os.path.join(folder, name)
        try:
            with open(path) as f:
                record = json.load(f)
        except (OSError, ValueError):
            continue
        record["path"] = path
        (crashes if record.get("kind") == "crash" else notes).append(record)
    return crashes, notes


# --------------------------------------------------------------------------
# judging the games
# --------------------------------------------------------------------------

# xboard's own words for the endings counted as abnormal
CRASH_WORDS = ("exited unexpectedly", "error writing to", "error reading from", "failed to start")
CLAIM_WORDS = ("false draw claim", "false win claim", "false illegal-move claim")
ILLEGAL_WORDS = ("forfeit due to invalid move", "forfeit due to illegal move", "illegal move")
TIME_WORDS = ("on time", "flag fell", "flags fell")


def classify(result, reason):
    """Kind of abnormal ending from xboard's result and comment, or None."""
    low = reason.lower()
    if any(w in low for w in CRASH_WORDS):
        return "crash"
    if result == "*":
        return "unfinished"
    if any(w in low for w in CLAIM_WORDS):
        return "falseclaim"
    if any(w in low for w in ILLEGAL_WORDS):
        return "illegal"
    if any(w in low for w in TIME_WORDS):
        return "time"
    return None


def colour_at_fault(result, reason):
    """'white', 'black' or None: who caused the abnormal ending."""
    low = reason.lower()
    if "white's flag" in low:
        return "white"
    if "black's flag" in low:
        return "black"
    if result == "1-0":
        return "black"
    if result == "0-1":
        return "white"
    return None


def role_named_in(reason):
    low = reason.lower()
    if "first chess program" in low or "first program" in low:
        return "first"
    if "second chess program" in low or "second program" in low:
        return "second"
    return None


def elo_estimate(wins, draws, losses):
    """(elo, margin) for a 95% interval; None values where undefined."""
    n = wins + draws + losses
    if n == 0:
        return None, None
    p = (wins + 0.5 * draws) / n

    def to_elo(x):
        if x <= 0.0:
            return -math.inf
        if x >= 1.0:
            return math.inf
        return -400.0 * math.log10(1.0 / x - 1.0)

    var = (wins * (1 - p) ** 2 + draws * (0.5 - p) ** 2 + losses * p ** 2) / n
    se = math.sqrt(var / n)
    lo, hi = to_elo(p - 1.96 * se), to_elo(p + 1.96 * se)
    elo = to_elo(p)
    if math.isinf(lo) or math.isinf(hi):
        margin = math.inf
    else:
        margin = (hi - lo) / 2.0
    return elo, margin


def format_elo(wins, draws, losses):
    elo, margin = elo_estimate(wins, draws, losses)
    n = wins + draws + losses
    if elo is None:
        return "elo: n/a (no finished games)"
    if math.isinf(elo):
        return "elo: %sinf (score %s%%, no estimate possible) from %d games" % (
            "+" if elo > 0 else "-", "100" if elo > 0 else "0", n)
    shown = "%+.0f" % elo
    if shown == "-0":
        shown = "+0"
    if math.isinf(margin):
        return "elo: %s +/- inf (95%%) from %d games" % (shown, n)
    return "elo: %s +/- %.0f (95%%) from %d games" % (shown, margin, n)


def judge(requested, debug_games, pgn_games, crash_markers, names, pgn_names,
          match_error=""):
    """Combine what the debug log, the PGN and the markers say.

    names: {"first": label, "second": label}; pgn_names: names used in PGN tags.
    Returns a dict with per-game records and totals.
    """
    games = []
    count = max(len(debug_games), len(pgn_games))
    pgn_by_round = {}
    for i, g in enumerate(pgn_games):
        rnd = g["tags"].get("Round", "")
        idx = int(rnd) if rnd.isdigit() else i + 1
        pgn_by_round[idx] = g
    if pgn_by_round:
        count = max(count, max(pgn_by_round))
    warnings = []
    used_markers = set()
    for i in range(1, count + 1):
        d = debug_games[i - 1] if i <= len(debug_games) else None
        p = pgn_by_round.get(i)
        first_white = (i % 2 == 1)
        if p:
            w, b = p["tags"].get("White"), p["tags"].get("Black")
            if w == pgn_names["first"] and b == pgn_names["second"]:
                first_white = True
            elif w == pgn_names["second"] and b == pgn_names["first"]:
                first_white = False
        if d:
            result, reason = d["result"], d["reason"]
            if p and p["result"] != result:
                warnings.append("game %d: PGN says %s, xboard told the engines %s"
                                % (i, p["result"], result))
        elif p:
            result, reason = p["result"], p["reason"]
        else:
            result, reason = "*", "no record"
        g = {"n": i, "result": result, "reason": reason, "first_white": first_white,
             "in_pgn": p is not None, "in_log": d is not None, "kind": None,
             "fault": None, "detail": "", "log": d["log"] if d else []}
        kind = classify(result, reason)
        fault = None
        if d and d["crashes"]:
            c = d["crashes"][0]
            kind, fault = "crash", c["role"]
            g["detail"] = "%s (%s)" % (c["status"], os.path.basename(c["marker"]))
            for c in d["crashes"]:
                used_markers.add(os.path.basename(c["marker"]))
        elif kind in ("illegal", "time", "falseclaim"):
            colour = colour_at_fault(result, reason)
            if colour:
                fault = "first" if (colour == "white") == first_white else "second"
        elif kind in ("crash", "unfinished"):
            fault = role_named_in(reason)
        if kind is None and d and d.get("out_of_turn"):
            # the game ended normally for xboard, but an engine's board differed from it
            kind, fault = "outofturn", d["out_of_turn"][0]
            g["detail"] = "%d move(s) out of turn" % len(d["out_of_turn"])
        g["kind"], g["fault"] = kind, fault
        games.append(g)

    # crash markers that no game claimed (e.g. the log lost the notice)
    for rec in crash_markers:
        if os.path.basename(rec.get("path", "")) in used_markers:
            continue
        games.append({"n": None, "result": None, "reason": "", "first_white": None,
                      "in_pgn": False, "in_log": False, "kind": "crash",
                      "fault": rec.get("role"), "log": [],
                      "detail": "%s, not tied to a game (%s)" % (
                          rec.get("status"), os.path.basename(rec.get("path", "")))})

    missing = max(0, requested - count)
    for j in range(missing):
        games.append({"n": count + j + 1, "result": None, "reason": "not played",
                      "first_white": None, "in_pgn": False, "in_log": False,
                      "kind": "unfinished", "fault": role_named_in(match_error),
                      "detail": match_error or "the match stopped early", "log": []})

    wins = draws = losses = 0
    for g in games:
        if g["result"] in ("1-0", "0-1") and g["first_white"] is not None:
            first_won = (g["result"] == "1-0") == g["first_white"]
            if first_won:
                wins += 1
            else:
                losses += 1
        elif g["result"] == "1/2-1/2":
            draws += 1
    counts = {k: 0 for k in KINDS}
    faults = {"first": 0, "second": 0}
    for g in games:
        if g["kind"]:
            counts[g["kind"]] += 1
            if g["fault"] in faults:
                faults[g["fault"]] += 1
    return {"games": games, "wins": wins, "draws": draws, "losses": losses,
            "counts": counts, "faults": faults, "warnings": warnings}


def summary_line(names, verdict):
    w, d, l = verdict["wins"], verdict["draws"], verdict["losses"]
    n = w + d + l
    score = w + 0.5 * d
    pct = 100.0 * score / n if n else 0.0
    c = verdict["counts"]
    f = verdict["faults"]
    return ("%s vs %s: +%d =%d -%d score %s/%d (%.1f%%) abnormal: illegal=%d crash=%d time=%d "
            "falseclaim=%d unfinished=%d outofturn=%d fault: %s=%d %s=%d"
            % (names["first"], names["second"], w, d, l, ("%g" % score), n, pct,
               c["illegal"], c["crash"], c["time"], c["falseclaim"], c["unfinished"], c["outofturn"],
               names["first"], f["first"], names["second"], f["second"]))


def game_line(names, g):
    if g["n"] is None:
        return "crash: %s %s" % (names.get(g["fault"], g["fault"]), g["detail"])
    if g["first_white"] is None:
        who = "%s vs %s" % (names["first"], names["second"])
    elif g["first_white"]:
        who = "%s - %s" % (names["first"], names["second"])
    else:
        who = "%s - %s" % (names["second"], names["first"])
    text = "game %d: %s %s" % (g["n"], who, g["result"] or "-")
    if g["reason"]:
        text += " {%s}" % g["reason"]
    if g["kind"]:
        fault = names.get(g["fault"], "unknown") if g["fault"] else "unknown"
        text += "  ABNORMAL %s, fault: %s" % (g["kind"], fault)
        if g["detail"]:
            text += " (%s)" % g["detail"]
    return text


# --------------------------------------------------------------------------
# running xboard
# --------------------------------------------------------------------------

def count_openings(path):
    with open(path, errors="replace") as f:
        text = f.read()
    if path.lower().endswith((".fen", ".epd")):
        return len([l for l in text.splitlines() if l.strip() and not l.startswith("#")])
    return max(1, len(re.findall(r"^\[Event\s", text, flags=re.M)))


def build_command(args, out, first_cmd, second_cmd, names, pgn_names):
    xb = find_program("xboard")
    xvfb = find_program("xvfb-run")
    if not xb or not xvfb:
        raise RuntimeError("xboard and xvfb-run are needed: apt-get install xboard xvfb")
    cmd = [xvfb, "-a", xb, "-noGUI",
           "-matchGames", str(args.games),
           "-fcp", first_cmd, "-fd", args.engine_dir,
           "-scp", second_cmd, "-sd", os.path.join(out, "second"),
           "-fn", pgn_names["first"], "-sn", pgn_names["second"],
           "-xponder",
           "-saveGameFile", os.path.join(out, "games.pgn"),
           "-xexit", "-matchPause", "300",
           "-saveSettingsOnExit", "false",
           "-debugMode", "true", "-nameOfDebugFile", os.path.join(out, "xboard-debug.txt"),
           "-engineDebugOutput", "1",
           "-testLegality", "true", "-testClaims", "true", "-autoCallFlag", "true"]
    if args.st is not None:
        cmd += ["-st", st_value(args.st)]
    else:
        base, inc = parse_tc(args.tc)
        cmd += ["-tc", base]
        if args.mps:
            if inc not in (None, "0"):
                raise ValueError("--mps cannot be combined with an increment")
            cmd += ["-mps", str(args.mps)]
        else:
            cmd += ["-inc", inc or "0"]
    if args.depth:
        cmd += ["-depth", str(args.depth)]
    if args.openings and args.openings != "none":
        openings = os.path.abspath(args.openings)
        n = count_openings(openings)
        if openings.lower().endswith((".fen", ".epd")):
            cmd += ["-lpf", openings, "-lpi", "-2", "-rewindIndex", str(n)]
        else:
            cmd += ["-lgf", openings, "-lgi", "-2", "-rewindIndex", str(n)]
    for extra in args.xboard_arg or []:
        cmd += shlex.split(extra)
    return cmd


def default_timeout(args):
    if args.st is not None:
        per_game = 2 * 250 * (args.st + 1)
    else:
        base, inc = parse_tc(args.tc)
        secs = tc_seconds(base)
        if args.mps:
            per_game = 2 * secs * (1 + 200 // max(1, args.mps))
        else:
            per_game = 2 * (secs + 250 * float(inc or 0))
    return int(60 + args.games * (per_game + 20))


def wrapper_command(out, role, label, argv, extras):
    settings = {"argv": argv, "label": label, "role": role,
                "out": os.path.join(out, "markers"),
                "stderr": os.path.join(out, "%s.stderr" % role),
                "counter": os.path.join(out, "markers", "%s.count" % role)}
    settings.update(extras)
    path = os.path.join(out, "%s.json" % role)
    with open(path, "w") as f:
        json.dump(settings, f, indent=1)
    # xboard names an engine after its program file until the engine sends its
    # own name, and tells the opponent that name ("name ..."): so start the
    # wrapper through a small script named like the engine, not as "python3"
    folder = os.path.join(out, "bin-" + role)
    os.makedirs(folder, exist_ok=True)
    script = os.path.join(folder, re.sub(r"[^\w.+-]", "_", label))
    with open(script, "w") as f:
        f.write("#!/bin/sh\nexec %s %s \"$@\"\n"
                % (shlex.quote(sys.executable), shlex.quote(WRAPPER)))
    os.chmod(script, 0o755)
    return "%s --config %s" % (script, path)


def prepare_out(out):
    os.makedirs(out, exist_ok=True)
    for sub in ("markers", "home", "second"):
        os.makedirs(os.path.join(out, sub), exist_ok=True)
    for name in ("games.pgn", "xboard-debug.txt", "xboard-output.txt", "first.stderr",
                 "second.stderr", "abnormal.txt", "summary.txt"):
        try:
            os.remove(os.path.join(out, name))
        except FileNotFoundError:
            pass
    markers = os.path.join(out, "markers")
    for name in os.listdir(markers):
        os.remove(os.path.join(markers, name))


def run_xboard(cmd, out, timeout):
    env = dict(os.environ)
    env["HOME"] = os.path.join(out, "home")
    env["PATH"] = env.get("PATH", "") + os.pathsep + os.pathsep.join(EXTRA_PATH)
    log_path = os.path.join(out, "xboard-output.txt")
    with open(log_path, "wb") as log:
        proc = subprocess.Popen(cmd, stdout=log, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL, cwd=os.path.join(out, "home"),
                                env=env, start_new_session=True)
        timed_out = False
        try:
            proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            timed_out = True
            try:
                os.killpg(proc.pid, signal.SIGTERM)
                proc.wait(timeout=10)
            except (subprocess.TimeoutExpired, ProcessLookupError):
                try:
                    os.killpg(proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                proc.wait()
    with open(log_path, errors="replace") as f:
        messages = [l.strip() for l in f if l.startswith("xboard")]
    return proc.returncode, timed_out, messages


def main(argv=None):
    ap = argparse.ArgumentParser(
        description="Play a headless xboard match: an engine (default build/vexaron) "
                    "against an opponent engine.")
    ap.add_argument("--engine", default=DEFAULT_ENGINE,
                    help="first engine: command or known name (default: %(default)s)")
    ap.add_argument("--engine-uci", action="store_true",
                    help="the first engine speaks UCI: xboard drives it through polyglot")
    ap.add_argument("--engine-dir", help="working folder for the first engine "
                    "(default: OUT/first)")
    ap.add_argument("--opponent", default="fairymax",
                    help="fairymax, hoichess, phalanx, sjeng, gnuchess, stockfish[:SKILL] "
                         "or a command (default: %(default)s)")
    ap.add_argument("--games", type=int, default=2, help="number of games (default: 2)")
    ap.add_argument("--tc", default="0:10+0.1",
                    help="time control BASE+INC, BASE in minutes or M:SS, INC in seconds "
                         "(default: %(default)s)")
    ap.add_argument("--mps", type=int, help="moves per session (classical control with --tc BASE)")
    ap.add_argument("--st", type=int, help="fixed seconds per move (xboard gives no margin)")
    ap.add_argument("--depth", type=int, help="search depth limit in plies")
    ap.add_argument("--openings", default=DEFAULT_OPENINGS,
                    help="PGN (or .fen) file of openings, 'none' for the start position "
                         "(default: openings.pgn beside this script)")
    ap.add_argument("--out", help="folder for the PGN, the xboard debug log and markers "
                    "(default: a new folder under /tmp)")
    ap.add_argument("--timeout", type=int, help="stop xboard after this many seconds "
                    "(default: from the time control)")
    ap.add_argument("--tolerate-time-losses", action="store_true",
                    help="report the first engine's losses on time but do not fail the exit status for them")
    ap.add_argument("--xboard-arg", action="append",
                    help="extra xboard options, e.g. --xboard-arg='-adjudicateDrawMoves 200'")
    args = ap.parse_args(argv)
    if args.games < 1:
        ap.error("--games must be at least 1")

    import tempfile
    out = os.path.abspath(args.out) if args.out else tempfile.mkdtemp(prefix="vexaron-match-")
    prepare_out(out)
    if not args.engine_dir:
        args.engine_dir = os.path.join(out, "first")
    args.engine_dir = os.path.abspath(args.engine_dir)
    os.makedirs(args.engine_dir, exist_ok=True)

    try:
        if args.engine_uci:
            engine = os.path.abspath(args.engine) if os.sep in args.engine else args.engine
            label1, argv1, extras1 = through_polyglot(
                args.engine_dir, os.path.basename(engine), engine)
        else:
            label1, argv1, extras1 = resolve_engine(args.engine, args.engine_dir)
        label2, argv2, extras2 = resolve_engine(args.opponent, os.path.join(out, "second"))
        if label1 == label2:
            label2 += "-2"
        names = {"first": label1, "second": label2}
        pgn_names = dict(names)
        first_cmd = wrapper_command(out, "first", label1, argv1, extras1)
        second_cmd = wrapper_command(out, "second", label2, argv2, extras2)
        cmd = build_command(args, out, first_cmd, second_cmd, names, pgn_names)
        timeout = args.timeout or default_timeout(args)
    except (ValueError, RuntimeError, OSError) as e:
        print("match: %s" % e, file=sys.stderr)
        return 2
    for prog in (argv1[0], argv2[0]):
        if not (os.path.isfile(prog) and os.access(prog, os.X_OK)):
            print("match: cannot run %s (missing or not executable)" % prog, file=sys.stderr)
            return 2

    with open(os.path.join(out, "xboard-command.txt"), "w") as f:
        f.write(" ".join(shlex.quote(c) for c in cmd) + "\n")
    started = time.monotonic()
    rc, timed_out, messages = run_xboard(cmd, out, timeout)
    elapsed = time.monotonic() - started

    def read(path):
        try:
            with open(path, errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    debug_games, _, _ = split_debug_games(read(os.path.join(out, "xboard-debug.txt")))
    pgn_games = parse_pgn(read(os.path.join(out, "games.pgn")))
    crashes, notes = read_markers(os.path.join(out, "markers"))
    match_error = ""
    for m in messages:
        if "error" in m.lower() or "failed" in m.lower():
            match_error = m
    if timed_out:
        match_error = "match stopped by the watchdog after %d s" % timeout
    verdict = judge(args.games, debug_games, pgn_games, crashes, names, pgn_names,
                    match_error)

    lines = []
    for g in verdict["games"]:
        lines.append(game_line(names, g))
    for w in verdict["warnings"]:
        lines.append("warning: " + w)
    for rec in notes:
        lines.append("note: %s (%s) left after its result with %s (%s)"
                     % (rec.get("label"), rec.get("role"), rec.get("status"),
                        os.path.basename(rec["path"])))
    for m in messages:
        score = re.search(r"final score (\d+)-(\d+)-(\d+)", m)
        if score:
            theirs = tuple(int(x) for x in score.groups())
            ours = (verdict["wins"], verdict["losses"], verdict["draws"])
            if theirs != ours:
                lines.append("warning: xboard counted +%d -%d =%d for the first engine"
                             % theirs)
        else:
            lines.append("xboard said: " + m)
    if timed_out:
        lines.append("warning: " + match_error)
    lines.append("files: %s (games.pgn, xboard-debug.txt, markers/), %.0f s"
                 % (out, elapsed))

    # details of abnormal endings, with the last lines each engine exchanged
    details = []
    for g in verdict["games"]:
        if not g["kind"]:
            continue
        details.append(game_line(names, g))
        role = g["fault"]
        tail = [l for l in g["log"]
                if (role is None or re.match(r"\d+ [<>]%s\b" % role, l))
                and not THINKING_RE.match(l)]
        details.extend("    " + l for l in tail[-15:])
        details.append("")
    if details:
        with open(os.path.join(out, "abnormal.txt"), "w") as f:
            f.write("\n".join(details) + "\n")
        lines.append("details of abnormal endings: %s" % os.path.join(out, "abnormal.txt"))

    lines.append(summary_line(names, verdict))
    lines.append(format_elo(verdict["wins"], verdict["draws"], verdict["losses"]))
    text = "\n".join(lines)
    print(text)
    with open(os.path.join(out, "summary.txt"), "w") as f:
        f.write(text + "\n")
    failing = [g for g in verdict["games"] if g["kind"] and g["fault"] == "first"
               and not (args.tolerate_time_losses and g["kind"] == "time")]
    return 1 if failing else 0


if __name__ == "__main__":
    sys.exit(main())
