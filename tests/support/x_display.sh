# A private virtual X server for one test script. Source it, then:
#   start_private_xvfb NAME SIZE DIR   starts Xvfb (screen SIZE, e.g. 1024x768) on a display of
#                                      the test NAME's own, with its log in DIR/xvfb.log; sets
#                                      xvfb_pid and private_display (":N") once the server
#                                      answers a client; fails (status 1) when it cannot
#
# Tests run side by side. Servers that pick the lowest free display hand a number over from a
# test that is stopping to one that is starting, and a server that is still shutting down can
# then take the new test's first client (seen as a window manager or host that "failed to open
# the display"). Each test therefore starts at a number derived from its name, far from the
# other tests', and steps to the next numbers only when that one is busy.

start_private_xvfb() {
    local name=$1 size=$2 dir=$3
    local base=$((100 + $(printf '%s' "$name" | cksum | cut -d' ' -f1) % 400 * 8))
    local n attempt
    for attempt in 0 1 2 3 4 5 6 7; do
        n=$((base + attempt))
        : >"$dir/display"
        Xvfb ":$n" -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$dir/display" \
            2>>"$dir/xvfb.log" &
        xvfb_pid=$!
        # The server writes its number once it accepts clients, or ends when the number is taken.
        for _ in $(seq 1 100); do
            [ -s "$dir/display" ] && break
            kill -0 "$xvfb_pid" 2>/dev/null || break
            sleep 0.1
        done
        if [ -s "$dir/display" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
            private_display=":$(head -n1 "$dir/display")"
            if ! command -v xdpyinfo >/dev/null 2>&1; then return 0; fi
            for _ in $(seq 1 100); do
                DISPLAY="$private_display" xdpyinfo >/dev/null 2>&1 && return 0
                sleep 0.1
            done
        fi
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
        xvfb_pid=""
    done
    echo "no virtual X server could start on the displays from :$base"
    return 1
}
