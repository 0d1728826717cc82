#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh cmake ninja-build g++ ccache libgtest-dev libgmock-dev libbenchmark-dev
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAMREL_SANITIZE=ON >/dev/null
cmake --build build/asan
# The collector scans the native stack conservatively, so frames must stay on the real stack.
export ASAN_OPTIONS=detect_stack_use_after_return=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd build/asan
ctest --output-on-failure -j"$(nproc)"
