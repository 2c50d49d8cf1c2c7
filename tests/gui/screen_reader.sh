#!/usr/bin/env bash
# The window as a screen reader reads it: the program under a virtual X server with a window
# manager, in a D-Bus session of its own with the accessibility bus, read through AT-SPI by
# screen_reader.py (the squares, a typed move, the computer's answer announced, the keyboard
# cursor's focus, a new game by its shortcut).
#
# Usage: bash screen_reader.sh <talvora binary> <source directory>
# Exit 77 (skipped) when Xvfb, the X tools, D-Bus, at-spi2-core or python3-pyatspi is missing.

set -u
binary=$(realpath "$1")
source_dir=$(realpath "$2")

source "$source_dir/tests/support/x_session.sh"
start_reader_session
# The program starts in a session bus of its own, where the accessibility bus is started on
# demand; the reader asks the same bus. Its waits are bounded, and so is the whole.
timeout 240 dbus-run-session -- "$python" "$source_dir/tests/gui/screen_reader.py" "$binary" "$app_dir" \
    >"$work/reader.log" 2>&1
status=$?
cat "$work/reader.log"
[ "$status" -eq 0 ] || report_failure "the screen reader's view (status $status)"
echo "the screen reader read the board, the typed move, the answer and the new game"
exit 0
