#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the release build's tests
# (which replay the fuzz corpora and regression inputs), the same tests built with
# AddressSanitizer and UBSan, and the search and controller tests built with ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
jobs=$(nproc)

cmake --preset release
cmake --build build/release -j"$jobs"
ctest --test-dir build/release -j"$jobs" --output-on-failure

# AddressSanitizer and UBSan: every test but the real-host matches, the readers of exported games by
# other software and the window smoke tests, which only repeat under the sanitizers what the
# release run has shown, at many times the cost.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake --preset asan
cmake --build build/asan -j"$jobs"
ctest --test-dir build/asan -j"$jobs" --output-on-failure -E '^(game\.(xboard|uci)_match|game\.pgn_(chessjs|xboard)|smoke\.)'

# ThreadSanitizer: the search with its worker threads, the UCI engine with its search thread, the
# engine match, the window's engine worker, the game controllers, and the window's review and
# analysis on the worker.
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
cmake --preset tsan
cmake --build build/tsan -j"$jobs" --target talvora talvora_thread_tests talvora_gui_thread_tests
build/tsan/tests/talvora_thread_tests \
    --gtest_filter='Search*:TimeControl*:TranspositionTable*:TableEntry*:Analysis*:EngineGame*:EngineMatch*:EngineWorker*:Uci*'
QT_QPA_PLATFORM=offscreen build/tsan/tests/talvora_gui_thread_tests \
    --gtest_filter='*Controller*:ReviewAnalysis*'
