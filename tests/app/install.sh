#!/usr/bin/env bash
# The installed program: `cmake --install` into a temporary prefix, the tree it makes, and the
# installed program started from an unrelated directory, keeping its files in its user's own
# directory. Also that the program run from the build tree still works in the current directory.
#   install.sh <talvora binary in the build tree> <build directory> <source directory> <gui ON|OFF>
set -euo pipefail
binary=$(readlink -f "$1")
build=$(readlink -f "$2")
source_dir=$(readlink -f "$3")
gui=$4

tmp=$(mktemp -d "${TMPDIR:-/tmp}/talvora-install.XXXXXX")
# `cmake --install` writes its list of installed files into the build tree, where a user's own
# install keeps its list for uninstalling: put the user's list back afterwards.
manifest="$build/install_manifest.txt"
[ -e "$manifest" ] && cp -p "$manifest" "$tmp/manifest.saved"
cleanup() {
    if [ -e "$tmp/manifest.saved" ]; then cp -p "$tmp/manifest.saved" "$manifest"; else rm -f "$manifest"; fi
    rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
    echo "install: FAIL: $*" >&2
    exit 1
}
mode_of() { stat -c %a "$1"; }

# A space in the prefix, as in any user's folder names.
prefix="$tmp/the prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

# --- The installed tree -----------------------------------------------------------------------
[ -x "$prefix/bin/talvora" ] || fail "no bin/talvora"
shipped=0
for file in "$source_dir"/data/*; do
    cmp -s "$file" "$prefix/share/talvora/$(basename "$file")" || fail "share/talvora lacks $(basename "$file")"
    shipped=$((shipped + 1))
done
[ "$shipped" -ge 3 ] || fail "only $shipped shipped files in data/"
if [ "$gui" = ON ]; then
    entry="$prefix/share/applications/talvora.desktop"
    [ -f "$entry" ] || fail "no desktop entry"
    grep -qx 'Exec=talvora' "$entry" || fail "the desktop entry does not start talvora"
    grep -qx 'Icon=talvora' "$entry" || fail "the desktop entry names no icon talvora"
    if command -v desktop-file-validate >/dev/null 2>&1; then
        desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
    else
        echo "install: desktop-file-validate is not installed, the entry is not validated"
    fi
    for size in 48 64 128 256; do
        icon="$prefix/share/icons/hicolor/${size}x${size}/apps/talvora.png"
        [ -f "$icon" ] || fail "no icon of $size pixels"
        # PNG signature, then the header chunk's width and height (big-endian).
        [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$icon is no PNG"
        dims=$(od -An -j16 -N8 -tu1 "$icon" | awk '{print $3*256+$4 "x" $7*256+$8}')
        [ "$dims" = "${size}x${size}" ] || fail "$icon is $dims"
    done
fi

# --- The installed program --------------------------------------------------------------------
home="$tmp/home"
elsewhere="$tmp/elsewhere"
mkdir -p "$home" "$elsewhere"
program="$prefix/bin/talvora"

# Runs the program in text mode from the unrelated directory with the given environment words
# (NAME=value, or -u NAME) and the given console input; output in $tmp/out, errors in $tmp/err,
# exit status in $status.
run() {
    local input=$1
    shift
    status=0
    (cd "$elsewhere" && env -u TALVORA_HOME -u XDG_DATA_HOME HOME="$home" "$@" "$program" textmode \
        <<<"$input" >"$tmp/out" 2>"$tmp/err") || status=$?
}
expect_started() {
    [ "$status" = 0 ] || fail "$1: exit status $status: $(cat "$tmp/err") $(tail -3 "$tmp/out")"
    grep -qx 'Loading config file:' "$tmp/out" || fail "$1: no start-up lines"
    ! grep -q "Can't read config file" "$tmp/out" || fail "$1: the configuration was not found"
}
expect_untouched() {
    [ -z "$(ls -A "$elsewhere")" ] || fail "$1: files in the directory it was started from: $(ls -A "$elsewhere")"
}

# The data folder of the desktop: made for the user alone, filled with the shipped files; the log
# and a saved game land there.
user="$tmp/data/talvora"
run $'force\ne2e4\nsavegame x\nquit' XDG_DATA_HOME="$tmp/data"
expect_started "first start"
expect_untouched "first start"
[ "$(mode_of "$user")" = 700 ] || fail "the user's directory has mode $(mode_of "$user")"
for file in "$source_dir"/data/*; do
    cmp -s "$file" "$user/$(basename "$file")" || fail "$(basename "$file") was not copied to the user's directory"
done
grep -q e2e4 "$user/Talvora.log" || fail "the log in the user's directory lacks the move"
grep -q e2e4 "$user/x.pgn" || fail "savegame x did not land in the user's directory"
[ -f "$user/LastGame.pgn" ] || fail "quit did not save LastGame.pgn in the user's directory"
[ -z "$(find "$user" -name '.*')" ] || fail "left-over files: $(find "$user" -name '.*')"

# An edited copy is kept and read: a broken line in it stops the program; a removed shipped file
# comes back.
printf 'this line has no equals sign\n' >>"$user/Talvora.config"
edited=$(cat "$user/Talvora.config")
rm "$user/Talvora.bench"
run 'quit' XDG_DATA_HOME="$tmp/data"
[ "$status" = 255 ] || fail "a broken edited configuration gave status $status"
grep -q "Can't read config file" "$tmp/out" || fail "the edited configuration was not the one read"
[ "$(cat "$user/Talvora.config")" = "$edited" ] || fail "the edited configuration was overwritten"
cmp -s "$source_dir/data/Talvora.bench" "$user/Talvora.bench" || fail "a removed shipped file did not come back"
cp "$source_dir/data/Talvora.config" "$user/Talvora.config"
printf '// mine\n' >>"$user/Talvora.config"
run 'quit' XDG_DATA_HOME="$tmp/data"
expect_started "edited configuration"
[ "$(tail -1 "$user/Talvora.config")" = '// mine' ] || fail "the edited configuration was overwritten"

# Without a data folder of the desktop: ~/.local/share/talvora, every folder made on the way for
# the user alone. A relative data folder counts as none.
run 'quit' XDG_DATA_HOME=relative/data
expect_started "default directory"
expect_untouched "relative data folder"
for dir in .local .local/share .local/share/talvora; do
    [ "$(mode_of "$home/$dir")" = 700 ] || fail "~/$dir has mode $(mode_of "$home/$dir")"
done
[ -f "$home/.local/share/talvora/Talvora.log" ] || fail "no log in ~/.local/share/talvora"

# TALVORA_HOME overrides both, relative names from the directory the program was started in.
run $'force\nd2d4\nsavegame y\nquit' XDG_DATA_HOME="$tmp/data" TALVORA_HOME="$tmp/own"
expect_started "TALVORA_HOME"
grep -q d2d4 "$tmp/own/y.pgn" || fail "savegame y did not land in TALVORA_HOME"
[ ! -e "$user/y.pgn" ] || fail "TALVORA_HOME did not override the data folder"
run 'quit' TALVORA_HOME=mine
expect_started "relative TALVORA_HOME"
[ -f "$elsewhere/mine/Talvora.config" ] || fail "a relative TALVORA_HOME is not taken from the start directory"
rm -rf "$elsewhere/mine"

# A directory it cannot use is a reported failure, and nothing is written elsewhere.
: >"$tmp/a file"
run 'quit' TALVORA_HOME="$tmp/a file"
[ "$status" = 255 ] || fail "an unusable TALVORA_HOME gave status $status"
grep -q "^Talvora: can't " "$tmp/err" || fail "an unusable TALVORA_HOME is not reported: $(cat "$tmp/err")"
expect_untouched "unusable TALVORA_HOME"

# Moved whole, or started through a link on the search path, it still finds its files.
mv "$prefix" "$tmp/moved"
mkdir "$tmp/path"
ln -s "$tmp/moved/bin/talvora" "$tmp/path/talvora"
program=talvora
run 'quit' PATH="$tmp/path:$PATH" TALVORA_HOME="$tmp/moved-home"
expect_started "moved prefix through a link"
[ -f "$tmp/moved-home/Talvora.log" ] || fail "the moved program did not work in TALVORA_HOME"

# --- The program in the build tree -------------------------------------------------------------
# It works in the current directory, whatever TALVORA_HOME says (run.sh moves there itself).
cp "$source_dir/data/Talvora.config" "$elsewhere/"
program=$binary
run 'quit' XDG_DATA_HOME="$tmp/build-data" TALVORA_HOME="$tmp/build-home"
expect_started "build tree"
[ -f "$elsewhere/Talvora.log" ] || fail "the build-tree program did not log in the current directory"
[ ! -e "$tmp/build-home" ] && [ ! -e "$tmp/build-data" ] || fail "the build-tree program made a user directory"
rm "$elsewhere/Talvora.config"
run 'quit'
[ "$status" = 255 ] || fail "the build-tree program without a configuration here gave status $status"

echo "install: passed"
