#!/usr/bin/env bash
# The regular-expression figures beside the peers (duk, node --jitless) through js_peers.sh:
# bench/js/regexp_text.js and Octane's regexp benchmark (base.js, regexp.js and a driver that
# runs it for a fixed number of iterations and prints the checksum-free "done" line).
#   tools/js_regexp_peers.sh [N]   (default 3 runs)
set -euo pipefail
cd "$(dirname "$0")/.."
octane=${OCTANE_DIR:-../shared/testdata/octane}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
{
  # base.js reads the clock; the engine has no Date yet, and the figures come from outside.
  echo 'var performance = { now: function () { return 0; } };'
  cat "$octane/base.js" "$octane/regexp.js"
  cat <<'JS'
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
// Setup once, then the benchmark body a fixed number of times, then its tear-down.
var b = BenchmarkSuite.suites[BenchmarkSuite.suites.length - 1].benchmarks[0];
BenchmarkSuite.ResetRNG();
b.Setup();
for (var i = 0; i < 20; i++) b.run();
b.TearDown();
out('done');
JS
} > "$tmp/octane_regexp.js"
tools/js_peers.sh "${1:-3}" bench/js/regexp_text.js "$tmp/octane_regexp.js"
