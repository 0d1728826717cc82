#!/usr/bin/env bash
# Installs what is missing, builds the browser in Release mode and runs it with the given arguments.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh cmake ninja-build g++ ccache libgtest-dev libgmock-dev libbenchmark-dev
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAMREL_TESTS=OFF >/dev/null
cmake --build build/release --target tamrel >/dev/null
exec build/release/tamrel "$@"
