#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test; the libFuzzer targets build with clang and each runs briefly first.
set -euo pipefail
cd "$(dirname "$0")"
# The packages the tests need, one a line in scripts/packages.txt.
bash scripts/deps.sh $(grep -v '^#' scripts/packages.txt)
jobs=$(nproc)
# Each stage's time, for keeping the whole run within its budget on a small machine.
run_start=$(date +%s); stage_start=$run_start
stage_done() {
  local now; now=$(date +%s)
  echo "== stage $1: $(( now - stage_start )) s (run so far $(( now - run_start )) s)"
  stage_start=$now
}
stage_done packages

# The collector scans the native stack conservatively, so frames must stay on the real stack.
export ASAN_OPTIONS=detect_stack_use_after_return=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

if ls fuzz/*.cpp >/dev/null 2>&1; then
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAMREL_FUZZ=ON \
    -DTAMREL_TESTS=OFF >/dev/null
  cmake --build build/fuzz -j"$jobs"
  # The targets run side by side, as many at once as there are cores and as memory allows for
  # each one's 4 GiB limit; a failing target's log is printed whole.
  mem_gib=$(( $(awk '/^MemTotal:/ {print $2}' /proc/meminfo) / 1048576 ))
  fuzz_jobs=$(( jobs < mem_gib / 4 ? jobs : mem_gib / 4 ))
  [ "$fuzz_jobs" -ge 1 ] || fuzz_jobs=1
  mkdir -p build/fuzz/logs
  fuzz_start=$(date +%s)
  fuzz_one() {
    local f=$1 log="build/fuzz/logs/$(basename "$1").log"
    if ! "$f" -max_total_time="${TAMREL_FUZZ_SECONDS:-10}" -rss_limit_mb=4096 -max_len=65536 >"$log" 2>&1; then
      cat "$log"; echo "fuzz target $(basename "$f") failed"; return 1
    fi
    echo "fuzzed $(basename "$f") for ${TAMREL_FUZZ_SECONDS:-10} s: $(tail -n 1 "$log")"
  }
  export -f fuzz_one
  targets=()
  for f in build/fuzz/fuzz/fuzz_*; do [ -x "$f" ] && targets+=("$f"); done
  if ! printf '%s\n' "${targets[@]}" | xargs -P "$fuzz_jobs" -I{} bash -c 'fuzz_one "$1"' _ {}; then
    echo "fuzzing: a target failed (logs in build/fuzz/logs)"; exit 1
  fi
  echo "fuzzing: ${#targets[@]} targets, $fuzz_jobs at once, $(( $(date +%s) - fuzz_start )) s"
  stage_done fuzz
fi

# The CSS working group's reftests over every copied suite, with a Release build of the runner
# (the sanitizer build runs one folder of them in ctest); only listed deviations may fail.
cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/rel -j"$jobs" --target reftest_runner tamrel
reftest_start=$(date +%s)
if ! build/rel/tests/reftest/reftest_runner --fail-unchecked \
    --deviations=tests/reftest/deviations.txt,tests/reftest/deviations-images.txt tests/data/csswg \
    >build/rel/reftest.log 2>&1; then
  grep -E '^(FAIL|STALE) ' build/rel/reftest.log || true
  tail -n 2 build/rel/reftest.log
  echo "reftests: unlisted failures or stale deviations (full log: build/rel/reftest.log)"; exit 1
fi
sed -n -E 's/^([0-9]+ passed, [0-9]+ failed, [0-9]+ skipped)$/reftest\/csswg: \1/p; s/^(\(.*stale entries\))$/  \1/p' \
  build/rel/reftest.log
echo "  ($(( $(date +%s) - reftest_start )) s; per-folder table and skip counts in build/rel/reftest.log)"
# tamrel's pictures of the render test pages beside headless Chromium's (reference only), each
# within its allowance of differing pixels; the images stay in build/pictures for people to see.
if ! ../shared/tools/loopback-only python3 tools/chromium_picture.py --out=build/pictures --allowances=tests/reftest/picture_allowances.txt \
    tests/layout/pages/*.html pages/article.html >build/pictures.log 2>&1; then
  cat build/pictures.log; echo "pictures: a page differs from Chromium's beyond its allowance"; exit 1
fi
tail -n 1 build/pictures.log
stage_done "reftests and pictures"

# The long programs of which the sanitizer build runs a fixed sample (tests/sharded.txt's third
# column) run whole in the Release build, with their collector-stress runs.
sampled=$(awk '!/^#/ && NF == 3 {print $1}' tests/sharded.txt)
if [ -n "$sampled" ]; then
  cmake --build build/rel -j"$jobs" --target $(echo "$sampled" | sed 's|/|_|')
  (cd build/rel && ctest --output-on-failure -j"$jobs" \
    -R "^($(echo "$sampled" | paste -sd'|'))(_gc_stress)?(_[0-9]+of[0-9]+)?\$")
  stage_done "sampled programs, whole, in the Release build"
fi

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAMREL_SANITIZE=ON >/dev/null
cmake --build build/asan -j"$jobs"
stage_done "sanitizer build"
cd build/asan
# The conformance suites' totals (every case is run again in the full test run below).
for t in $(grep -v '^#' ../../tests/suites.txt); do
  ctest -R "^$t\$" -V 2>&1 | sed -n -E "s|^[0-9]+: (JSONTestSuite: )?([0-9]+ passed, [0-9]+ failed.*)|$t: \2|p; s|^[0-9]+: (\(.*deviations\))|  \1|p" || true
done
stage_done "suite totals"
ctest --output-on-failure -j"$jobs"
stage_done "sanitizer tests"
cd ../..
# Further CI steps of the subsystems (server interop runs, window tests), each in its own file.
for step in scripts/ci/*.sh; do
  [ -e "$step" ] || continue
  echo "== $step"
  bash "$step"
  stage_done "$(basename "$step" .sh)"
done
