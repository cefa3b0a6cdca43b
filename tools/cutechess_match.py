#!/usr/bin/env python3
"""Vexaron against another xboard engine under cutechess-cli, Vexaron speaking protocol 2 or UCI.

Plays GAMES games (an even number: each opening twice, colours swapped) from positions picked at
random from the shared opening file, half of them with Black to move, at TC (default 40 moves
in 10 s), with cutechess's draw and resign adjudication to keep games short, and checks how
every game ended. A game must end by mate, a draw rule (stalemate, repetition, fifty moves, no
mating material), agreement, resignation or cutechess's own adjudication. Anything else fails
the match: an illegal move, a false result claim, a crash or disconnection, a stalled engine, a
move out of turn, a game without result, or a loss on time by Vexaron. The opponent's losses on
time are counted but tolerated: on a loaded machine an engine can be kept from the processor
past its flag.

Usage:
  tools/cutechess_match.py --opponent fairymax|phalanx|sjeng|hoichess|gnuchess|COMMAND
      [--games 8] [--tc 40/10]
      [--engine build/vexaron] [--settings vexaron.ini|none] [--proto xboard|uci]
      [--openings FILE] [--out DIR] [--variant standard|fischerandom]
      [--cutechess PATH] [--seed N] [--concurrency N]

With --variant fischerandom the games are Fischer random chess from start positions cutechess
draws at random (no opening file), against an opponent that plays it (glaurung).

cutechess-cli is PATH from --cutechess or $CUTECHESS_CLI, else built (once, then reused) by
../shared/clients/build-cutechess.sh beside the repository. Writes DIR/games.pgn and
DIR/cutechess.log (every line between cutechess and the engines).

Exit status: 0 when every game ended normally, 1 when any did not, 2 when the match could not
be run.
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
SHARED = os.path.join(os.path.dirname(REPO), "shared")
BUILD_SCRIPT = os.path.join(SHARED, "clients", "build-cutechess.sh")
DEFAULT_OPENINGS = os.path.join(SHARED, "openings", "balanced-240.epd")
DEFAULT_ENGINE = os.path.join(REPO, "build", "vexaron")
DEFAULT_SETTINGS = os.path.join(REPO, "vexaron.ini")
NAME = "Vexaron"

# Debian's engines, as cutechess must start them (by full path: /usr/games is not on every
# PATH, and cutechess cannot start a command it does not find), and the protocol each speaks.
# Phalanx learns into a file in its folder unless told not to (-l-); GNU Chess stalls on pipes in
# protocol 2, so it plays UCI. Sjeng 11.2 starts and plays in protocol 2, but under a control of
# moves per session it gives each move the session's base time over its move count less a
# second (at 40/10 less than nothing: two-ply searches at once; at 40/60 half a second), so it
# plays through sjeng_relay.py, which gives it the control as sudden death.
OPPONENTS = {
    "fairymax": ("Fairy-Max", "/usr/games/fairymax", [], "xboard"),
    "phalanx": ("Phalanx", "/usr/games/phalanx", ["-l-"], "xboard"),
    "hoichess": ("HoiChess", "/usr/games/hoichess", [], "xboard"),
    "sjeng": ("Sjeng", os.path.join(HERE, "sjeng_relay.py"), ["/usr/games/sjeng"], "xboard"),
    "gnuchess": ("GNU Chess", "/usr/games/gnuchess", ["--uci"], "uci"),
    # Glaurung 2.2 plays Fischer random chess (UCI_Chess960).
    "glaurung": ("Glaurung", "/usr/games/glaurung", [], "uci"),
}

# Opponents that lose the en-passant square of a set-up: Phalanx ignores the FEN's field, and
# Fairy-Max, which has no setboard, is set up by "edit", which cannot give one. Either, given a
# position whose last move was a double pawn step, answers the en-passant capture with "Illegal
# move" and forfeits. They get only openings with no en-passant square.
IGNORE_EN_PASSANT_FIELD = {"phalanx", "fairymax"}

FINISHED = re.compile(r"^Finished game (\d+) \((.+) vs (.+)\): (1-0|0-1|1/2-1/2|\*) \{(.*)\}\s*$")

# Endings that are a game's normal end, by cutechess's wording of the result.
NORMAL = [
    (re.compile(r"^(White|Black) mates$"), "mate"),
    (re.compile(r"^Draw by stalemate$"), "stalemate"),
    (re.compile(r"^Draw by 3-fold repetition$"), "repetition"),
    (re.compile(r"^Draw by fifty moves rule$"), "fifty moves"),
    (re.compile(r"^Draw by insufficient mating material$"), "no mating material"),
    (re.compile(r"^Draw by agreement$"), "agreement"),
    (re.compile(r"^(White|Black) resigns$"), "resignation"),
    # -draw, -resign and -maxmoves; a forfeit that cutechess words as an adjudication (a false
    # claim, an engine saying "Illegal move") has more after the colon and is not normal.
    (re.compile(r"^Draw by adjudication$"), "draw adjudication"),
    (re.compile(r"^(White|Black) wins by adjudication$"), "win adjudication"),
    (re.compile(r"^Draw by adjudication: maximal game length$"), "length adjudication"),
]
TIME = re.compile(r"^((White|Black) loses on time|Draw by timeout)$")

# cutechess warnings that mean Vexaron broke the protocol, whatever the game's result says
# (the opponents are old programs: Fairy-Max, for one, has no setboard).
BAD_WARNINGS = re.compile(r"tried to make a move on the opponent's turn|Unexpected move from|"
                          r"forfeits by invalid result claim|Unexpected result claim|"
                          r"no response to ping|not started in time|Writing to engine|"
                          r"Invalid Xboard option|does not support the setboard")


def classify(description, result, white, black, side_to_move):
    """How one game ended: (kind, fault) where fault is None for a normal end, else the name of
    the engine at fault or "?" when cutechess does not say. side_to_move ("White"/"Black") is
    the side to move when the game stopped: the one whose clock ran out in a loss on time."""
    if result == "*":
        return "unfinished: " + description, "?"
    for pattern, kind in NORMAL:
        if pattern.match(description):
            if kind == "mate" and result != ("1-0" if description.startswith("White") else "0-1"):
                return "mate with the wrong result " + result, "?"
            return kind, None
    if TIME.match(description):
        loser = description.split()[0] if description.endswith("on time") else side_to_move
        return "time", white if loser == "White" else black
    colour = re.match(r"^(White|Black)\b", description)
    culprit = "?"
    if colour:
        loser_colour = colour.group(1)
        # "X wins by adjudication: ..." names the winner; the other side is at fault.
        if " wins " in description:
            loser_colour = "Black" if loser_colour == "White" else "White"
        culprit = white if loser_colour == "White" else black
    return description, culprit


def read_pgn_games(path):
    """The tag pairs and the number of plies of each game in a PGN file written by cutechess."""
    games = []
    if not os.path.exists(path):
        return games
    with open(path, errors="replace") as f:
        text = f.read()
    # A game is its tag lines, a blank line and its moves; a blank line before the next tags.
    for chunk in re.split(r"\n\s*\n(?=\[)", text.strip()):
        if not chunk.strip():
            continue
        tags = dict(re.findall(r'^\[(\w+) "(.*)"\]\s*$', chunk, re.M))
        body = re.sub(r"^\[.*\]\s*$", "", chunk, flags=re.M)
        body = re.sub(r"\{[^}]*\}", " ", body)
        body = re.sub(r"\d+\.(\.\.)?", " ", body)
        moves = [t for t in body.split() if t not in ("1-0", "0-1", "1/2-1/2", "*")]
        games.append((tags, len(moves)))
    return games


def side_to_move(tags, plies):
    first = "White"
    fen = tags.get("FEN")
    if fen and len(fen.split()) > 1 and fen.split()[1] == "b":
        first = "Black"
    if plies % 2 == 0:
        return first
    return "Black" if first == "White" else "White"


def pick_openings(path, count, seed, without_en_passant=False):
    """count positions from an EPD file, at random but half of them (rounded down) with Black to
    move, White and Black to move in turn; with without_en_passant, only positions whose
    en-passant field is "-"."""
    with open(path) as f:
        lines = [l.strip() for l in f if l.strip() and not l.startswith("#")]
    by_side = {"w": [], "b": []}
    for line in lines:
        fields = line.split()
        if without_en_passant and len(fields) > 3 and fields[3] != "-":
            continue
        if len(fields) > 1 and fields[1] in by_side:
            by_side[fields[1]].append(line)
    rng = random.Random(seed)
    want = {"w": count - count // 2, "b": count // 2}
    picked = {}
    for side in "wb":
        if len(by_side[side]) < want[side]:
            raise ValueError("%s has %d positions with %s to move, %d wanted" % (
                path, len(by_side[side]), "White" if side == "w" else "Black", want[side]))
        picked[side] = rng.sample(by_side[side], want[side])
    chosen = []
    for i in range(count):
        side = "wb"[i % 2]
        chosen.append(picked[side].pop())
    return chosen


def find_cutechess(given):
    if given:
        return given
    if os.environ.get("CUTECHESS_CLI"):
        return os.environ["CUTECHESS_CLI"]
    if not os.path.exists(BUILD_SCRIPT):
        print("cutechess_match: no cutechess-cli: give --cutechess or $CUTECHESS_CLI, or put the "
              "shared clients at %s" % os.path.dirname(BUILD_SCRIPT), file=sys.stderr)
        return None
    print("cutechess_match: building or finding cutechess-cli with %s" % BUILD_SCRIPT, flush=True)
    run = subprocess.run(["bash", BUILD_SCRIPT], stdout=subprocess.PIPE, text=True)
    if run.returncode != 0 or not run.stdout.strip():
        print("cutechess_match: build-cutechess.sh failed (%d)" % run.returncode, file=sys.stderr)
        return None
    return run.stdout.strip().splitlines()[-1]


def build_parser():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--opponent", required=True, help="fairymax, phalanx, or a command line")
    parser.add_argument("--games", type=int, default=8)
    parser.add_argument("--tc", default="40/10")
    parser.add_argument("--engine", default=DEFAULT_ENGINE)
    parser.add_argument("--settings", default=DEFAULT_SETTINGS,
                        help="the settings file put as vexaron.ini in Vexaron's working folder "
                             "(default: the recommended vexaron.ini; 'none' for no file)")
    parser.add_argument("--proto", choices=("xboard", "uci"), default="xboard",
                        help="the protocol Vexaron speaks (a known opponent its own, a command xboard)")
    parser.add_argument("--openings", default=DEFAULT_OPENINGS)
    parser.add_argument("--variant", choices=("standard", "fischerandom"), default="standard")
    parser.add_argument("--out", default=None,
                        help="folder for the PGN and the log (default: a new temporary one)")
    parser.add_argument("--cutechess", default=None)
    parser.add_argument("--timemargin", type=int, default=50,
                        help="milliseconds an engine may go over its clock (both engines)")
    parser.add_argument("--concurrency", type=int, default=1,
                        help="games played at once (default 1: the machine's speed is the engines' own)")
    parser.add_argument("--seed", dest="srand", type=int, default=None,
                        help="seed for the choice of openings (default: a random one, printed)")
    return parser


def opponent_entry(opponent):
    """(name, command, arguments, protocol) of a known opponent or of a command line."""
    if opponent in OPPONENTS:
        return OPPONENTS[opponent]
    words = opponent.split()
    return os.path.basename(words[0]), words[0], words[1:], "xboard"


def play_match(args, cutechess, echo=print):
    """Plays the match args describes (parsed by build_parser) with cutechess-cli at the path
    cutechess, and checks every game. Returns a dict: status (0 every game ended normally, 1 not,
    2 the match could not be run), the opponent's name, wins, draws and losses of Vexaron,
    games, problems (one text each), the endings by kind, the losses on time of each engine,
    out (the folder of the PGN and the log) and seed. echo prints the progress lines."""
    result = {"status": 2, "opponent": args.opponent, "wins": 0, "draws": 0, "losses": 0,
              "games": 0, "problems": [], "endings": {}, "time_losses": {}, "out": None,
              "seed": None}

    def fail(text):
        result["problems"].append(text)
        print("cutechess_match: %s" % text, file=sys.stderr)
        return result

    engine = os.path.abspath(args.engine)
    if not os.access(engine, os.X_OK):
        return fail("no engine at %s" % engine)
    if not os.path.exists(args.openings):
        return fail("no opening file %s" % args.openings)
    settings_file = None if args.settings == "none" else os.path.abspath(args.settings)
    if settings_file and not os.path.isfile(settings_file):
        return fail("no settings file %s" % settings_file)
    opponent_name, opponent_cmd, opponent_args, opponent_proto = opponent_entry(args.opponent)
    result["opponent"] = opponent_name
    # The command, and the engine a relay starts (an argument naming one of Debian's games).
    missing = [] if shutil.which(opponent_cmd) else [opponent_cmd]
    missing += [a for a in opponent_args if a.startswith("/usr/games/") and not os.path.exists(a)]
    if missing:
        return fail("%s is not installed (%s)" % (opponent_name, " ".join(missing)))

    out = os.path.abspath(args.out or tempfile.mkdtemp(prefix="vexaron-cutechess-"))
    result["out"] = out
    os.makedirs(out, exist_ok=True)
    pgn = os.path.join(out, "games.pgn")
    log_path = os.path.join(out, "cutechess.log")
    if os.path.exists(pgn):
        os.remove(pgn)
    # The openings, each played twice with colours swapped: half with White to move, half with
    # Black, so that both kinds of set-up reach both engines as either colour.
    seed = args.srand if args.srand is not None else random.randrange(1 << 30)
    result["seed"] = seed
    fischer_random = args.variant == "fischerandom"
    if fischer_random:
        # cutechess draws a Fischer random start for each pair of games.
        opening_args = ["-variant", "fischerandom"]
    else:
        try:
            openings = pick_openings(args.openings, args.games // 2, seed,
                                     args.opponent in IGNORE_EN_PASSANT_FIELD)
        except (OSError, ValueError) as error:
            return fail(str(error))
        openings_path = os.path.join(out, "openings.epd")
        with open(openings_path, "w") as f:
            f.write("\n".join(openings) + "\n")
        opening_args = ["-openings", "file=" + openings_path, "format=epd", "order=sequential"]
    # Each engine in its own folder; Vexaron's holds the settings file as vexaron.ini.
    folders = {}
    for who in (NAME, opponent_name):
        folders[who] = os.path.join(out, who.lower().replace(" ", "-"))
        os.makedirs(folders[who], exist_ok=True)
    placed = os.path.join(folders[NAME], "vexaron.ini")
    if os.path.exists(placed):
        os.remove(placed)
    if settings_file:
        shutil.copy(settings_file, placed)

    cmd = [cutechess,
           "-engine", "name=" + NAME, "cmd=" + engine, "dir=" + folders[NAME], "proto=" + args.proto,
           "stderr=" + os.path.join(out, "vexaron-stderr.txt"),
           "-engine", "name=" + opponent_name, "cmd=" + opponent_cmd, "dir=" + folders[opponent_name],
           "proto=" + opponent_proto] + ["arg=" + a for a in opponent_args] + [
           "-each", "tc=" + args.tc, "timemargin=%d" % args.timemargin,
           "-games", "2", "-rounds", str(args.games // 2), "-repeat"] + opening_args + [
           "-draw", "movenumber=40", "movecount=8", "score=15",
           "-resign", "movecount=4", "score=800",
           "-maxmoves", "150",
           "-concurrency", str(args.concurrency),
           "-pgnout", pgn, "-debug", "all"]
    echo("cutechess_match: %d games, %s (%s) against %s at %s, openings from %s (seed %d); log %s" % (
        args.games, NAME, args.proto, opponent_name, args.tc,
        "Fischer random starts" if fischer_random else args.openings, seed, log_path))

    finished = []
    warnings = []
    with open(log_path, "w") as log:
        log.write(" ".join(cmd) + "\n")
        proc = subprocess.Popen(cmd, cwd=out, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL, text=True, errors="replace")
        for line in proc.stdout:
            log.write(line)
            found = FINISHED.match(line)
            if found:
                finished.append(found.groups())
                echo("  " + line.strip())
            elif line.startswith(("Warning:", "Critical:", "Fatal:")):
                warnings.append(line.strip())
                echo("  " + line.strip())
            elif line.startswith(("Score of ", "Elo difference")):
                echo("  " + line.strip())
        proc.stdout.close()
        code = proc.wait()

    pgn_games = read_pgn_games(pgn)
    problems = result["problems"]
    if code != 0:
        problems.append("cutechess-cli exited with %d" % code)
    if len(finished) != args.games:
        problems.append("%d games finished of %d" % (len(finished), args.games))
    if len(pgn_games) != len(finished):
        problems.append("%d games in %s, %d finished" % (len(pgn_games), pgn, len(finished)))
    for warning in warnings:
        if BAD_WARNINGS.search(warning) and NAME in warning:
            problems.append(warning)

    endings = result["endings"]
    time_losses = result["time_losses"]
    time_losses.update({NAME: 0, opponent_name: 0})
    for index, (number, white, black, outcome, description) in enumerate(finished):
        tags, plies = pgn_games[index] if index < len(pgn_games) else ({}, 0)
        kind, fault = classify(description, outcome, white, black, side_to_move(tags, plies))
        endings[kind] = endings.get(kind, 0) + 1
        if kind == "time":
            time_losses[fault] = time_losses.get(fault, 0) + 1
        if outcome == "1/2-1/2":
            result["draws"] += 1
        elif outcome in ("1-0", "0-1"):
            result["wins" if (outcome == "1-0") == (white == NAME) else "losses"] += 1
        if fault == opponent_name and kind == "time":
            continue
        if fault is not None:
            problems.append("game %s (%s vs %s): %s {%s}, fault: %s, termination tag %r" % (
                number, white, black, outcome, description, fault, tags.get("Termination", "")))
    result["games"] = len(finished)
    points = result["wins"] + 0.5 * result["draws"]

    echo("%s vs %s: %d games, score %.1f/%d; endings: %s; losses on time: %s %d, %s %d" % (
        NAME, opponent_name, len(finished), points, len(finished),
        ", ".join("%s %d" % item for item in sorted(endings.items())) or "none",
        NAME, time_losses[NAME], opponent_name, time_losses[opponent_name]))
    result["status"] = 1 if problems else 0
    return result


def main(argv=None):
    parser = build_parser()
    args = parser.parse_args(argv)
    if args.games < 2 or args.games % 2:
        parser.error("--games must be even: each opening is played with both colours")
    cutechess = find_cutechess(args.cutechess)
    if not cutechess:
        return 2
    result = play_match(args, cutechess, echo=lambda text: print(text, flush=True))
    if result["status"] == 2:
        return 2
    if result["problems"]:
        print("cutechess_match: FAILED (games and log in %s):" % result["out"])
        for problem in result["problems"]:
            print("  " + problem)
        return 1
    print("cutechess_match: every game ended normally (games in %s)" %
          os.path.join(result["out"], "games.pgn"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
