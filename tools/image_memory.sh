#!/usr/bin/env bash
# Peak resident memory of a whole `tamrel PAGE - 1 OUT.ppm` run on a page of four 16384x16384 PNGs
# (small files: one colour) shown at 300x300, beside headless Chromium's largest process on the
# same page (reference only: run, never read or linked; inside the loopback-only namespace).
#   tools/image_memory.sh      (Release build in build/rel, or TAMREL_BIN)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${TAMREL_BIN:-build/rel/tamrel}
[ -x "$bin" ] || { echo "no tamrel binary at $bin" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 - "$tmp" <<'EOF'
import struct, sys, zlib
d = sys.argv[1]
w = h = 16384
def chunk(t, b):
    return struct.pack(">I", len(b)) + t + b + struct.pack(">I", zlib.crc32(t + b) & 0xffffffff)
z = zlib.compressobj(6)
row = b"\0" + bytes((40, 90, 160)) * w
data = b"".join(z.compress(row * 256) for _ in range(h // 256)) + z.flush()
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) + \
      chunk(b"IDAT", data) + chunk(b"IEND", b"")
for k in range(4):
    open("%s/big%d.png" % (d, k), "wb").write(png)
open(d + "/page.html", "w").write('<!doctype html><html><body><h1>Vier grosse Bilder</h1>' +
    "".join('<img src="big%d.png" width="300" height="300">' % k for k in range(4)) + '</body></html>')
EOF
echo "file $(stat -c %s "$tmp/big0.png") bytes each, 16384x16384, 4 on the page at 300x300"
run() { /usr/bin/time -f '%M %e' -o "$tmp/rusage" "$@" >/dev/null 2>&1 || true; cat "$tmp/rusage"; }
read -r kt tt < <(run env HOME="$tmp" "$bin" "$tmp/page.html" - 1 "$tmp/o.ppm" --update=a)
echo "tamrel: peak $((kt / 1024)) MiB in $tt s"
if command -v chromium >/dev/null; then
  read -r kc tc < <(run ../shared/tools/loopback-only chromium --headless --no-sandbox --disable-gpu \
    --hide-scrollbars --disable-background-networking --disable-component-update --disable-sync \
    --no-first-run --disable-quic --user-data-dir="$tmp/profile" --window-size=1280,800 \
    --screenshot="$tmp/c.png" "file://$tmp/page.html")
  echo "chromium (reference): peak of its largest process $((kc / 1024)) MiB in $tc s"
fi
