#!/usr/bin/env python3
"""Nodes per second that Debian's fairymax and gnuchess report for themselves on the middlegame
positions of bench_search.cpp, for comparison with the search benchmark.

    python3 bench/reference_engines.py [gnuchess-depth] [fairymax-depth]
"""
import re
import subprocess
import sys
import time

POSITIONS = [
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7",
    "rnbqkb1r/pp3ppp/4pn2/2pp4/3P4/2P1PN2/PP3PPP/RNBQKB1R w KQkq - 0 5",
    "r2qkbnr/ppp2ppp/2np4/4p3/2B1P1b1/5N2/PPPP1PPP/RNBQ1RK1 w kq - 2 5",
    "r1bqk2r/pp2bppp/2nppn2/8/3NP3/2N1B3/PPP1BPPP/R2QK2R w KQkq - 2 8",
    "r2q1rk1/pp1nbppp/2p1pn2/3p1b2/2PP4/1QN1PN2/PP1B1PPP/R3KB1R w KQ - 4 9",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "2rq1rk1/pp1bppbp/3p1np1/4n3/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 6 12",
]


def run(program, args, lines, wait_for, timeout=120):
    proc = subprocess.Popen([program] + args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, bufsize=1)
    for line in lines:
        proc.stdin.write(line + "\n")
    proc.stdin.flush()
    output = []
    deadline = time.time() + timeout
    for line in proc.stdout:
        output.append(line.rstrip("\n"))
        if re.match(wait_for, line) or time.time() > deadline:
            break
    try:
        proc.stdin.write("quit\n")
        proc.stdin.flush()
    except BrokenPipeError:
        pass
    proc.wait(timeout=10)
    return output


def gnuchess(fen, depth):
    out = run("/usr/games/gnuchess", ["-u"],
              ["uci", "setoption name Hash value 64", "isready", "ucinewgame",
               "position fen " + fen, "go depth %d" % depth], r"bestmove")
    nodes = time_ms = 0
    for line in out:
        m = re.search(r"\btime (\d+) nodes (\d+)", line)
        if m:
            time_ms, nodes = int(m.group(1)), int(m.group(2))
    return nodes, time_ms / 1000.0


def fairymax_setup(fen):
    board, side = fen.split()[0], fen.split()[1]
    white, black = [], []
    for r, row in enumerate(board.split("/")):
        f = 0
        for c in row:
            if c.isdigit():
                f += int(c)
                continue
            square = "abcdefgh"[f] + str(8 - r)
            (white if c.isupper() else black).append(c.upper() + square)
            f += 1
    # edit mode starts with White; "c" switches to Black
    return ["edit", "#"] + white + ["c"] + black + ["."], side


def fairymax(fen, depth):
    setup, side = fairymax_setup(fen)
    lines = ["xboard", "protover 2", "new", "force", "post"] + setup
    if side == "b":
        lines = ["xboard", "protover 2", "new", "force", "post"] + setup + ["black"]
    lines += ["level 0 60 0", "sd %d" % depth, "go"]
    out = run("/usr/games/fairymax", [], lines, r"move ")
    nodes = centis = 0
    for line in out:
        m = re.match(r"\s*(\d+)\s+(-?\d+)\s+(\d+)\s+(\d+)\s", line)
        if m:
            centis, nodes = int(m.group(3)), int(m.group(4))
    return nodes, centis / 100.0


def main():
    g_depth = int(sys.argv[1]) if len(sys.argv) > 1 else 9
    f_depth = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    for name, engine, depth in (("gnuchess", gnuchess, g_depth), ("fairymax", fairymax, f_depth)):
        total_nodes = total_time = 0
        for fen in POSITIONS:
            nodes, seconds = engine(fen, depth)
            total_nodes += nodes
            total_time += seconds
        nps = total_nodes / total_time if total_time else 0
        print("%-9s depth %2d: %10d nodes in %6.2f s = %9.0f nodes/s"
              % (name, depth, total_nodes, total_time, nps))


if __name__ == "__main__":
    main()
