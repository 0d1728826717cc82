# A TLS server that ends its answers in the ways a cut connection does: with or without the
# closure alert, before or after the body's framing is complete. Two listeners, one speaking only
# TLS 1.3 and one only TLS 1.2; prints both ports on one line. Loopback only.
import socket, ssl, sys, threading

CERT, KEY = sys.argv[1], sys.argv[2]

ANSWERS = {
    "/close-notify": (b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nwhole", True),
    "/cut-close": (b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\npart", False),
    "/cut-length": (b"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + b"x" * 400, False),
    "/cut-chunk": (b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n", False),
    "/length-then-cut": (b"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nfull", False),
}

def serve(conn):
    try:
        data = b""
        while b"\r\n\r\n" not in data:
            d = conn.recv(65536)
            if not d:
                return
            data += d
        path = data.split(b"\r\n", 1)[0].split(b" ")[1].decode("latin-1")
        body, notify = ANSWERS.get(path, (b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", True))
        conn.sendall(body)
        if notify:
            conn.unwrap().close()
        else:
            # A plain TCP close: the peer sees the stream end without a closure alert.
            socket.socket.shutdown(conn, socket.SHUT_RDWR)
            conn.close()
    except (OSError, ssl.SSLError):
        pass

def listener(version):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(CERT, KEY)
    ctx.minimum_version = ctx.maximum_version = version
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", 0))
    s.listen(16)
    def run():
        while True:
            c, _ = s.accept()
            try:
                t = ctx.wrap_socket(c, server_side=True)
            except (OSError, ssl.SSLError):
                c.close()
                continue
            threading.Thread(target=serve, args=(t,), daemon=True).start()
    threading.Thread(target=run, daemon=True).start()
    return s.getsockname()[1]

p13 = listener(ssl.TLSVersion.TLSv1_3)
p12 = listener(ssl.TLSVersion.TLSv1_2)
print(p13, p12, flush=True)
threading.Event().wait()
