#!/usr/bin/env python3
"""Endurance run: the engine plays itself through its console for many games.

For every board representation and thread count asked for, one engine process is started in
XBoard mode in a fresh working directory (shipped configuration and book, a random evaluation term
so that the games differ) and plays games against itself with "new" and repeated "go" at a fixed
search depth. Every move is checked against Stockfish's list of legal moves ("go perft 1"), so the
check does not rely on the engine's own move generator. Reports per configuration and in total:
games played, results, illegal moves, crashes (the process died or stopped answering; it is then
restarted), and the resident memory of the engine process after start-up and at the end.

    scripts/endurance.py [--games N] [--depth D] [--structures BitBoard,ClassicBoard,ExtendedBoard]
                         [--threads 1,2] [--binary build/release/talvora] [--max-plies 400]
"""
import argparse
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RESULTS = ("1-0 {", "0-1 {", "1/2-1/2 {")


class Hang(Exception):
    pass


class Engine:
    def __init__(self, binary, workdir):
        self.proc = subprocess.Popen([binary, "xboard"], cwd=workdir, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     text=True, bufsize=1)
        self.pings = 0
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def exchange(self, command, timeout=300):
        """Sends a command and a ping; returns the lines written before the pong."""
        self.pings += 1
        try:
            self.send(command)
            self.send("ping %d" % self.pings)
        except BrokenPipeError:
            raise Hang("the engine ended (status %s) before %r" % (self.proc.wait(), command))
        lines = []
        deadline = time.time() + timeout
        while True:
            try:
                line = self.lines.get(timeout=max(0.01, deadline - time.time()))
            except queue.Empty:
                raise Hang("no answer to %r within %ds" % (command, timeout))
            if line is None:
                raise Hang("the engine ended (status %s) after %r" % (self.proc.wait(), command))
            if line == "pong %d" % self.pings:
                return lines
            lines.append(line)

    def rss_kb(self):
        with open("/proc/%d/status" % self.proc.pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0

    def stop(self):
        try:
            self.send("quit")
            self.proc.wait(timeout=30)
        except Exception:
            self.proc.kill()
            self.proc.wait()


class Referee:
    """Stockfish as the independent judge of legal moves."""

    def __init__(self):
        path = shutil.which("stockfish") or "/usr/games/stockfish"
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.send("uci")
        self.read_until("uciok")

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def read_until(self, prefix):
        lines = []
        while True:
            line = self.proc.stdout.readline()
            if line == "":
                raise RuntimeError("stockfish ended")
            line = line.strip()
            if line.startswith(prefix):
                return lines
            lines.append(line)

    def legal_moves(self, moves):
        self.send("position startpos moves " + " ".join(moves) if moves else "position startpos")
        self.send("go perft 1")
        return {line.split(":")[0] for line in self.read_until("Nodes searched") if ":" in line}

    def stop(self):
        self.send("quit")
        self.proc.wait()


def make_workdir(structure, threads):
    workdir = tempfile.mkdtemp(prefix="talvora-endurance.")
    with open(os.path.join(ROOT, "data", "Talvora.config")) as f:
        config = f.read()
    config += ("\nBoardStructure = %s\nLogicalProcessorsCount = %d\n"
               "TranspositionTableMemory(MB) = 16\nEvaluator.MaxRandomValue = 20\n"
               "<OptionalValue>Algorithm.OpenBook.Default = true\n" % (structure, threads))
    with open(os.path.join(workdir, "Talvora.config"), "w") as f:
        f.write(config)
    shutil.copy(os.path.join(ROOT, "data", "Talvora.book"), workdir)
    return workdir


def start_engine(binary, workdir, depth):
    engine = Engine(binary, workdir)
    engine.exchange("xboard")
    engine.exchange("protover 2")
    engine.exchange("levelmode depth")
    engine.exchange("sd %d" % depth)
    engine.exchange("levelmode depth")
    return engine


def play_configuration(args, referee, structure, threads):
    workdir = make_workdir(structure, threads)
    stats = {"games": 0, "plies": 0, "illegal": 0, "crashes": 0, "unfinished": 0,
             "results": {}, "problems": []}
    engine = start_engine(args.binary, workdir, args.depth)
    stats["rss_start"] = engine.rss_kb()
    started = time.time()
    for _ in range(args.games):
        moves = []
        result = None
        try:
            engine.exchange("new")
            while result is None and len(moves) < args.max_plies:
                legal = referee.legal_moves(moves)
                lines = engine.exchange("go")
                played = [line[5:] for line in lines if line.startswith("move ")]
                ends = [line for line in lines if line.startswith(RESULTS)]
                odd = [line for line in lines
                       if line.startswith("Exception") or line == "Unknown command"]
                if odd:
                    stats["problems"].append("%s/%d: %s" % (structure, threads, odd[0]))
                if "resign" in lines:
                    result = "resign"
                    break
                if len(played) != 1:
                    if not legal and not played:
                        result = "no move"
                        break
                    stats["illegal"] += 1
                    stats["problems"].append("%s/%d: %d moves after %s" %
                                             (structure, threads, len(played), " ".join(moves)))
                    result = "broken"
                    break
                move = played[0].lower()
                if move not in legal:
                    stats["illegal"] += 1
                    stats["problems"].append("%s/%d: illegal %s after %s" %
                                             (structure, threads, move, " ".join(moves)))
                    result = "illegal"
                    break
                moves.append(move)
                if ends:
                    result = ends[0]
            stats["games"] += 1
            stats["plies"] += len(moves)
            if result is None:
                stats["unfinished"] += 1
                result = "unfinished after %d plies" % args.max_plies
            key = result.split(" {")[0] if "{" in result else result
            stats["results"][key] = stats["results"].get(key, 0) + 1
        except Hang as hang:
            stats["crashes"] += 1
            stats["problems"].append("%s/%d: %s after %s" % (structure, threads, hang, " ".join(moves)))
            engine.proc.kill()
            engine.proc.wait()
            engine = start_engine(args.binary, workdir, args.depth)
    stats["rss_end"] = engine.rss_kb()
    stats["seconds"] = time.time() - started
    engine.stop()
    shutil.rmtree(workdir, ignore_errors=True)
    return stats


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--games", type=int, default=25, help="games per configuration")
    parser.add_argument("--depth", type=int, default=3)
    parser.add_argument("--max-plies", type=int, default=400)
    parser.add_argument("--structures", default="BitBoard,ClassicBoard,ExtendedBoard")
    parser.add_argument("--threads", default="1,2")
    parser.add_argument("--binary", default=os.path.join(ROOT, "build", "release", "talvora"))
    args = parser.parse_args()

    referee = Referee()
    total = {"games": 0, "plies": 0, "illegal": 0, "crashes": 0}
    print("%-14s %3s %6s %6s %8s %8s %10s %10s %7s  results" %
          ("structure", "thr", "games", "plies", "illegal", "crashes", "rss start", "rss end", "secs"))
    all_problems = []
    for structure in args.structures.split(","):
        for threads in (int(t) for t in args.threads.split(",")):
            s = play_configuration(args, referee, structure, threads)
            for key in total:
                total[key] += s[key]
            all_problems += s["problems"]
            print("%-14s %3d %6d %6d %8d %8d %7d kB %7d kB %7.0f  %s" %
                  (structure, threads, s["games"], s["plies"], s["illegal"], s["crashes"],
                   s["rss_start"], s["rss_end"], s["seconds"],
                   ", ".join("%s: %d" % kv for kv in sorted(s["results"].items()))), flush=True)
    referee.stop()
    print("total: %d games, %d plies, %d illegal moves, %d crashes" %
          (total["games"], total["plies"], total["illegal"], total["crashes"]))
    for problem in all_problems[:20]:
        print("problem: " + problem)
    return 0 if total["illegal"] == 0 and total["crashes"] == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
