#!/usr/bin/env bash
# The sounds carried in the program are exactly what tools/soundgen/make_sounds.py makes.
#   sounds_generated.sh <source directory>
set -euo pipefail
source_dir=$(readlink -f "$1")
out=$(mktemp -d "${TMPDIR:-/tmp}/talvora-sounds.XXXXXX")
trap 'rm -rf "$out"' EXIT
python3 "$source_dir/tools/soundgen/make_sounds.py" "$out"
made=$(cd "$out" && ls)
shipped=$(cd "$source_dir/src/gui/sounds" && ls ./*.wav | sed 's:^\./::')
[ "$made" = "$shipped" ] || { echo "sounds: made [$made], shipped [$shipped]" >&2; exit 1; }
for name in $made; do
    cmp "$out/$name" "$source_dir/src/gui/sounds/$name" || { echo "sounds: $name differs from what the generator makes" >&2; exit 1; }
done
echo "sounds: $(wc -w <<<"$made") sounds as made"
