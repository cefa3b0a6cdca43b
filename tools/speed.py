#!/usr/bin/env python3
"""Side-by-side speed of Vexaron and Debian's chess engines on the same positions.

Search: every engine thinks a fixed time on each position (set up through the xboard "edit"
command), and its nodes per second are read from its own output: Vexaron's statistics line
(show_hash_stats), the others' last thinking line (nodes / centiseconds).
Perft: vexaron-perft --bulk against stockfish's "go perft" on the six standard positions, the
two in turn, three rounds, median times.
Prints a table with the ratios. Usage: tools/speed.py [--seconds S] [--build DIR]
"""
import argparse
import os
import queue
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GAMES = "/usr/games"

POSITIONS = [
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 6 5",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 12",
    "3r1rk1/p4ppp/1qp1b3/2b5/4P3/1BN5/PPP2PPP/R2Q1RK1 w - - 0 16",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
]

PEERS = {
    "fairymax": [f"{GAMES}/fairymax"],
    "hoichess": [f"{GAMES}/hoichess", "--norc"],
    "phalanx": [f"{GAMES}/phalanx", "-b-"],
    "sjeng": [f"{GAMES}/sjeng"],
    "gnuchess": [f"{GAMES}/gnuchess", "--xboard"],
}


def edit_lines(fen):
    """The xboard edit-mode lines for the pieces of a FEN, plus whose turn it is."""
    board, side = fen.split()[0], fen.split()[1]
    white, black = [], []
    for r, row in enumerate(board.split("/")):
        f = 0
        for ch in row:
            if ch.isdigit():
                f += int(ch)
                continue
            square = "abcdefgh"[f] + str(8 - r)
            (white if ch.isupper() else black).append(ch.upper() + square)
            f += 1
    return ["edit", "#"] + white + ["c"] + black + ["."], side


def run_xboard_engine(cmd, fen, seconds, cwd, use_edit):
    """Vexaron takes the position through edit mode, the others through setboard."""
    script = ["xboard", "protover 2", "new", "force", "post"]
    script += edit_lines(fen)[0] if use_edit else [f"setboard {fen}"]
    # Every position has white to move: edit mode leaves white to move in all engines.
    script += [f"st {seconds}", "go"]
    proc = subprocess.Popen(cmd, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    for line in script:
        proc.stdin.write(line + "\n")
        proc.stdin.flush()
        time.sleep(0.05)
    lines = queue.Queue()
    threading.Thread(target=lambda: [lines.put(l) for l in proc.stdout] + [lines.put(None)], daemon=True).start()
    out = []
    deadline = time.time() + seconds * 4 + 10
    while time.time() < deadline:
        try:
            line = lines.get(timeout=0.5)
        except queue.Empty:
            continue
        if line is None:
            break
        out.append(line)
        if line.startswith("move ") or " move " in line[:12]:
            break
    try:
        proc.stdin.write("quit\n")
        proc.stdin.flush()
    except BrokenPipeError:
        pass
    try:
        proc.wait(timeout=3)
    except subprocess.TimeoutExpired:
        proc.kill()
    return "".join(out)


def peer_nps(text):
    best = None
    for line in text.splitlines():
        m = re.match(r"\s*(\d+)\.?\s+(-?\d+)\s+(\d+)\s+(\d+)\s", line)
        if m:
            cs, nodes = int(m.group(3)), int(m.group(4))
            if cs > 0:
                best = nodes * 100.0 / cs
    return best


def vexaron_nps(text):
    m = re.findall(r"^(\d+) nodes \(int:\d+, leaf:\d+, quies:\d+\), (\d+) n/s", text, re.M)
    return float(m[-1][1]) if m else None


def perft_table(build, rounds=3):
    """Each position's time is the median of a few rounds, the two programs run in turn."""
    epd = os.path.join(ROOT, "tests", "data", "standard.epd")
    rows = []
    for line in open(epd):
        fen = line.split(";")[0].strip()
        counts = [(int(d), int(n)) for d, n in re.findall(r";D(\d+) (\d+)", line)]
        # The deepest published count of at most 200 million leaves keeps each run to seconds.
        depth = max(d for d, n in counts if n <= 200_000_000)
        have_sf = os.path.exists(f"{GAMES}/stockfish")

        def sf_time(d):
            t = time.time()
            r = subprocess.run([f"{GAMES}/stockfish"], input=f"position fen {fen}\ngo perft {d}\nquit\n",
                               capture_output=True, text=True)
            return time.time() - t, r.stdout

        tvs, tss = [], []
        out = "0"
        for _ in range(rounds):
            t0 = time.time()
            out = subprocess.run([os.path.join(build, "tools", "vexaron-perft"), "--bulk", str(depth), fen],
                                 capture_output=True, text=True).stdout.split()[-1]
            tvs.append(time.time() - t0)
            if have_sf:
                base, _ = sf_time(1)
                ts, text = sf_time(depth)
                tss.append(max(ts - base, 1e-6))
        sf = (statistics.median(tss), re.search(r"Nodes searched: (\d+)", text).group(1)) if have_sf else None
        rows.append((fen, depth, int(out), statistics.median(tvs), sf))
    return rows


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--seconds", type=int, default=3)
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--engines", default=",".join(PEERS))
    args = ap.parse_args()
    vexaron = os.path.join(args.build, "vexaron")
    work = tempfile.mkdtemp(prefix="vexaron-speed-")
    with open(os.path.join(work, "vexaron.ini"), "w") as f:
        f.write("* show_hash_stats 1\n* time_adjust 76\n")
    names = ["vexaron"] + [e for e in args.engines.split(",") if e in PEERS and os.path.exists(PEERS[e][0])]
    results = {name: [] for name in names}
    # Position by position, every engine in turn: a machine whose speed drifts during the run
    # then slows all engines alike instead of whichever ran last.
    for fen in POSITIONS:
        for name in names:
            if name == "vexaron":
                text = run_xboard_engine([vexaron], fen, args.seconds, work, True)
                results[name].append(vexaron_nps(text))
            else:
                text = run_xboard_engine(PEERS[name], fen, args.seconds, work, False)
                results[name].append(peer_nps(text))
    print(f"Search speed, {args.seconds} s per position, nodes per second:")
    header = "position " + "".join(f"{n:>12}" for n in names)
    print(header)
    for i in range(len(POSITIONS)):
        print(f"{i + 1:>8} " + "".join(f"{(results[n][i] or 0):>12.0f}" for n in names))
    means = {}
    for n in names:
        vals = [v for v in results[n] if v]
        means[n] = sum(vals) / len(vals) if vals else 0.0
    print("    mean " + "".join(f"{means[n]:>12.0f}" for n in names))
    peers = [n for n in names if n != "vexaron" and means[n] > 0]
    if peers:
        fastest = max(peers, key=lambda n: means[n])
        print(f"Vexaron / fastest peer ({fastest}): {means['vexaron'] / means[fastest]:.2f}")
    print()
    print("Perft (bulk counting), seconds (median of three rounds, the two in turn):")
    print(f"{'position':>8} {'depth':>5} {'leaves':>11} {'vexaron':>9} {'stockfish':>9} {'ratio':>6}")
    tv_sum = ts_sum = 0.0
    for i, (fen, depth, leaves, tv, sf) in enumerate(perft_table(args.build)):
        ts = sf[0] if sf else 0.0
        tv_sum += tv
        ts_sum += ts
        print(f"{i + 1:>8} {depth:>5} {leaves:>11} {tv:>9.3f} {ts:>9.3f} {ts / tv if tv else 0:>6.2f}")
    if ts_sum:
        print(f"{'total':>8} {'':>5} {'':>11} {tv_sum:>9.3f} {ts_sum:>9.3f} {ts_sum / tv_sum:>6.2f}"
              "  (ratio = stockfish time / vexaron time)")
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
