#!/usr/bin/env python3
"""Games of the engine against itself with two configurations or two builds, for tuning.

Both engines run `talvora xboard` in working directories of their own (a copy of data/ with the
configuration given, one search thread unless --threads says otherwise). Each game starts from a
short opening line taken from the book (data/Talvora.book, cut to --opening-plies plies); every
line is played twice, each engine having White once, and the engines' own book stays off, so the
pairs cancel most of what the openings decide.

What limits a move:
  --nodes N       N nodes per move: independent of the machine's speed and load, the way to screen
                  many candidates quickly on a busy machine (the key
                  "<OptionalValue>Algorithm.Level.Nodes.Default" in both configurations)
  --depth D       a fixed depth
  --level "40 0:06 0"  an xboard clock (moves per period, time, increment), or
  --st SECONDS    a fixed time per move (whole seconds)
The timed forms are what a change is finally kept by, since a search change gains only if it
gains in the same time.

    tools/selfplay.py [--config-a A.config] [--config-b B.config] [--set-b KEY=VALUE ...]
                      [--binary build/release/talvora] [--binary-b B] [--games 200]
                      [--nodes 40000 | --depth 6 | --level "40 0:05 0" | --st 1]
                      [--jobs 1] [--sprt ELO0 ELO1] [--record games.txt]

--set-a/--set-b change one key of A's/B's configuration (KEY = VALUE, added when missing), so a
candidate needs no file of its own. Prints each game, then B's result against A: wins, draws,
losses, the score, and the Elo difference with its 95 % margin. With --sprt the match stops as
soon as a sequential probability ratio test (5 % errors either way) accepts either hypothesis:
B is ELO0 stronger, or ELO1 stronger. --record writes one line per game: the result and the
moves in coordinates (the data of tools/texel_tune).
"""
import argparse
import concurrent.futures
import math
import pathlib
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading

ROOT = pathlib.Path(__file__).resolve().parent.parent
RESULT = re.compile(r"^(1-0|0-1|1/2-1/2) \{")
NODES_KEY = "<OptionalValue>Algorithm.Level.Nodes.Default"
THREADS_KEY = "LogicalProcessorsCount"


def configured(source, changes):
    """The configuration text of `source` with each key of `changes` set (added when missing)."""
    lines = pathlib.Path(source).read_text().splitlines()
    pending = dict(changes)
    for i, line in enumerate(lines):
        key = line.split("=", 1)[0].strip()
        if "=" in line and not line.lstrip().startswith("/") and key in pending:
            lines[i] = f"{key} = {pending.pop(key)}"
    lines += [f"{key} = {value}" for key, value in pending.items()]
    return "\n".join(lines) + "\n"


class EngineProcess:
    """An engine program on pipes: lines in, and "quit" (or a kill) at the end."""

    proc = None

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def close(self):
        try:
            self.send("quit")
            self.proc.wait(timeout=10)
        except Exception:
            self.proc.kill()


class Engine(EngineProcess):
    def __init__(self, binary, config_text, limits, home, own_book=False):
        for name in ("Talvora.book", "Talvora.bench"):
            shutil.copy(ROOT / "data" / name, home / name)
        (home / "Talvora.config").write_text(config_text)
        self.proc = subprocess.Popen([binary, "xboard"], cwd=home, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     text=True, bufsize=1)
        # The engines' own book stays off unless a player's level says otherwise.
        for command in ["xboard", "new", "force", *limits, *([] if own_book else ["usebook off"])]:
            self.send(command)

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


def play(binary_a, binary_b, text_a, text_b, limits, opening, b_white, max_plies):
    """One game; returns (result, moves)."""
    with tempfile.TemporaryDirectory() as dir_a, tempfile.TemporaryDirectory() as dir_b:
        a = Engine(binary_a, text_a, limits, pathlib.Path(dir_a))
        b = Engine(binary_b, text_b, limits, pathlib.Path(dir_b))
        white, black = (b, a) if b_white else (a, b)
        moves = list(opening)
        try:
            for move in opening:
                white.send(move)
                black.send(move)
            side = len(opening) % 2
            while len(moves) < max_plies:
                mover, other = (white, black) if side == 0 else (black, white)
                kind, text = mover.think()
                if kind == "result":
                    # The side to move resigns when it is mated.
                    return ("0-1" if side == 0 else "1-0"), moves
                moves.append(text)
                for line in mover.result_after():
                    found = RESULT.match(line)
                    if found:
                        return found.group(1), moves
                other.send("force")
                other.send(text)
                side = 1 - side
            return "1/2-1/2", moves
        finally:
            a.close()
            b.close()


def openings(plies, count, seed):
    """`count` distinct book lines cut to `plies` plies, in a random order fixed by the seed."""
    lines = set()
    for line in (ROOT / "data" / "Talvora.book").read_text().splitlines():
        moves = line.split()
        if len(moves) >= plies:
            lines.add(tuple(moves[:plies]))
    chosen = sorted(lines)
    random.Random(seed).shuffle(chosen)
    return [chosen[i % len(chosen)] for i in range(count)]


def elo(score):
    score = min(max(score, 1e-6), 1 - 1e-6)
    return -400 * math.log10(1 / score - 1)


class Tally:
    def __init__(self):
        self.wins = self.draws = self.losses = 0

    @property
    def games(self):
        return self.wins + self.draws + self.losses

    def add(self, b_score):
        if b_score == 1:
            self.wins += 1
        elif b_score == 0:
            self.losses += 1
        else:
            self.draws += 1

    def mean_and_variance(self):
        n = self.games
        mean = (self.wins + self.draws / 2) / n
        variance = (self.wins * (1 - mean) ** 2 + self.draws * (0.5 - mean) ** 2 +
                    self.losses * mean ** 2) / n
        return mean, variance

    def llr(self, elo0, elo1):
        """Log-likelihood ratio of B being elo1 against elo0 stronger (normal approximation)."""
        if self.games < 2:
            return 0.0
        mean, variance = self.mean_and_variance()
        if variance == 0:
            return 0.0
        s0 = 1 / (1 + 10 ** (-elo0 / 400))
        s1 = 1 / (1 + 10 ** (-elo1 / 400))
        return self.games * (s1 - s0) * (2 * mean - s0 - s1) / (2 * variance)

    def summary(self):
        n = self.games
        mean, variance = self.mean_and_variance()
        margin = 1.96 * math.sqrt(variance / n)
        low, high = elo(mean - margin), elo(mean + margin)
        return (f"B against A: +{self.wins} ={self.draws} -{self.losses} of {n}: "
                f"{100 * mean:.1f} % +- {100 * margin:.1f} %, "
                f"Elo {elo(mean):+.1f} +- {(high - low) / 2:.1f} (95 %)")


def key_value(text):
    if "=" not in text:
        raise argparse.ArgumentTypeError(f"'{text}' is not KEY=VALUE")
    key, value = text.split("=", 1)
    return key.strip(), value.strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--binary", default=str(ROOT / "build/release/talvora"))
    parser.add_argument("--binary-b", help="the build playing B (default: --binary)")
    parser.add_argument("--config-a", default=str(ROOT / "data/Talvora.config"))
    parser.add_argument("--config-b", help="B's configuration (default: --config-a)")
    parser.add_argument("--set-a", type=key_value, action="append", default=[])
    parser.add_argument("--set-b", type=key_value, action="append", default=[])
    parser.add_argument("--games", type=int, default=200)
    limit = parser.add_mutually_exclusive_group()
    limit.add_argument("--nodes", type=int)
    limit.add_argument("--depth", type=int)
    limit.add_argument("--level", help='xboard "level" arguments, e.g. "40 0:06 0"')
    limit.add_argument("--st", type=int, help="seconds per move")
    parser.add_argument("--threads", default="1", help="search threads of each engine")
    parser.add_argument("--opening-plies", type=int, default=8)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--max-plies", type=int, default=400)
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("--sprt", type=float, nargs=2, metavar=("ELO0", "ELO1"))
    parser.add_argument("--record", help="file for the games' results and moves")
    args = parser.parse_args()
    binary = str(pathlib.Path(args.binary).resolve())
    binary_b = str(pathlib.Path(args.binary_b or args.binary).resolve())

    common = {THREADS_KEY: args.threads}
    if args.nodes:
        common[NODES_KEY] = str(args.nodes)
        limits = ["levelmode depth", "depth 64"]
    elif args.level:
        limits = [f"level {args.level}"]
    elif args.st:
        limits = [f"st {args.st}"]
    else:
        limits = ["levelmode depth", f"depth {args.depth or 6}"]
    text_a = configured(args.config_a, {**common, **dict(args.set_a)})
    text_b = configured(args.config_b or args.config_a, {**common, **dict(args.set_b)})
    lines = openings(args.opening_plies, (args.games + 1) // 2, args.seed)

    tally = Tally()
    lock = threading.Lock()
    stop = threading.Event()
    record = open(args.record, "a") if args.record else None
    bounds = (math.log(0.05 / 0.95), math.log(0.95 / 0.05))

    def game(g):
        if stop.is_set():
            return
        b_white = g % 2 == 0
        result, moves = play(binary, binary_b, text_a, text_b, limits, lines[g // 2], b_white,
                             args.max_plies)
        score = {"1-0": 1.0, "0-1": 0.0, "1/2-1/2": 0.5}[result]
        with lock:
            tally.add(score if b_white else 1.0 - score)
            line = f"game {g + 1}: B {'white' if b_white else 'black'} {result} in {len(moves)} plies"
            if args.sprt:
                llr = tally.llr(*args.sprt)
                line += f", LLR {llr:.2f} ({bounds[0]:.2f}, {bounds[1]:.2f})"
                if not bounds[0] < llr < bounds[1]:
                    stop.set()
            print(line, flush=True)
            if record:
                record.write(result + " " + " ".join(moves) + "\n")
                record.flush()

    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for future in [pool.submit(game, g) for g in range(args.games)]:
            future.result()
    if record:
        record.close()
    if tally.games == 0:
        return 1
    print(tally.summary())
    if args.sprt:
        llr = tally.llr(*args.sprt)
        verdict = ("H1 accepted: B gains" if llr >= bounds[1] else
                   "H0 accepted: B does not gain" if llr <= bounds[0] else "no decision")
        print(f"SPRT [{args.sprt[0]:g}, {args.sprt[1]:g}]: LLR {llr:.2f}, {verdict}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
