#!/usr/bin/env bash
# Without "Talvora.config" the graphical start shows "Can't read config file" in a real message box,
# logs it and ends with status -1 once the box is confirmed.
set -u
binary=$(realpath "$1")
source_dir=$(realpath "$2")
source "$source_dir/tests/support/x_session.sh"
require_tools Xvfb openbox xdotool wmctrl
start_x_session 1024x768

app_dir="$work/run"
mkdir -p "$app_dir"
(cd "$app_dir" && exec "$binary" >"$app_dir/stdout.log" 2>"$app_dir/stderr.log") &
app_pid=$!
window=
for _ in $(seq 300); do
    for w in $(xdotool search --name "^Talvora" 2>/dev/null); do
        [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "Talvora v1.19  by Oskenwald" ] && window=$w
    done
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || report_failure "no message box appeared"
sleep 0.5
shots="${TALVORA_SCREENSHOTS:-$work/screenshots}"
mkdir -p "$shots"
command -v import >/dev/null && import -window root "$shots/missing-config.png" 2>/dev/null
xdotool windowactivate --sync "$window" 2>/dev/null
xdotool key Return
wait_for_app 300 || report_failure "program still running after the box was confirmed"
[ "$app_status" -eq 255 ] || report_failure "exit status $app_status, expected 255"
grep -qx "Can't read config file" "$app_dir/Talvora.log" || report_failure "not logged"
echo "missing config: message box shown, logged, status 255"
