#!/usr/bin/env python3
"""Search speed of the console engine over the twelve positions of data/Talvora.bench.

Runs `talvora textmode` in a temporary working directory with the shipped configuration (book off,
the given number of threads), searches every position to the depth with "loadboard N" and "go",
and reads the log's "depth = ... time(ms) = T" and "nodes = N ..." lines.

    tools/search_speed.py [--binary build/release/talvora] [--depth 11] [--threads 1]
                          [--config data/Talvora.config]

Prints one line per position and a total: nodes, milliseconds and nodes per second.
"""
import argparse
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", default=str(ROOT / "build/release/talvora"))
    parser.add_argument("--depth", type=int, default=11)
    parser.add_argument("--threads", type=int, default=1)
    parser.add_argument("--config", default=str(ROOT / "data" / "Talvora.config"))
    parser.add_argument("--positions", default="0-11", help="range of bench positions, e.g. 0-11")
    args = parser.parse_args()
    first, last = (int(x) for x in args.positions.split("-"))

    with tempfile.TemporaryDirectory() as home:
        home = pathlib.Path(home)
        for name in ("Talvora.book", "Talvora.bench"):
            shutil.copy(ROOT / "data" / name, home / name)
        shutil.copy(args.config, home / "Talvora.config")
        config = (home / "Talvora.config").read_text()
        config = re.sub(r"^LogicalProcessorsCount = .*$",
                        f"LogicalProcessorsCount = {args.threads}", config, flags=re.M)
        (home / "Talvora.config").write_text(config)
        commands = ["usebook off", "levelmode depth", f"depth {args.depth}"]
        for n in range(first, last + 1):
            commands += [f"loadboard {n}", "go silent"]
        commands.append("quit")
        binary = str(pathlib.Path(args.binary).resolve())
        subprocess.run([binary, "textmode"], cwd=home, input="\n".join(commands) + "\n",
                       text=True, stdout=subprocess.DEVNULL, check=True)
        log = (home / "Talvora.log").read_text()

    times = [int(t) for t in re.findall(r"^depth = \d+/\d+ time\(ms\) = (\d+)$", log, re.M)]
    nodes = [int(n) for n in re.findall(r"^nodes = (\d+) ", log, re.M)]
    if len(times) != last - first + 1 or len(nodes) != len(times):
        sys.exit("search_speed: the log does not hold one result per position")
    for n, (t, k) in enumerate(zip(times, nodes), start=first):
        print(f"position {n:2d}: {k:12d} nodes {t:8d} ms")
    total_t, total_n = sum(times), sum(nodes)
    print(f"total: {total_n} nodes {total_t} ms {total_n / max(total_t, 1) / 1000:.2f} M nodes/s")


if __name__ == "__main__":
    main()
