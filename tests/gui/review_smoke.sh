#!/usr/bin/env bash
# The window under a virtual X server with a window manager, in a D-Bus session of its own with
# the accessibility bus: review_reader.py reviews a short game and checks that the window answers
# (the accessibility bus, the keys) while the engine reviews, that Escape cancels the review and
# that a review run to its end shows its summary.
#
# Usage: bash review_smoke.sh <talvora binary> <source directory>
# Exit 77 (skipped) when Xvfb, the X tools, D-Bus, at-spi2-core or python3-pyatspi is missing.

set -u
binary=$(realpath "$1")
source_dir=$(realpath "$2")

source "$source_dir/tests/support/x_session.sh"
start_reader_session
# Quick answers: the computer plays to a fixed depth. The review takes its second a position.
printf '\n%s\n%s\n' "<OptionalValue>Algorithm.Level.Mode.Default = Depth" \
    "<OptionalValue>Algorithm.Level.Depth.Default = 3" >>"$app_dir/Talvora.config"
timeout 280 dbus-run-session -- "$python" "$source_dir/tests/gui/review_reader.py" "$binary" \
    "$app_dir" >"$work/reader.log" 2>&1
status=$?
cat "$work/reader.log"
[ "$status" -eq 0 ] || report_failure "the window during a review (status $status)"
echo "the window answered during the review, Escape cancelled it, and a review showed its summary"
exit 0
