#!/usr/bin/env python3
"""A small DNS server for the resolver's tests, on 127.0.0.2 port 53 (UDP and TCP), inside the
loopback-only namespace. The first label of the query name picks the behaviour; many of them are
hostile. Queries are read with dnslib; replies are written byte by byte, so they can be wrong in
exactly the way a case needs. Prints "ready" once both sockets listen.
"""

import os
import socket
import struct
import sys
import threading

from dnslib import DNSRecord

ADDR = sys.argv[1] if len(sys.argv) > 1 else "127.0.0.2"
PUBLIC4 = bytes([93, 184, 216, 34])
PUBLIC6 = bytes.fromhex("26062800000000000000000000000001")


def wire(name):
    out = b""
    for label in name.split("."):
        if label:
            out += bytes([len(label)]) + label.encode()
    return out + b"\0"


def header(qid, flags, qd, an):
    return struct.pack(">HHHHHH", qid, flags, qd, an, 0, 0)


def rr(name_bytes, rtype, ttl, rdata):
    return name_bytes + struct.pack(">HHIH", rtype, 1, ttl, len(rdata)) + rdata


def addr_rr(owner, qtype, ttl=300, a4=PUBLIC4, a6=PUBLIC6):
    return rr(owner, qtype, ttl, a4 if qtype == 1 else a6)


class Reply:
    """What to send for one query: a list of (message, via_other_port) and the TCP message."""

    def __init__(self):
        self.udp = []
        self.tcp = None
        self.tcp_raw = None


def answer(data):
    q = DNSRecord.parse(data)
    qid = struct.unpack(">H", data[:2])[0]
    qname = str(q.q.qname).rstrip(".")
    qtype = q.q.qtype
    end = 12 + len(wire(qname)) + 4
    question = data[12:end]  # echoed byte for byte, letter case included
    first = qname.split(".")[0].lower()
    ptr = b"\xc0\x0c"
    ok = 0x8180
    r = Reply()

    def msg(flags=ok, answers=(), qd=1, q=question, i=qid):
        return header(i, flags, qd, len(answers)) + q + b"".join(answers)

    good = msg(answers=[addr_rr(ptr, qtype)])
    if first == "plain":
        r.udp = [(good, False)]
    elif first == "wrongid":
        r.udp = [(msg(answers=[addr_rr(ptr, qtype)], i=qid ^ 0x5555), False), (good, False)]
    elif first == "case":
        # One letter of the question in the other case.
        flipped = bytearray(question)
        k = next(i for i, c in enumerate(flipped) if chr(c).isalpha())
        flipped[k] ^= 0x20
        flipped = bytes(flipped)
        r.udp = [(msg(answers=[addr_rr(ptr, qtype)], q=flipped), False), (good, False)]
    elif first == "otherport":
        r.udp = [(good, True), (good, False)]
    elif first == "second":
        r.udp = [(good, False), (good, False)]
    elif first == "loop":
        # The answer's owner name is a pointer to itself.
        at = 12 + len(question)
        r.udp = [(msg(answers=[bytes([0xC0 | at >> 8, at & 0xFF]) + struct.pack(">HHIH", qtype, 1, 300, 4) + PUBLIC4]), False)]
    elif first == "trunc":
        r.udp = [(msg(flags=ok | 0x0200), False)]
        r.tcp = good
    elif first == "tcpbig":
        r.udp = [(msg(flags=ok | 0x0200, answers=[addr_rr(ptr, qtype)]), False)]
        r.tcp_raw = struct.pack(">H", 4095) + b"\0" * 4095
    elif first.startswith("chain"):
        count = int(first[5:] or "3")
        base = qname.split(".", 1)[1]
        answers = []
        owner = ptr
        for k in range(count):
            target = wire(f"c{k}.{base}")
            answers.append(rr(owner, 5, 600, target))
            owner = target
        # The address record first: the order must not matter.
        answers.insert(0, addr_rr(owner, qtype, ttl=120))
        r.udp = [(msg(answers=answers), False)]
    elif first == "cloop":
        base = qname.split(".", 1)[1]
        x, y = wire(f"x.{base}"), wire(f"y.{base}")
        r.udp = [(msg(answers=[rr(ptr, 5, 60, x), rr(x, 5, 60, y), rr(y, 5, 60, x)]), False)]
    elif first == "nx":
        r.udp = [(msg(flags=0x8183), False)]
    elif first == "nodata":
        r.udp = [(msg(), False)]
    elif first == "servfail":
        r.udp = [(msg(flags=0x8182), False)]
    elif first == "private":
        r.udp = [(msg(answers=[addr_rr(ptr, qtype, a4=bytes([10, 0, 0, 1]), a6=bytes.fromhex("fd000000000000000000000000000001")),
                               addr_rr(ptr, qtype)]), False)]
    elif first == "allprivate":
        r.udp = [(msg(answers=[addr_rr(ptr, qtype, a4=bytes([192, 168, 1, 1]), a6=bytes.fromhex("fe800000000000000000000000000001"))]), False)]
    elif first == "nine":
        r.udp = [(msg(answers=[addr_rr(ptr, qtype, a4=bytes([93, 184, 216, k]), a6=PUBLIC6[:15] + bytes([k])) for k in range(1, 10)]), False)]
    elif first == "only4":
        if qtype == 1:
            r.udp = [(good, False)]
    elif first == "only6":
        if qtype == 28:
            r.udp = [(good, False)]
    elif first in ("sf4", "sf6"):
        failing = 1 if first == "sf4" else 28
        r.udp = [(msg(flags=0x8182) if qtype == failing else msg(), False)]
    elif first == "ttl0":
        r.udp = [(msg(answers=[addr_rr(ptr, qtype, ttl=0)]), False)]
    elif first == "silent":
        pass
    else:
        r.udp = [(msg(flags=0x8183), False)]
    return r


def serve_udp(sock, other):
    while True:
        data, peer = sock.recvfrom(4096)
        try:
            reply = answer(data)
        except Exception as e:  # a query the test did not mean: no answer
            print("query not understood:", e, file=sys.stderr)
            continue
        for m, via_other in reply.udp:
            (other if via_other else sock).sendto(m, peer)


def serve_tcp(lsock):
    while True:
        conn, _ = lsock.accept()
        with conn:
            head = conn.recv(2)
            if len(head) < 2:
                continue
            n = struct.unpack(">H", head)[0]
            data = b""
            while len(data) < n:
                part = conn.recv(n - len(data))
                if not part:
                    break
                data += part
            reply = answer(data)
            if reply.tcp_raw is not None:
                conn.sendall(reply.tcp_raw)
            elif reply.tcp is not None:
                conn.sendall(struct.pack(">H", len(reply.tcp)) + reply.tcp)


def main():
    u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    u.bind((ADDR, 53))
    other = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    other.bind((ADDR, 0))
    t = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    t.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    t.bind((ADDR, 53))
    t.listen(8)
    threading.Thread(target=serve_tcp, args=(t,), daemon=True).start()
    os.write(1, b"ready\n")
    serve_udp(u, other)


if __name__ == "__main__":
    main()
