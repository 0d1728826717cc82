#!/usr/bin/env bash
# Whole-run times of `tamrel URL TRUST 1 OUT.ppm` beside Debian's headless Chromium taking a
# screenshot of the same address (reference only: run, never read or linked), each the median of
# N runs, against nginx on loopback:
#   - a local site (a page with bootstrap's sheet and four images) over http and over https with a
#     test CA made here: tamrel's first frame (--zeit=) and its whole run (page quiet: sheets and
#     images in, picture written), Chromium's whole run;
#   - the HTML Standard page over http: tamrel's first frame, whole run and longest stretch between
#     breaths (--blockade-spur=), Chromium's whole run;
#   - a documentation page with twenty 800x500 figures (PNG, JPEG, WebP; one in view) over http:
#     first frame and whole run beside Chromium's, and the image stage's longest stretch.
# Runs itself inside /work/shared/tools/loopback-only: nothing leaves the machine.
#   tools/load_time.sh [N]     (default 5 runs; the Release binary in build/rel, or TAMREL_BIN)
#   tools/load_time.sh --stretches [N]
#                              only the HTML Standard over http, N runs (default 5): each run's
#                              longest stretch between breaths, first frame and whole run, then
#                              their medians and the longest stretch of all runs
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
if [ -z "${LOAD_TIME_INNEN:-}" ]; then
  lo="$root/../shared/tools/loopback-only"
  [ -x "$lo" ] || lo=/work/shared/tools/loopback-only
  exec env LOAD_TIME_INNEN=1 "$lo" "$(pwd)/tools/$(basename "$0")" "$@"
fi
only_stretches=0
if [ "${1:-}" = "--stretches" ]; then only_stretches=1; shift; fi
n=${1:-5}
bin=$(realpath "${TAMREL_BIN:-build/rel/tamrel}")
[ -x "$bin" ] || { echo "no tamrel binary at $bin (cmake --build build/rel --target tamrel)" >&2; exit 1; }
tmp=$(mktemp -d)
nginx_pid=
cleanup() { [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$tmp"; }
trap cleanup EXIT

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ms() { local s e; s=$(date +%s%N); "$@" >/dev/null 2>&1 || true; e=$(date +%s%N); echo $(( (e - s) / 1000000 )); }
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# ---- The site
www=$tmp/www
mkdir -p "$www" "$tmp/home"
cp tests/data/pages/bootstrap-5.3.3.css "$www/site.css"
cp tests/data/pages/html-standard-2010.html "$www/standard.html"
python3 - "$www" <<'EOF'
import struct, sys, zlib
d = sys.argv[1]
w, h = 320, 200
rows = b"".join(b"\0" + b"".join(bytes((x * 255 // w, y * 255 // h, 128)) for x in range(w)) for y in range(h))
def chunk(t, b):
    return struct.pack(">I", len(b)) + t + b + struct.pack(">I", zlib.crc32(t + b) & 0xffffffff)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) + \
      chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
open(d + "/a.png", "wb").write(png)
ppm = b"P6 %d %d 255\n" % (w, h) + b"".join(r[1:] for r in [rows[i * (w * 3 + 1):(i + 1) * (w * 3 + 1)] for i in range(h)])
open(d + "/a.ppm", "wb").write(ppm)
open(d + "/a.svg", "w").write('<svg xmlns="http://www.w3.org/2000/svg" width="320" height="200">'
                              '<circle cx="160" cy="100" r="90" fill="#3060c0"/></svg>')
cards = "".join('<div class="col"><div class="card"><img class="card-img-top" src="%s" width="320" height="200">'
                '<div class="card-body"><h5 class="card-title">Karte %d</h5><p class="card-text">Ein kurzer Text '
                'unter dem Bild, damit die Karte etwas zu setzen hat.</p><a href="#" class="btn btn-primary">'
                'Weiter</a></div></div></div>' % (img, i) for i, img in enumerate(["a.png", "a.jpg", "a.webp", "a.svg"]))
open(d + "/index.html", "w").write(
    '<!doctype html><html lang="de"><head><meta charset="utf-8"><title>Ladeprobe</title>'
    '<link rel="stylesheet" href="site.css"></head><body><nav class="navbar bg-body-tertiary"><div class="container">'
    '<a class="navbar-brand" href="#">Ladeprobe</a></div></nav><main class="container py-4"><h1>Eine kleine Seite</h1>'
    '<div class="row row-cols-2 g-4">' + cards + '</div></main></body></html>')
EOF
cjpeg -quality 85 "$www/a.ppm" > "$www/a.jpg"
cwebp -quiet -q 80 "$www/a.png" -o "$www/a.webp"
# A documentation page: text and twenty 800x500 figures (PNG, JPEG, WebP in turn), the first in
# view, the other nineteen below the fold.
python3 - "$www" <<'EOF'
import math, random, struct, sys, zlib
d = sys.argv[1]
w, h = 800, 500
def chunk(t, b):
    return struct.pack(">I", len(b)) + t + b + struct.pack(">I", zlib.crc32(t + b) & 0xffffffff)
for k in range(4):
    rnd = random.Random(k)
    rows = []
    for y in range(h):
        r = bytearray(w * 3)
        for x in range(w):
            v = 0.5 + 0.25 * math.sin((x + 37 * k) / (23.0 + 7 * k)) * math.cos(y / (31.0 + 5 * k))
            g = rnd.randint(-12, 12)
            r[3 * x] = max(0, min(255, int(255 * v * x / w) + 40 + g))
            r[3 * x + 1] = max(0, min(255, int(255 * v) + g))
            r[3 * x + 2] = max(0, min(255, int(255 * (1 - v) * y / h) + 60 + g))
        rows.append(bytes(r))
    raw = b"".join(b"\0" + r for r in rows)
    open("%s/fig%d.png" % (d, k), "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                                              chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))
    open("%s/fig%d.ppm" % (d, k), "wb").write(b"P6 %d %d 255\n" % (w, h) + b"".join(rows))
para = ('<p>Dieser Abschnitt beschreibt einen Teil der Schnittstelle: wie sie aufgerufen wird, was sie '
        'annimmt und was sie zurückgibt, mit einem Beispiel und den Fällen, in denen sie scheitert.</p>')
body = ""
for i in range(20):
    ext = ["png", "jpg", "webp"][i % 3]
    body += '<h2>Abschnitt %d</h2>%s<img src="d%d.%s" width="800" height="500" alt="Abbildung %d">%s' % (
        i + 1, para, i, ext, i + 1, para * 6)
open(d + "/docs.html", "w").write('<!doctype html><html lang="de"><head><meta charset="utf-8"><title>Handbuch</title>'
    '<style>body{font:16px/1.5 sans-serif;max-width:860px;margin:0 auto}img{display:block}</style></head><body>'
    '<h1>Ein Handbuch mit Abbildungen</h1>' + body + '</body></html>')
EOF
for i in $(seq 0 19); do
  k=$((i % 4))
  case $((i % 3)) in
    0) cp "$www/fig$k.png" "$www/d$i.png" ;;
    1) cjpeg -quality 85 "$www/fig$k.ppm" > "$www/d$i.jpg" ;;
    2) cwebp -quiet -q 80 "$www/fig$k.png" -o "$www/d$i.webp" ;;
  esac
done

# ---- nginx with http and https (test CA)
( cd "$tmp" && printf 'subjectAltName=IP:127.0.0.1\n' > ext &&
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ca.key -out ca.pem -days 2 \
    -subj /CN=TamrelLadezeitCA &&
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout srv.key -out srv.csr -subj /CN=127.0.0.1 &&
  openssl x509 -req -in srv.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out srv.pem -days 2 -extfile ext
) >/dev/null 2>&1
spki=$(openssl x509 -in "$tmp/srv.pem" -pubkey -noout | openssl pkey -pubin -outform der |
       openssl dgst -sha256 -binary | base64)
port=$(free_port); tport=$(free_port)
cat > "$tmp/nginx.conf" <<EOF
daemon off; master_process off; worker_processes 1; pid $tmp/nginx.pid; error_log $tmp/error.log;
events { worker_connections 256; }
http { access_log off; include /etc/nginx/mime.types; client_body_temp_path $tmp/cb; proxy_temp_path $tmp/px;
  fastcgi_temp_path $tmp/fc; uwsgi_temp_path $tmp/uw; scgi_temp_path $tmp/sc;
  server { listen 127.0.0.1:$port; root $www; }
  server { listen 127.0.0.1:$tport ssl; ssl_certificate $tmp/srv.pem; ssl_certificate_key $tmp/srv.key;
           ssl_protocols TLSv1.2 TLSv1.3; root $www; }
}
EOF
nginx -p "$tmp" -c "$tmp/nginx.conf" &
nginx_pid=$!
for i in $(seq 100); do python3 -c "import socket; socket.create_connection(('127.0.0.1',$port),1)" 2>/dev/null && break
                        python3 -c 'import select; select.select([],[],[],0.05)'; done

# ---- Runs
run_tamrel() { HOME="$tmp/home" "$bin" "$1" "$2" 1 "$tmp/t.ppm" --update=a "${@:3}"; }
run_chromium() {
  chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=1280,800 \
    --disable-background-networking --disable-component-update --disable-sync --no-first-run --disable-quic \
    --user-data-dir="$tmp/profile" --ignore-certificate-errors-spki-list="$spki" --screenshot="$tmp/c.png" "$1"
}
first_frame_ms() {  # the median of N first-frame times from --zeit=
  for i in $(seq "$n"); do run_tamrel "$1" "$2" --zeit=1 2>/dev/null | awk '$1=="ZEIT" && $2=="erstbild" {print int($3/1000)}'; done | median
}
row() {  # label url trust text-on-the-page
  local t c f
  # The run must show the page itself, never an error page.
  run_tamrel "$2" "$3" --text="$tmp/t.txt" >/dev/null 2>&1 || true
  grep -q "$4" "$tmp/t.txt" || echo "warning: $1: tamrel did not show the page" >&2
  t=$(for i in $(seq "$n"); do ms run_tamrel "$2" "$3"; done | median)
  f=$(first_frame_ms "$2" "$3")
  if command -v chromium >/dev/null; then
    run_chromium "$2" >/dev/null 2>&1 || true  # one warm-up for the profile
    c=$(for i in $(seq "$n"); do ms run_chromium "$2"; done | median)
  else c=0; fi
  printf '%-26s tamrel first frame %5d ms, whole run %5d ms | chromium whole run %5d ms | ratio %s\n' \
    "$1" "$f" "$t" "$c" "$(awk -v t="$t" -v c="$c" 'BEGIN { if (c > 0) printf "%.2f", t / c; else print "-" }')"
}
if [ "$only_stretches" = 1 ]; then
  url="http://127.0.0.1:$port/standard.html"
  for i in $(seq "$n"); do
    run_tamrel "$url" - --zeit=1 --blockade-spur="$tmp/spur" >"$tmp/zeit" 2>/dev/null || true
    f=$(awk '$1=="ZEIT" && $2=="erstbild" {print int($3/1000)}' "$tmp/zeit")
    t=$(awk '$1=="ZEIT" && $2=="gesamt" {print int($3/1000)}' "$tmp/zeit")
    awk -v f="${f:-0}" -v t="${t:-0}" '$1=="P" && $3 > p { p = $3 } END { printf "%d %d %d\n", p, f, t }' "$tmp/spur"
  done > "$tmp/runs"
  awk '{ printf "run %d: longest stretch %6d us, first frame %5d ms, whole run %5d ms\n", NR, $1, $2, $3 }' "$tmp/runs"
  printf 'HTML Standard over http, %d runs: median longest stretch %d us (longest of all %d us), median first frame %d ms, median whole run %d ms (slice budget 50000 us)\n' \
    "$n" "$(cut -d' ' -f1 "$tmp/runs" | median)" "$(cut -d' ' -f1 "$tmp/runs" | sort -n | tail -1)" \
    "$(cut -d' ' -f2 "$tmp/runs" | median)" "$(cut -d' ' -f3 "$tmp/runs" | median)"
  exit 0
fi
echo "median of $n runs each, 1280x800, tamrel $bin"
row "site over http" "http://127.0.0.1:$port/index.html" - "Eine kleine Seite"
row "site over https (test CA)" "https://127.0.0.1:$tport/index.html" "$tmp/ca.pem" "Eine kleine Seite"
row "HTML Standard over http" "http://127.0.0.1:$port/standard.html" - "HTML5"
row "20 images over http" "http://127.0.0.1:$port/docs.html" - "Ein Handbuch"
run_tamrel "http://127.0.0.1:$port/standard.html" - --blockade-spur="$tmp/spur" >/dev/null 2>&1 || true
awk '$1=="B" && $3 > m { m = $3 } $1=="P" && $3 > p { p = $3 } $1=="B" { k++ }
     END { printf "HTML Standard: longest blocked stretch %d us, longest gap between pumps %d us, %d stretches (slice budget 50000 us)\n", m, p, k }' "$tmp/spur"
run_tamrel "http://127.0.0.1:$port/docs.html" - --blockade-spur="$tmp/spur" >/dev/null 2>&1 || true
awk '$1=="B" && $3 > m { m = $3 } $1=="P" && $3 > p { p = $3 } END { printf "20 images: longest blocked stretch %d us, longest gap between pumps %d us (slice budget 50000 us)\n", m, p }' "$tmp/spur"
