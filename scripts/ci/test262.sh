#!/usr/bin/env bash
# test262 over the whole suite (language, built-ins, annexB, harness) in the Release build, every
# test under the tree evaluator, the bytecode tier and the JIT (translating every loop and body at
# its first question) held to agreement: an unlisted failure, a
# stale entry or a test whose result differs between the tiers fails the step. The sanitizer
# build runs a fixed share of the same in ctest (js/test262_sample). An endless test ends on the
# runner's step budget or heap limit; the generous time budget keeps a slow machine from failing
# the tree evaluator alone on the longest sweeps (decodeURI's take 5-11 s here).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=../shared/testdata/test262
[ -d "$root/test" ] || { echo "test262: $root/test is missing"; exit 1; }
cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/rel -j"$(nproc)" --target test262_runner >/dev/null
log=build/rel/test262.log
if ! build/rel/tests/js/test262_runner --root="$root" --tier=tree,bc,jit --timeout=60 --features=tests/js/test262_features.txt \
    --expect=tests/js/test262_runtime_expect.txt test >"$log" 2>&1; then
  grep -E '^(FAIL|STALE|DIFF) ' "$log" | head -n 300 || true
  tail -n 3 "$log"
  echo "test262: unlisted failures, stale entries or tiers that differ (full log: $log)"; exit 1
fi
sed -n '/^by folder/,/^run time/p' "$log"
tail -n 3 "$log" | sed 's/^/test262 (tree,bc,jit): /'
