#!/usr/bin/env bash
# Images in the window under Xvfb: a page whose figures lie far below the fold (one of them a
# 4000x3000 PNG drawn at 400x300) shows the first on opening, and each further one once the view
# is scrolled to it (End, then Page Up), checked on xwd screenshots by the figures' colour.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
step=shell_images
source "$root/scripts/ci/window_enter.bash"
source "$root/scripts/ci/window_lib.bash"

python3 - "$T" <<'EOF'
import struct, sys, zlib
d = sys.argv[1]
def png(path, w, h, rgb):
    def chunk(t, b):
        return struct.pack(">I", len(b)) + t + b + struct.pack(">I", zlib.crc32(t + b) & 0xffffffff)
    raw = (b"\0" + bytes(rgb) * w) * h
    open(path, "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                           chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
png(d + "/oben.png", 400, 300, (0x33, 0x66, 0xCC))
png(d + "/mitte.png", 400, 300, (0x22, 0x99, 0x44))
png(d + "/gross.png", 4000, 3000, (0xCC, 0x44, 0x22))
text = "<p>Ein Absatz, der Platz zwischen den Bildern schafft.</p>" * 60
open(d + "/bilder.html", "w").write(
    '<!doctype html><title>Bilder</title><style>body{margin:8px;font:18px sans-serif}img{display:block}</style>'
    '<img src="oben.png" width="400" height="300">' + text + '<img src="mitte.png" width="400" height="300">' + text +
    '<img src="gross.png" width="400" height="300"><p>Ende.</p>')
EOF

colour() { $xwdt count "$T/shot.xwd" "$1" 0 0 "$(cut -d' ' -f1 <<<"$size")" "$(cut -d' ' -f2 <<<"$size")"; }
shows() { shot >/dev/null && [ "$(colour "$1")" -gt 100000 ]; }

start "$T/bilder.html"
poll title_is "Bilder – Tamrel" || fail "the page did not load: $(xdotool getwindowname "$wid")"
xdotool mousemove --window "$wid" 300 300
shot >/dev/null
size=$($xwdt size "$T/shot.xwd")
poll shows 3366cc || fail "the figure in view is not drawn ($(colour 3366cc) pixels)"
pass "the figure in view shows on opening"

xdotool key End
poll shows cc4422 || fail "the large figure at the end is not drawn ($(colour cc4422) pixels)"
pass "the 4000x3000 figure drawn at 400x300 shows once scrolled to"

for _ in $(seq 1 20); do
  shows 229944 && break
  xdotool key Prior
  sleep 0.2
done
poll shows 229944 || fail "the figure in the middle is not drawn ($(colour 229944) pixels)"
pass "the figure in the middle shows on the way back"

xdotool key ctrl+w
ended_with 0
pass "closing ends the run"
