#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
cmake --preset release
cmake --build build/release -j"$(nproc)"
ctest --test-dir build/release -j"$(nproc)" --output-on-failure
