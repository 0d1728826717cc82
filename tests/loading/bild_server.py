# An image server for the image loader's tests: prints its port, then answers by path.
# /ok.png a 1x1 PNG, /junk bytes that are no image, /endless a body that never ends
# (a few bytes every 20 ms), anything else 404. Loopback only.
import base64, socket, sys, threading, time

PNG = base64.b64decode("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==")

def serve(conn):
    try:
        while True:
            data = b""
            while b"\r\n\r\n" not in data:
                d = conn.recv(65536)
                if not d:
                    return
                data += d
            path = data.split(b" ", 2)[1].decode("latin-1")
            if path == "/endless":
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n")
                while True:
                    conn.sendall(PNG[:16])
                    time.sleep(0.02)
            if path == "/ok.png":
                status, body = b"200 OK", PNG
            elif path == "/junk":
                status, body = b"200 OK", b"not an image at all"
            else:
                status, body = b"404 Not Found", b"missing"
            conn.sendall(b"HTTP/1.1 " + status + b"\r\nContent-Type: image/png\r\nContent-Length: " +
                         str(len(body)).encode() + b"\r\n\r\n" + body)
    except OSError:
        pass
    finally:
        conn.close()

s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", 0))
s.listen(64)
print(s.getsockname()[1], flush=True)
while True:
    c, _ = s.accept()
    threading.Thread(target=serve, args=(c,), daemon=True).start()
