#!/usr/bin/env bash
# Installs what is missing, builds (warnings are errors), and runs every test; then builds again with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs the unit and window tests there too;
# last, every reader's fuzz target runs for 30 seconds (all at once) and must find nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRICELLA_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DPRICELLA_SANITIZE=ON -DPRICELLA_WERROR=ON \
    -DPRICELLA_BENCHMARKS=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE interop

scripts/fuzz.sh 30
