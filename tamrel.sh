#!/usr/bin/env bash
# Installs what is missing, builds the browser in Release mode and runs it with the given arguments.
# Without arguments it renders the article page shipped in pages/ to build/article.ppm.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh cmake ninja-build g++ ccache libgtest-dev libgmock-dev libbenchmark-dev \
  fonts-dejavu-core fonts-dejavu-extra fonts-liberation fonts-noto-color-emoji
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAMREL_TESTS=OFF >/dev/null
cmake --build build/release --target tamrel >/dev/null
if [ $# -eq 0 ]; then
  set -- pages/article.html - 1 build/article.ppm
fi
exec build/release/tamrel "$@"
