#!/usr/bin/env bash
# The web-platform-tests of the DOM's and the Web APIs' folders (dom/nodes, dom/collections,
# dom/lists, dom/traversal, dom/ranges, selection, html/dom/documents,
# html/semantics/forms/the-input-element, dom/events, dom/abort, html/webappapis/scripting and
# webstorage of ../shared/testdata/wpt; domparsing, shadow-dom, custom-elements, hr-time,
# user-timing, encoding, css/cssom, fetch/api/headers, fetch/api/request, fetch/api/response, url
# and six folders of 2dcontext of wpt-2018), read in place:
# each tree served on loopback, each page loaded by a batch render of the Release build's browser,
# every failure held to tests/wpt/expectations.txt. An unlisted failure or a stale entry fails the
# step. WPT_JOBS sets how many pages load at once (default: one a core).
set -euo pipefail
cd "$(dirname "$0")/../.."
for tree in wpt wpt-2018; do
  [ -f "../shared/testdata/$tree/resources/testharness.js" ] || { echo "wpt: ../shared/testdata/$tree is missing"; exit 1; }
done
cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/rel -j"$(nproc)" --target wpt_runner tamrel >/dev/null
log=build/rel/wpt.log
folders=(dom/nodes dom/collections dom/lists domparsing html/dom/documents dom/traversal shadow-dom custom-elements
  html/semantics/forms/the-input-element dom/ranges selection dom/events dom/abort html/webappapis/scripting
  hr-time user-timing encoding css/cssom fetch/api/headers fetch/api/request fetch/api/response url webstorage
  2dcontext/conformance-requirements 2dcontext/transformations 2dcontext/line-styles 2dcontext/pixel-manipulation 2dcontext/drawing-rectangles-to-the-canvas
  2dcontext/the-canvas-state)
if ! ../shared/tools/loopback-only build/rel/tests/wpt/wpt_runner --jobs "${WPT_JOBS:-$(nproc)}" "${folders[@]}" \
    >"$log" 2>&1; then
  grep -E '^(FAIL|STALE) ' "$log" | head -n 300 || true
  tail -n 3 "$log"
  echo "wpt: unlisted failures or stale entries (full log: $log; tests/wpt/expectations.txt says how to rewrite it)"
  exit 1
fi
grep '^skipped pages by reason: ' "$log"
sed -n '/^by folder/,/^run time/p' "$log"
tail -n 2 "$log" | sed 's/^/wpt: /'
