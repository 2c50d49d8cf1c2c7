#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Talvora need.
#   install-deps.sh           building, running and the test command
#   install-deps.sh --tools   also fuzzing (clang) and measuring (Stockfish as the reference,
#                             hyperfine, perf; GNU Chess with its book and Phalanx as opponents
#                             of the strength matches)
# Idempotent: installs only what is missing and says nothing when all is there. Run as root.
set -euo pipefail

PACKAGES=(
    # tool chain
    build-essential g++ cmake ninja-build pkg-config clang-format
    # graphical interface
    qt6-base-dev qt6-base-dev-tools libgl-dev fonts-dejavu-core
    # its sounds (Qt Multimedia); its translations (lupdate and lrelease with their CMake
    # functions; Qt's own translations of its buttons and choosers)
    qt6-multimedia-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
    # tests and benchmarks
    libgtest-dev googletest libbenchmark-dev python3
    # window smoke tests on a virtual X server
    xvfb openbox xdotool wmctrl x11-utils imagemagick
    # the window read as a screen reader reads it: a D-Bus session, the accessibility bus and
    # Python's bindings to it
    dbus-daemon at-spi2-core python3-pyatspi
    # the installed desktop entry is checked with desktop-file-validate; the Debian package is made
    # by CPack (dpkg-deb, dpkg-shlibdeps for its dependencies, file) and its AppStream metadata
    # checked with appstreamcli
    desktop-file-utils dpkg-dev file appstream
    # real chess programs to test against, and the adapter that hosts the UCI mode in xboard
    xboard fairymax polyglot
)
case "${1:-}" in
    "") ;;
    --tools)
        # clang with its sanitizer and fuzzer runtimes for the fuzz preset; the speed references
        # and timers of the README's measurements; the opponents of the strength matches
        PACKAGES+=(clang libclang-rt-14-dev stockfish hyperfine linux-perf gnuchess gnuchess-book phalanx)
        ;;
    *)
        echo "install-deps: unknown option '$1' (use --tools for the fuzzing and measuring tools)" >&2
        exit 2
        ;;
esac
# Node.js and npm: exported games are read back with chess.js, which the test installs from the
# npm registry. A Node.js that already brings its own npm needs neither package (and Debian's npm
# package conflicts with such a Node.js).
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
    PACKAGES+=(nodejs npm)
fi

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: these packages are missing and installing them needs root: ${missing[*]}" >&2
    exit 1
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
