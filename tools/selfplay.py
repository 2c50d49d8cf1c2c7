#!/usr/bin/env python3
"""Games of the engine against itself with two configurations or two builds, for tuning.

Both engines run `talvora xboard` in working directories of their own (a copy of data/ with the
configuration given). By default they search to a fixed depth, so that the result does not depend
on the machine's load (right for evaluation terms); with --level they play on a clock instead
(right for search changes, whose gain is depth reached in the same time; give each engine one
thread in its configuration and at most one job per core). Colours alternate; the opening book
gives the games their variety.

    tools/selfplay.py [--config-b B.config] [--config-a A.config] [--games 100] [--depth 6]
                      [--level "40 0:06 0"] [--binary build/release/talvora] [--binary-b B]
                      [--jobs 1]

Prints each game's result and the score of B against A with its error margin.
"""
import argparse
import concurrent.futures
import math
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
RESULT = re.compile(r"^(1-0|0-1|1/2-1/2) \{")


class Engine:
    def __init__(self, binary, config, depth, level, home):
        for name in ("Talvora.book", "Talvora.bench"):
            shutil.copy(ROOT / "data" / name, home / name)
        shutil.copy(config, home / "Talvora.config")
        self.proc = subprocess.Popen([binary, "xboard"], cwd=home, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True, bufsize=1)
        limits = [f"level {level}"] if level else ["levelmode depth", f"depth {depth}"]
        for command in ["xboard", "new", "force", *limits, "usebook on"]:
            self.send(command)

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def think(self):
        """Lets the engine move; returns ("move", text) or ("result", text)."""
        self.send("go")
        while True:
            line = self.proc.stdout.readline()
            if not line:
                return ("result", "engine ended")
            line = line.strip()
            if line.startswith("move "):
                return ("move", line[5:])
            if line == "resign":
                return ("result", "resign")

    def result_after(self):
        """Reads what the engine says after its move up to the next quiet point."""
        self.send("ping 1")
        lines = []
        while True:
            line = self.proc.stdout.readline()
            if not line or line.strip() == "pong 1":
                return lines
            lines.append(line.strip())

    def close(self):
        try:
            self.send("quit")
            self.proc.wait(timeout=10)
        except Exception:
            self.proc.kill()


def play(binary_a, binary_b, config_a, config_b, depth, level, b_white, max_plies):
    with tempfile.TemporaryDirectory() as dir_a, tempfile.TemporaryDirectory() as dir_b:
        a = Engine(binary_a, config_a, depth, level, pathlib.Path(dir_a))
        b = Engine(binary_b, config_b, depth, level, pathlib.Path(dir_b))
        white, black = (b, a) if b_white else (a, b)
        try:
            side = 0
            for ply in range(max_plies):
                mover, other = (white, black) if side == 0 else (black, white)
                kind, text = mover.think()
                if kind == "result":
                    # The side to move resigns when it is mated.
                    return ("0-1" if side == 0 else "1-0"), ply
                for line in mover.result_after():
                    found = RESULT.match(line)
                    if found:
                        return found.group(1), ply + 1
                other.send("force")
                other.send(text)
                side = 1 - side
            return "1/2-1/2", max_plies
        finally:
            a.close()
            b.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", default=str(ROOT / "build/release/talvora"))
    parser.add_argument("--config-a", default=str(ROOT / "data/Talvora.config"))
    parser.add_argument("--binary-b", help="the build playing B (default: --binary)")
    parser.add_argument("--config-b", help="B's configuration (default: --config-a)")
    parser.add_argument("--games", type=int, default=100)
    parser.add_argument("--depth", type=int, default=6)
    parser.add_argument("--level", help='xboard "level" arguments, e.g. "40 0:06 0"')
    parser.add_argument("--max-plies", type=int, default=300)
    parser.add_argument("--jobs", type=int, default=1)
    args = parser.parse_args()
    binary = str(pathlib.Path(args.binary).resolve())
    binary_b = str(pathlib.Path(args.binary_b or args.binary).resolve())
    config_b = args.config_b or args.config_a

    points = 0.0
    counts = {"win": 0, "draw": 0, "loss": 0}
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(play, binary, binary_b, args.config_a, config_b, args.depth,
                               args.level, g % 2 == 0, args.max_plies)
                   for g in range(args.games)]
        for g, future in enumerate(futures):
            result, plies = future.result()
            b_white = g % 2 == 0
            score = {"1-0": 1.0, "0-1": 0.0, "1/2-1/2": 0.5}[result]
            b_score = score if b_white else 1.0 - score
            points += b_score
            counts["win" if b_score == 1 else "draw" if b_score == 0.5 else "loss"] += 1
            print(f"game {g + 1}: B {'white' if b_white else 'black'} {result} in {plies} plies",
                  flush=True)
    n = args.games
    mean = points / n
    per_game = [1.0] * counts["win"] + [0.5] * counts["draw"] + [0.0] * counts["loss"]
    deviation = math.sqrt(sum((x - mean) ** 2 for x in per_game) / max(n - 1, 1) / n)
    print(f"B scored {points}/{n} = {100 * mean:.1f} % +- {196 * deviation:.1f} % "
          f"(+{counts['win']} ={counts['draw']} -{counts['loss']})")


if __name__ == "__main__":
    sys.exit(main())
