#!/usr/bin/env bash
# Installs what is missing, builds the browser in Release mode and runs it with the given arguments.
# Without arguments it opens the article page shipped in pages/ in a window, or, without a display,
# renders it off-screen to build/article.png.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh cmake ninja-build g++ ccache libgtest-dev libgmock-dev libbenchmark-dev \
  fonts-dejavu-core fonts-dejavu-extra fonts-liberation fonts-noto-color-emoji libx11-dev libxext-dev publicsuffix \
  ca-certificates
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAMREL_TESTS=OFF >/dev/null
# A first build compiles the whole engine and takes minutes: Ninja's own progress shows it.
echo "tamrel.sh: building build/release/tamrel"
cmake --build build/release --target tamrel
if [ $# -eq 0 ]; then
  if [ -n "${DISPLAY:-}" ]; then
    set -- pages/article.html
  else
    echo "tamrel.sh: no display: rendering pages/article.html off-screen"
    set -- pages/article.html - 1 build/article.png
  fi
fi
exec build/release/tamrel "$@"
