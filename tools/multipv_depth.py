#!/usr/bin/env python3
"""Depth reached with several best lines against one line in the same time.

For every position of data/Talvora.bench, runs the console's "multipv 1 SECONDS" and
"multipv LINES SECONDS" in turns (one program for each, the shipped configuration with the given
threads; an analysis never uses the book), several rounds, and reads the depth of the lines printed
("line 1: 0.35 (depth 9) ..."). Prints the median depth of each position for both and the ratio
of the totals.

    tools/multipv_depth.py [--binary build/release/talvora] [--lines 3] [--seconds 2]
                           [--rounds 3] [--threads 2]
"""
import argparse
import pathlib
import re
import shutil
import statistics
import subprocess
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
POSITIONS = 12


def depths(binary, home, lines, seconds):
    commands = []
    for n in range(POSITIONS):
        commands += [f"loadboard {n}", f"multipv {lines} {seconds}"]
    commands.append("quit")
    out = subprocess.run([binary, "textmode"], cwd=home, input="\n".join(commands) + "\n",
                         text=True, capture_output=True, check=True).stdout
    found = [int(d) for d in re.findall(r"^line 1: \S+ \(depth (\d+)\)", out, re.M)]
    if len(found) != POSITIONS:
        raise SystemExit("multipv_depth: not one result per position:\n" + out[-2000:])
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", default=str(ROOT / "build/release/talvora"))
    parser.add_argument("--lines", type=int, default=3)
    parser.add_argument("--seconds", type=int, default=2)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--threads", type=int, default=2)
    args = parser.parse_args()
    binary = str(pathlib.Path(args.binary).resolve())

    single, several = [], []
    with tempfile.TemporaryDirectory() as home:
        home = pathlib.Path(home)
        for name in ("Talvora.book", "Talvora.bench", "Talvora.config"):
            shutil.copy(ROOT / "data" / name, home / name)
        config = (home / "Talvora.config").read_text()
        config = re.sub(r"^LogicalProcessorsCount = .*$",
                        f"LogicalProcessorsCount = {args.threads}", config, flags=re.M)
        (home / "Talvora.config").write_text(config)
        for _ in range(args.rounds):
            single.append(depths(binary, home, 1, args.seconds))
            several.append(depths(binary, home, args.lines, args.seconds))

    one = [statistics.median(r[n] for r in single) for n in range(POSITIONS)]
    many = [statistics.median(r[n] for r in several) for n in range(POSITIONS)]
    for n in range(POSITIONS):
        print(f"position {n:2d}: depth {one[n]:4.1f} with 1 line, {many[n]:4.1f} with {args.lines}")
    print(f"total: {sum(many):.1f} / {sum(one):.1f} = {100 * sum(many) / sum(one):.0f} % of the "
          f"single-line depth with {args.lines} lines in {args.seconds} s a position")


if __name__ == "__main__":
    main()
