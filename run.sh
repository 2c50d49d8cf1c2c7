#!/usr/bin/env bash
# Installs what is missing, builds the release program and starts it.
#   ./run.sh             the graphical board
#   ./run.sh textmode    the text console
#   ./run.sh xboard      the engine for an XBoard host
#   ./run.sh uci         the engine for a UCI host
# The program reads and writes its files in its working directory: TALVORA_HOME (default ./run),
# which receives the shipped files of data/ when they are missing there (edited copies are kept).
set -euo pipefail
cd "$(dirname "$0")"
root="$PWD"
bash scripts/install-deps.sh >&2
cmake --preset release >/dev/null
cmake --build build/release --target talvora >/dev/null
home="${TALVORA_HOME:-$PWD/run}"
mkdir -p "$home"
for f in data/*; do
    [ -e "$home/$(basename "$f")" ] || cp "$f" "$home/"
done
cd "$home"
exec "$root/build/release/talvora" "$@"
