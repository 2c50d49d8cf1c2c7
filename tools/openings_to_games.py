#!/usr/bin/env python3
"""Turns the opening table (tools/openings/*.tsv: eco, name, pgn) into a game file that the
program's "createopenbook" command reads: every table line becomes one game of its own, with its
code and name as tag lines and its numbered move text on one line.

    tools/openings_to_games.py [table directory] [game file]

Defaults: tools/openings and tools/Openings.pgn, relative to the repository.
"""
import csv
import pathlib
import sys

RESULTS = {"1-0", "0-1", "1/2-1/2", "*"}


def move_text(pgn: str) -> str:
    # The book reader expects "number, White move, Black move" triples separated by single
    # spaces; the table already writes them that way, so only stray spacing and a result are cut.
    tokens = [t for t in pgn.split() if t not in RESULTS]
    return " ".join(tokens)


def main() -> int:
    root = pathlib.Path(__file__).resolve().parent.parent
    table_dir = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else root / "tools" / "openings"
    out_path = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else root / "tools" / "Openings.pgn"
    games = 0
    with out_path.open("w", encoding="utf-8", newline="\n") as out:
        for table in sorted(table_dir.glob("*.tsv")):
            with table.open(encoding="utf-8", newline="") as f:
                for row in csv.DictReader(f, delimiter="\t"):
                    text = move_text(row["pgn"])
                    if not text:
                        continue
                    name = row["name"].replace('"', "'")
                    out.write(f'[ECO "{row["eco"]}"]\n[Opening "{name}"]\n\n{text}\n\n')
                    games += 1
    print(f"{games} games written to {out_path}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
