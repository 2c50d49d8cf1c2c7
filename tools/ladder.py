#!/usr/bin/env python3
"""Matches of the Level menu's entries against a calibrated ladder, for their Elo figures.

A player is one of:
  level:N     the depth level N of the Level menu (1 "It's my first game" .. 7 "Adept")
  level:tN    the timed level N (t1 "Master, 1s on Computer Clock" .. t7 "60m")
  level:default  the shipped configuration as it is
  stockfish:ELO  Debian's stockfish with UCI_LimitStrength and UCI_Elo=ELO, one thread, a fixed
              time per move (--sf-movetime, 100 ms) or nodes per move (--sf-nodes). Held to a
              rating it chooses its move once its search reaches a depth that grows with the
              rating (8 plies at 2300), so either limit plays the same as long as it gets there
  greedy      a one-ply material-greedy player: of the legal moves it takes one that wins the most
              material at once (pawn 1, knight and bishop 3, rook 5, queen 9, a promotion what it
              adds), at random among equals; it knows nothing else, not even mate

A level runs `talvora xboard` in a directory of its own with the shipped configuration and the
keys of its section of tools/levels.config, which give the engine what the menu entry gives it:
depth, quiescence, mistakes, evaluation randomness, book, pruning and, for the timed levels, one
clock for the whole game that the engine keeps itself. The matches play on one search thread
(the menu uses every thread the configuration gives). Each level keeps its own opening-book
setting after the opening.

The tool referees: it keeps the position, checks every move for legality (an illegal move loses),
and ends a game at mate, stalemate, threefold repetition, the fifty-move rule, insufficient
material or after --max-plies plies (a draw). Each pair of games starts from the same short book
line (data/Talvora.book, --opening-plies plies) with the colours swapped.

    tools/ladder.py A B [--games 20] [--binary build/release/talvora] [--opening-plies 6]
                    [--seed 1] [--sf-movetime 100] [--record games.txt]

Prints each game, then B's result against A: wins, draws, losses, the score and the Elo
difference with its 95 % margin (as tools/selfplay.py does).
    tools/ladder.py --settings LEVEL   prints the configuration keys a level is played with
    tools/ladder.py --fit LOG...       one Elo figure per player from the printed matches

--fit reads the output of several matches and finds the ratings that explain all their games
best (maximum likelihood, a draw half a win), with each stockfish player held at its UCI_Elo.
Every pairing counts one draw more than it played, so that a clean sweep still gives a finite
difference (it pulls a lopsided pairing a little together). The 95 % ranges come from refitting
matches whose games are drawn again at random from the played ones (1000 times).
"""
import argparse
import math
import os
import pathlib
import random
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import selfplay  # noqa: E402  (the configuration, opening and tally machinery)

ROOT = selfplay.ROOT
LEVELS = ROOT / "tools" / "levels.config"
STOCKFISH = "/usr/games/stockfish"

# ---- Rules ------------------------------------------------------------------------------------

VALUE = {"p": 1, "n": 3, "b": 3, "r": 5, "q": 9, "k": 0}
KNIGHT = [(1, 2), (2, 1), (2, -1), (1, -2), (-1, -2), (-2, -1), (-2, 1), (-1, 2)]
KING = [(1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1), (1, -1)]
ROOK = [(1, 0), (-1, 0), (0, 1), (0, -1)]
BISHOP = [(1, 1), (1, -1), (-1, 1), (-1, -1)]


def square(text):
    return (ord(text[0]) - 97) + 8 * (ord(text[1]) - 49)


def name(sq):
    return "abcdefgh"[sq % 8] + "12345678"[sq // 8]


def step(sq, df, dr):
    f, r = sq % 8 + df, sq // 8 + dr
    return f + 8 * r if 0 <= f < 8 and 0 <= r < 8 else None


class Position:
    """A chess position with the rules a referee needs; squares 0 (a1) .. 63 (h8)."""

    START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"

    def __init__(self, fen=START):
        fields = fen.split()
        rows = [re.sub(r"\d", lambda d: "." * int(d.group()), r) for r in fields[0].split("/")]
        self.board = list("".join(reversed(rows)))
        self.white = fields[1] == "w"
        self.castling = set(fields[2]) - {"-"}
        self.ep = square(fields[3]) if fields[3] != "-" else None  # passed over, for one move
        self.halfmoves = int(fields[4]) if len(fields) > 4 else 0
        self.seen = {}
        self.remember()

    def own(self, piece, white):
        return piece != "." and piece.isupper() == white

    def attacked(self, sq, by_white):
        b = self.board
        pawn, knight, king = ("P", "N", "K") if by_white else ("p", "n", "k")
        rook_like = "RQ" if by_white else "rq"
        bishop_like = "BQ" if by_white else "bq"
        for df in (-1, 1):
            s = step(sq, df, -1 if by_white else 1)
            if s is not None and b[s] == pawn:
                return True
        for df, dr in KNIGHT:
            s = step(sq, df, dr)
            if s is not None and b[s] == knight:
                return True
        for df, dr in KING:
            s = step(sq, df, dr)
            if s is not None and b[s] == king:
                return True
        for dirs, pieces in ((ROOK, rook_like), (BISHOP, bishop_like)):
            for df, dr in dirs:
                s = step(sq, df, dr)
                while s is not None:
                    if b[s] != ".":
                        if b[s] in pieces:
                            return True
                        break
                    s = step(s, df, dr)
        return False

    def in_check(self, white=None):
        white = self.white if white is None else white
        return self.attacked(self.board.index("K" if white else "k"), not white)

    def pseudo_moves(self):
        b, w = self.board, self.white
        moves = []
        for sq, piece in enumerate(b):
            if not self.own(piece, w):
                continue
            kind = piece.lower()
            if kind == "p":
                up = 1 if w else -1
                last = 7 if w else 0
                targets = []
                s = step(sq, 0, up)
                if s is not None and b[s] == ".":
                    targets.append(s)
                    s2 = step(s, 0, up)
                    if sq // 8 == (1 if w else 6) and b[s2] == ".":
                        targets.append(s2)
                for df in (-1, 1):
                    s = step(sq, df, up)
                    if s is not None and ((b[s] != "." and not self.own(b[s], w)) or s == self.ep):
                        targets.append(s)
                for s in targets:
                    if s // 8 == last:
                        moves += [name(sq) + name(s) + p for p in "qrbn"]
                    else:
                        moves.append(name(sq) + name(s))
            elif kind in "nk":
                for df, dr in KNIGHT if kind == "n" else KING:
                    s = step(sq, df, dr)
                    if s is not None and not self.own(b[s], w):
                        moves.append(name(sq) + name(s))
            else:
                dirs = ROOK if kind == "r" else BISHOP if kind == "b" else ROOK + BISHOP
                for df, dr in dirs:
                    s = step(sq, df, dr)
                    while s is not None and not self.own(b[s], w):
                        moves.append(name(sq) + name(s))
                        if b[s] != ".":
                            break
                        s = step(s, df, dr)
        # Castling: the squares between empty, the king not in check nor passing an attack.
        rank = 0 if w else 56
        king = "K" if w else "k"
        if b[rank + 4] == king and not self.attacked(rank + 4, not w):
            rook = "R" if w else "r"
            if ("K" if w else "k") in self.castling and b[rank + 7] == rook and \
                    b[rank + 5] == b[rank + 6] == "." and not self.attacked(rank + 5, not w):
                moves.append(name(rank + 4) + name(rank + 6))
            if ("Q" if w else "q") in self.castling and b[rank] == rook and \
                    b[rank + 1] == b[rank + 2] == b[rank + 3] == "." and \
                    not self.attacked(rank + 3, not w):
                moves.append(name(rank + 4) + name(rank + 2))
        return moves

    def make(self, move):
        """Plays a move given in coordinates (legality not checked); returns an undo record."""
        b = self.board
        undo = (b[:], self.white, set(self.castling), self.ep, self.halfmoves)
        fr, to = square(move[0:2]), square(move[2:4])
        piece, target = b[fr], b[to]
        kind = piece.lower()
        b[to], b[fr] = piece, "."
        if kind == "p" and to == self.ep:
            b[to + (-8 if self.white else 8)] = "."
        if len(move) > 4:
            b[to] = move[4].upper() if self.white else move[4].lower()
        if kind == "k" and abs(to - fr) == 2:
            rook_from, rook_to = (fr + 3, fr + 1) if to > fr else (fr - 4, fr - 1)
            b[rook_to], b[rook_from] = b[rook_from], "."
        self.ep = (fr + to) // 2 if kind == "p" and abs(to - fr) == 16 else None
        for sq, right in ((0, "Q"), (7, "K"), (4, "KQ"), (56, "q"), (63, "k"), (60, "kq")):
            if fr == sq or to == sq:
                self.castling -= set(right)
        self.halfmoves = 0 if kind == "p" or target != "." else self.halfmoves + 1
        self.white = not self.white
        return undo

    def unmake(self, undo):
        self.board, self.white, self.castling, self.ep, self.halfmoves = undo

    def legal_moves(self):
        moves = []
        for move in self.pseudo_moves():
            undo = self.make(move)
            if not self.in_check(not self.white):
                moves.append(move)
            self.unmake(undo)
        return moves

    def key(self):
        # The en-passant square counts only when a pawn could take there.
        ep = None
        if self.ep is not None:
            pawn = "P" if self.white else "p"
            for df in (-1, 1):
                s = step(self.ep, df, -1 if self.white else 1)
                if s is not None and self.board[s] == pawn:
                    ep = self.ep
        return ("".join(self.board), self.white, "".join(sorted(self.castling)), ep)

    def remember(self):
        k = self.key()
        self.seen[k] = self.seen.get(k, 0) + 1
        return self.seen[k]

    def play(self, move):
        """Plays a legal move (any case) and returns it in lower case; ValueError if illegal."""
        move = move.strip().lower()
        if move not in self.legal_moves():
            raise ValueError(move)
        self.make(move)
        self.repetitions = self.remember()
        return move

    def insufficient(self):
        pieces = [(p, i) for i, p in enumerate(self.board) if p not in ".Kk"]
        if not pieces:
            return True
        if len(pieces) == 1 and pieces[0][0] in "NBnb":
            return True
        colours = {(i % 8 + i // 8) % 2 for p, i in pieces}
        return all(p in "Bb" for p, i in pieces) and len(colours) == 1

    def outcome(self):
        """(result, reason) when the game is over, else None."""
        if not self.legal_moves():
            if self.in_check():
                return ("0-1", "mate") if self.white else ("1-0", "mate")
            return "1/2-1/2", "stalemate"
        if getattr(self, "repetitions", 1) >= 3:
            return "1/2-1/2", "repetition"
        if self.halfmoves >= 100:
            return "1/2-1/2", "fifty moves"
        if self.insufficient():
            return "1/2-1/2", "material"
        return None


# ---- Players ----------------------------------------------------------------------------------

def level_sections():
    """The sections of levels.config: name -> (label, {key: value})."""
    sections, current = {}, None
    for line in LEVELS.read_text().splitlines():
        line = line.strip()
        if not line or line.startswith("/"):
            continue
        if line.startswith("["):
            head, _, label = line[1:].partition("]")
            current = sections.setdefault(head, (label.strip(), {}))
        elif current is not None and "=" in line:
            key, value = line.split("=", 1)
            current[1][key.strip()] = value.strip()
    return sections


def level_keys(level):
    """The label and configuration keys of a level: its section and its group's."""
    sections = level_sections()
    if level not in sections:
        raise SystemExit(f"ladder: no level '{level}' in {LEVELS}")
    label, keys = sections[level]
    keys = dict(keys)
    group = "t1-t7" if level.startswith("t") else "1-7" if level.isdigit() else None
    if group:
        keys.update(sections[group][1])
    return label, keys


def cpu_seconds(pid):
    """User and system time of a running process, from /proc (0 where there is none)."""
    try:
        fields = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, IndexError, ValueError):
        return 0.0


class Talvora:
    # Wall and processor seconds of every level's thinking in this run: on a loaded machine a
    # clock level gets only part of a core, and plays as a shorter clock would.
    thinking = [0.0, 0.0]

    def __init__(self, binary, level, home):
        self.sent = 0
        self.label, keys = level_keys(level)
        text = selfplay.configured(ROOT / "data" / "Talvora.config",
                                   {**keys, selfplay.THREADS_KEY: "1"})
        self.engine = selfplay.Engine(binary, text, [], home, own_book=True)
        self.engine.send("post")

    def new_game(self, moves):
        for move in moves:
            self.engine.send(move)
        self.sent = len(moves)

    def move(self, moves):
        for move in moves[self.sent:]:
            self.engine.send(move)
        self.sent = len(moves) + 1
        start, cpu = time.monotonic(), cpu_seconds(self.engine.proc.pid)
        try:
            return self.answer()
        finally:
            Talvora.thinking[0] += time.monotonic() - start
            Talvora.thinking[1] += cpu_seconds(self.engine.proc.pid) - cpu

    def answer(self):
        self.engine.send("go")
        depth = None
        while True:
            line = self.engine.proc.stdout.readline()
            if not line:
                self.ended = True
                return None, depth
            line = line.strip()
            words = line.split()
            # The thinking lines: depth, score, time, nodes, line.
            if len(words) > 4 and words[0].isdigit():
                depth = int(words[0])
            if line.startswith("move "):
                self.engine.send("force")
                return line[5:], depth
            if line == "resign":
                self.engine.send("force")
                return None, depth

    def close(self):
        self.engine.close()


class Stockfish(selfplay.EngineProcess):
    def __init__(self, elo, movetime, nodes):
        # A node limit makes its moves independent of the machine's load.
        self.limit = f"nodes {nodes}" if nodes else f"movetime {movetime}"
        self.proc = subprocess.Popen([STOCKFISH], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.send("uci")
        self.wait("uciok")
        for option in ("Threads value 1", "Hash value 16", "UCI_LimitStrength value true",
                       f"UCI_Elo value {elo}"):
            self.send("setoption name " + option)
        self.send("ucinewgame")
        self.send("isready")
        self.wait("readyok")

    def wait(self, word):
        while True:
            line = self.proc.stdout.readline()
            if not line or line.startswith(word):
                return line.strip()

    def new_game(self, moves):
        pass

    def move(self, moves):
        self.send("position startpos moves " + " ".join(moves) if moves else "position startpos")
        self.send(f"go {self.limit}")
        words = self.wait("bestmove").split()
        return (words[1] if len(words) > 1 and words[1] != "(none)" else None), None


class Greedy:
    def __init__(self, seed):
        self.random = random.Random(seed)
        self.position = None

    def new_game(self, moves):
        pass

    def move(self, moves):
        p = Position()
        for m in moves:
            p.make(m)
        best, gain = [], -1
        for m in p.legal_moves():
            target = p.board[square(m[2:4])]
            won = VALUE[target.lower()] if target != "." else 0
            if p.board[square(m[0:2])].lower() == "p" and square(m[2:4]) == p.ep:
                won = 1
            if len(m) > 4:
                won += VALUE[m[4]] - 1
            if won > gain:
                best, gain = [m], won
            elif won == gain:
                best.append(m)
        return self.random.choice(best), 1

    def close(self):
        pass


def player(who, binary, home, seed, movetime, nodes):
    kind, _, value = who.partition(":")
    if kind == "level":
        return Talvora(binary, value, home)
    if kind == "stockfish":
        return Stockfish(int(value), movetime, nodes)
    if kind == "greedy":
        return Greedy(seed)
    raise SystemExit(f"ladder: unknown player '{who}'")


# ---- Games ------------------------------------------------------------------------------------

def play(who_a, who_b, args, opening, b_white, seed):
    """One game; returns (result, reason, moves, average depths of A and B)."""
    with tempfile.TemporaryDirectory() as dir_a, tempfile.TemporaryDirectory() as dir_b:
        a = player(who_a, args.binary, pathlib.Path(dir_a), seed, args.sf_movetime, args.sf_nodes)
        b = player(who_b, args.binary, pathlib.Path(dir_b), seed + 1, args.sf_movetime, args.sf_nodes)
        white, black = (b, a) if b_white else (a, b)
        position = Position()
        moves = []
        depths = {id(a): [], id(b): []}
        try:
            for move in opening:
                moves.append(position.play(move))
            white.new_game(moves)
            black.new_game(moves)
            while True:
                over = position.outcome()
                if over:
                    return (*over, moves, depths[id(a)], depths[id(b)])
                if len(moves) >= args.max_plies:
                    return "1/2-1/2", "length", moves, depths[id(a)], depths[id(b)]
                mover = white if position.white else black
                loss = ("0-1", "1-0")[0 if position.white else 1]
                move, depth = mover.move(moves)
                if move is None:
                    reason = "engine ended" if getattr(mover, "ended", False) else "resigned"
                    return loss, reason, moves, depths[id(a)], depths[id(b)]
                try:
                    moves.append(position.play(move))
                except ValueError:
                    return loss, f"illegal move {move}", moves, depths[id(a)], depths[id(b)]
                if depth is not None:
                    depths[id(mover)].append(depth)
        finally:
            a.close()
            b.close()


def mean(values):
    return sum(values) / len(values) if values else float("nan")


def read_matches(paths):
    """{(A, B): [wins, draws, losses] of B} from printed matches."""
    matches = {}
    for path in paths:
        pair = None
        for line in pathlib.Path(path).read_text().splitlines():
            if line.startswith("A = "):
                a, b = (part.split("= ")[1] for part in line.split(", "))
                pair = matches.setdefault((a, b), [0, 0, 0])
            elif line.startswith("game ") and pair is not None:
                words = line.split()
                b_white, result = words[3] == "white", words[4]
                if result == "1/2-1/2":
                    pair[1] += 1
                else:
                    pair[0 if (result == "1-0") == b_white else 2] += 1
    return matches


def fit(matches):
    """Ratings of the players from {(A, B): [w, d, l]}; stockfish players keep their Elo."""
    players = sorted({p for pair in matches for p in pair})
    rating = {p: float(p.split(":")[1]) if p.startswith("stockfish:") else 1500.0
              for p in players}
    scale = math.log(10) / 400
    for _ in range(2000):
        moved = 0.0
        for p in players:
            if p.startswith("stockfish:"):
                continue
            # One Newton step on p's rating, the others held.
            gradient = curvature = 0.0
            for (a, b), (w, d, l) in matches.items():
                if p not in (a, b):
                    continue
                other = b if p == a else a
                score = (w + (d + 1) / 2) if p == b else (l + (d + 1) / 2)
                games = w + d + l + 1
                expected = 1 / (1 + 10 ** ((rating[other] - rating[p]) / 400))
                gradient += score - games * expected
                curvature += games * expected * (1 - expected)
            if curvature > 0:
                change = max(-200.0, min(200.0, gradient / (curvature * scale)))
                rating[p] += change
                moved = max(moved, abs(change))
        if moved < 0.01:
            break
    return rating


def fit_report(paths, rounds=1000):
    matches = read_matches(paths)
    best = fit(matches)
    draws = random.Random(1)
    samples = {p: [] for p in best}
    for _ in range(rounds):
        again = {}
        for pair, (w, d, l) in matches.items():
            n = w + d + l
            outcomes = draws.choices((0, 1, 2), weights=(w, d, l), k=n)
            again[pair] = [outcomes.count(0), outcomes.count(1), outcomes.count(2)]
        for p, r in fit(again).items():
            samples[p].append(r)
    for (a, b), (w, d, l) in sorted(matches.items()):
        print(f"{b} against {a}: +{w} ={d} -{l}")
    for p in sorted(best, key=best.get):
        s = sorted(samples[p])
        low, high = s[int(0.025 * rounds)], s[int(0.975 * rounds) - 1]
        print(f"{p:16} {best[p]:7.0f}   95 %: {low:.0f} .. {high:.0f} "
              f"(+-{(high - low) / 2:.0f})")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("a", nargs="?")
    parser.add_argument("b", nargs="?")
    parser.add_argument("--settings", metavar="LEVEL")
    parser.add_argument("--fit", nargs="+", metavar="LOG")
    parser.add_argument("--binary", default=str(ROOT / "build/release/talvora"))
    parser.add_argument("--games", type=int, default=20)
    parser.add_argument("--opening-plies", type=int, default=6)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--max-plies", type=int, default=400)
    parser.add_argument("--sf-movetime", type=int, default=100, help="stockfish's ms per move")
    parser.add_argument("--sf-nodes", type=int, help="stockfish's nodes per move instead")
    parser.add_argument("--record", help="file for the games' results and moves")
    args = parser.parse_args()
    if args.settings:
        label, keys = level_keys(args.settings)
        print(f"// {label}")
        for key, value in keys.items():
            print(f"{key} = {value}")
        return 0
    if args.fit:
        fit_report(args.fit)
        return 0
    if not args.a or not args.b:
        parser.error("two players are needed")
    args.binary = str(pathlib.Path(args.binary).resolve())
    lines = selfplay.openings(args.opening_plies, (args.games + 1) // 2, args.seed)
    tally = selfplay.Tally()
    depth_a, depth_b = [], []
    record = open(args.record, "a") if args.record else None
    print(f"A = {args.a}, B = {args.b}", flush=True)
    for g in range(args.games):
        b_white = g % 2 == 0
        result, reason, moves, da, db = play(args.a, args.b, args, lines[g // 2], b_white,
                                             args.seed * 1000 + g)
        depth_a += da
        depth_b += db
        score = {"1-0": 1.0, "0-1": 0.0, "1/2-1/2": 0.5}[result]
        tally.add(score if b_white else 1.0 - score)
        print(f"game {g + 1}: B {'white' if b_white else 'black'} {result} ({reason}) "
              f"in {len(moves)} plies", flush=True)
        if record:
            record.write(f"{result} {{{reason}}} " + " ".join(moves) + "\n")
            record.flush()
    if record:
        record.close()
    print(f"average depth: A {mean(depth_a):.1f}, B {mean(depth_b):.1f}")
    wall, cpu = Talvora.thinking
    if wall > 0:
        print(f"Talvora thinking: {wall:.0f} s, of it {100 * cpu / wall:.0f} % on a processor")
    print(tally.summary())
    return 0


if __name__ == "__main__":
    sys.exit(main())
