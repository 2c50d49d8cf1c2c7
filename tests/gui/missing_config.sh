#!/usr/bin/env bash
# Without "Talvora.config" the graphical start shows "Can't read config file" in a real message box,
# logs it and ends with status -1 once the box is confirmed.
set -u
binary="$1"
source_dir="$2"
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "missing $tool"; exit 77; }
done
work=$(mktemp -d)
trap 'kill $prog $wm $xvfb 2>/dev/null; rm -rf "$work"' EXIT
# Let the server pick a free display and tell us its number.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
if command -v openbox >/dev/null; then openbox >/dev/null 2>&1 & wm=$!; else wm=; fi

(cd "$work" && exec "$binary") &
prog=$!
window=
for _ in $(seq 300); do
    for w in $(xdotool search --name "^Talvora" 2>/dev/null); do
        [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "Talvora v1.19  by Oskenwald" ] && window=$w
    done
    [ -n "$window" ] && break
    sleep 0.1
done
if [ -z "$window" ]; then echo "no message box appeared"; exit 1; fi
sleep 0.5
mkdir -p "$source_dir/build/screenshots"
command -v import >/dev/null && import -window root "$source_dir/build/screenshots/missing-config.png" 2>/dev/null
xdotool windowactivate --sync "$window" 2>/dev/null
xdotool key Return
for _ in $(seq 300); do kill -0 $prog 2>/dev/null || break; sleep 0.1; done
if kill -0 $prog 2>/dev/null; then echo "program still running after the box was confirmed"; exit 1; fi
wait $prog
status=$?
[ "$status" -eq 255 ] || { echo "exit status $status, expected 255"; exit 1; }
grep -qx "Can't read config file" "$work/Talvora.log" || { echo "not logged"; exit 1; }
echo "missing config: message box shown, logged, status 255"
