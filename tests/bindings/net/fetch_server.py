#!/usr/bin/env python3
"""Test server of the fetch tests: two ports (two origins) on 127.0.0.1, printed on the first
line of standard output as "PORT_A PORT_B". Every request but /_log is recorded; GET /_log answers
the record (one line per request) and empties it.

Paths (the query sets the answer):
  /text?body=B&status=S     answers B with status S (default 200), after delay=SECONDS
  /redirect?status=S&to=U   answers S with Location U
  /loop                     redirects to itself
  /big?mb=N                 answers a JSON array of about N MB
  /static/NAME              the file NAME of the --static=DIR folder
Query keys acao, acac, acam, acah, aceh become the Access-Control-* headers of the answer (also of
a redirect and of an OPTIONS preflight); setcookie=V adds a Set-Cookie header."""
import http.server
import os
import socketserver
import sys
import threading
import time
import urllib.parse

STATIC = None  # --static=DIR: /static/NAME answers the file NAME of DIR (not recorded)
LOG = []
LOCK = threading.Lock()
BIG = {}


def big(mb):
    if mb not in BIG:
        item = '{"id":12345,"name":"abcdefghij","tags":["x","y","z"],"v":1.5}'
        n = mb * 1024 * 1024 // (len(item) + 1)
        BIG[mb] = ("[" + ",".join([item] * n) + "]").encode()
    return BIG[mb]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self, body):
        h = self.headers
        line = "%s %s port=%d origin=%s cookie=%s acrm=%s acrh=%s ctype=%s body=%s" % (
            self.command, self.path, self.server.server_address[1], h.get("Origin", "-"), h.get("Cookie", "-"),
            h.get("Access-Control-Request-Method", "-"), h.get("Access-Control-Request-Headers", "-"),
            h.get("Content-Type", "-"), body.decode("utf-8", "replace") or "-")
        with LOCK:
            LOG.append(line)

    def answer(self):
        n = int(self.headers.get("Content-Length", "0") or "0")
        body = self.rfile.read(n) if n > 0 else b""
        url = urllib.parse.urlsplit(self.path)
        q = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
        if url.path == "/_log":
            with LOCK:
                out = ("\n".join(LOG) + "\n").encode() if LOG else b""
                LOG.clear()
            return self.send(200, out, {})
        if url.path.startswith("/static/") and STATIC:
            name = os.path.basename(url.path)
            with open(os.path.join(STATIC, name), "rb") as f:
                return self.send(200, f.read(), {"Content-Type": "text/html; charset=utf-8"})
        self.record(body)
        extra = {}
        for key, name in (("acao", "Access-Control-Allow-Origin"), ("acac", "Access-Control-Allow-Credentials"),
                          ("acam", "Access-Control-Allow-Methods"), ("acah", "Access-Control-Allow-Headers"),
                          ("aceh", "Access-Control-Expose-Headers")):
            if key in q:
                extra[name] = q[key]
        if "setcookie" in q:
            extra["Set-Cookie"] = q["setcookie"]
        if self.command == "OPTIONS":
            return self.send(int(q.get("pstatus", "204")), b"", extra)
        if url.path == "/loop":
            extra["Location"] = "/loop"
            return self.send(302, b"", extra)
        if url.path == "/redirect":
            extra["Location"] = q.get("to", "/")
            return self.send(int(q.get("status", "302")), b"", extra)
        if url.path == "/big":
            extra["Content-Type"] = "application/json"
            return self.send(200, big(int(q.get("mb", "20"))), extra)
        if "delay" in q:
            time.sleep(min(float(q["delay"]), 30.0))
        extra["Content-Type"] = "text/plain"
        extra["X-Test"] = "yes"
        return self.send(int(q.get("status", "200")), q.get("body", "ok").encode(), extra)

    def send(self, status, body, extra):
        # One write for head and body: a head sent apart waits for the peer's delayed ACK.
        head = "HTTP/1.1 %d %s\r\n" % (status, self.responses.get(status, ("",))[0])
        for k, v in extra.items():
            head += "%s: %s\r\n" % (k, v)
        head += "Content-Length: %d\r\n\r\n" % len(body)
        self.wfile.write(head.encode("latin-1") + (body if self.command != "HEAD" else b""))
        self.wfile.flush()

    do_GET = do_POST = do_PUT = do_DELETE = do_OPTIONS = do_HEAD = do_PATCH = answer


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    global STATIC
    for arg in sys.argv[1:]:
        if arg.startswith("--static="):
            STATIC = arg[len("--static="):]
    a = Server(("127.0.0.1", 0), Handler)
    b = Server(("127.0.0.1", 0), Handler)
    for s in (a, b):
        threading.Thread(target=s.serve_forever, daemon=True).start()
    sys.stdout.write("%d %d\n" % (a.server_address[1], b.server_address[1]))
    sys.stdout.flush()
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
