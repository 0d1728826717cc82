# A scripted HTTP server for odd and hostile answers. Prints its port, then serves each
# connection by the request path. Loopback only.
import gzip, socket, sys, threading, time, zlib

def head(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        d = conn.recv(65536)
        if not d:
            return None, b""
        data += d
    h, rest = data.split(b"\r\n\r\n", 1)
    return h.decode("latin-1"), rest

def path_of(h):
    return h.split("\r\n", 1)[0].split(" ")[1]

def send(conn, b):
    try:
        conn.sendall(b)
    except OSError:
        pass

BOMB = gzip.compress(b"\0" * (40 << 20))
COOKIE_BODY = b"ok"
counts = {}

def answer(conn, path, h):
    n = counts[path] = counts.get(path, 0) + 1
    if path == "/folded":
        send(conn, b"HTTP/1.1 200 OK\r\nX-A: a\r\n  folded\r\nContent-Length: 2\r\n\r\nok")
    elif path == "/close-body":
        send(conn, b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + b"c" * 70000)
        return False
    elif path == "/barelf":
        send(conn, b"HTTP/1.1 200 OK\nContent-Length: 2\n\nok")
        return False
    elif path == "/chunkext":
        send(conn, b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                   b"3;name=val\r\nabc\r\n1A ; x\r\n" + b"z" * 26 + b"\r\n0\r\nX-Trailer: 1\r\nY: 2\r\n\r\n")
    elif path == "/hints":
        send(conn, b"HTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\n\r\n"
                   b"HTTP/1.1 100 Continue\r\n\r\n"
                   b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nfinal")
    elif path == "/hints-endless":
        send(conn, b"HTTP/1.1 103 Early Hints\r\n\r\n" * 40 + b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")
    elif path == "/trailers":
        send(conn, b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n" +
             b"".join(b"T%d: x\r\n" % i for i in range(70)) +
             b"\r\nHTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\nsmuggled")
    elif path == "/binary-no-type":
        body = bytes((i * 7) & 255 for i in range(3000))
        send(conn, b"HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n" + body)
    elif path == "/empty-404":
        send(conn, b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
    elif path == "/text-no-type":
        send(conn, b"HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nplain words")
    elif path == "/gzipchunked":
        body = gzip.compress(b"hello gzip chunked")
        send(conn, b"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n" +
             b"%x\r\n" % len(body) + body + b"\r\n0\r\n\r\n")
    elif path == "/chunkedgzip":
        send(conn, b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\n\r\n3\r\nabc\r\n0\r\n\r\n")
    elif path == "/cl-letters":
        send(conn, b"HTTP/1.1 200 OK\r\nContent-Length: 12a\r\n\r\nabcdefghijkl")
    elif path == "/cl-25":
        send(conn, b"HTTP/1.1 200 OK\r\nContent-Length: 1" + b"0" * 24 + b"\r\n\r\nabc")
    elif path == "/cl-20":
        send(conn, b"HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551618\r\n\r\nabc")
    elif path == "/cut":
        send(conn, b"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + b"x" * 400)
        return False
    elif path == "/bomb":
        send(conn, b"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: %d\r\n\r\n" % len(BOMB) + BOMB)
    elif path == "/endless":
        send(conn, b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")
        piece = b"4000\r\n" + b"e" * 0x4000 + b"\r\n"
        try:
            for _ in range(4096):
                conn.sendall(piece)
        except OSError:
            pass
        return False
    elif path == "/h1000":
        hs = b"".join(b"X-H%d: v\r\n" % i for i in range(1000))
        send(conn, b"HTTP/1.1 200 OK\r\n" + hs + b"Content-Length: 2\r\n\r\nok")
    elif path == "/h130":
        hs = b"".join(b"X-H%d: v\r\n" % i for i in range(130))
        send(conn, b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n" + hs + b"\r\nok")
    elif path == "/loop":
        send(conn, b"HTTP/1.1 302 Found\r\nLocation: /loop2\r\nContent-Length: 0\r\n\r\n")
    elif path == "/loop2":
        send(conn, b"HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n")
    elif path == "/slow":
        send(conn, b"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nab")
        conn.recv(1)  # holds until the client gives up and closes
        return False
    elif path == "/trickle.css":
        # a sheet that arrives one byte every 50 ms (100 s in all) until the client hangs up
        body = b"#s{background:#ff0000}".ljust(2000)
        send(conn, b"HTTP/1.1 200 OK\r\nContent-Type: text/css\r\nContent-Length: 2000\r\n\r\n")
        for i in range(len(body)):
            try:
                conn.sendall(body[i:i + 1])
            except OSError:
                break
            time.sleep(0.05)
        return False
    elif path == "/closeafter":
        # Answers, then drops the idle keep-alive connection: the next request on it finds it dead.
        send(conn, b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")
        return False
    elif path == "/postcount":
        body_len = 0
        for line in h.split("\r\n"):
            if line.lower().startswith("content-length:"):
                body_len = int(line.split(":")[1])
        send(conn, b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(b"%d" % n) + b"%d" % n)
    elif path == "/echo":
        send(conn, b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(h) + h.encode("latin-1"))
    elif path == "/deflate-raw":
        c = zlib.compressobj(wbits=-15)
        body = c.compress(b"raw deflate body") + c.flush()
        send(conn, b"HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
    elif path == "/badgzip":
        send(conn, b"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 5\r\n\r\nhello")
    elif path == "/br":
        send(conn, b"HTTP/1.1 200 OK\r\nContent-Encoding: br\r\nContent-Length: 5\r\n\r\nhello")
    elif path == "/status2":
        send(conn, b"HTTP/1.1 20 OK\r\nContent-Length: 0\r\n\r\n")
    elif path.startswith("/cookie"):
        q = path.split("?", 1)[1] if "?" in path else ""
        import urllib.parse
        sc = "".join("Set-Cookie: %s\r\n" % urllib.parse.unquote(v) for v in q.split("&") if v)
        send(conn, ("HTTP/1.1 200 OK\r\n%sContent-Length: 2\r\n\r\nok" % sc).encode())
    elif path.startswith("/chain/"):
        k = int(path.split("/")[2])
        if k > 0:
            send(conn, b"HTTP/1.1 302 Found\r\nLocation: /chain/%d\r\nContent-Length: 0\r\n\r\n" % (k - 1))
        else:
            send(conn, b"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\ndone")
    elif path == "/post303":
        send(conn, b"HTTP/1.1 303 See Other\r\nLocation: /echo\r\nContent-Length: 0\r\n\r\n")
    elif path == "/post307":
        send(conn, b"HTTP/1.1 307 Temporary\r\nLocation: /echo\r\nContent-Length: 0\r\n\r\n")
    else:
        send(conn, b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
    return True

def serve(conn):
    with conn:
        rest = b""
        while True:
            h, rest = head(conn)
            if h is None:
                return
            for line in h.split("\r\n"):
                if line.lower().startswith("content-length:"):
                    need = int(line.split(":")[1])
                    while len(rest) < need:
                        d = conn.recv(65536)
                        if not d:
                            return
                        rest += d
            if not answer(conn, path_of(h), h):
                return

def main():
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", 0))
    s.listen(64)
    print(s.getsockname()[1], flush=True)
    while True:
        c, _ = s.accept()
        threading.Thread(target=serve, args=(c,), daemon=True).start()

main()
