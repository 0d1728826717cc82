/*
 * Steps through DER elements one at a time. A caller opens a reader on a window with der_open;
 * der_read then checks one header, reports where the content lies and moves past it. der_enter
 * opens a second reader on that content over the same array, so offsets mean the same at each
 * nesting level.
 */
#include "tls/der.h"

namespace der {

DerReader der_open(DerReader& r, const uint8_t* data, uint64_t off, uint64_t len) {
    r.data = data;
    r.pos = off;
    r.end = off + len;
    r.ok = 1;
    return r;
}

bool der_read(DerReader& r, uint32_t& tag, uint64_t& off, uint64_t& len) {
    if (!r.ok || r.pos > r.end || r.end - r.pos < 2) {
        r.ok = 0;
        return false;
    }
    uint8_t id = r.data[r.pos];
    if ((id & 0x1F) == 0x1F) {
        r.ok = 0;
        return false;
    }
    uint8_t lb = r.data[r.pos + 1];
    uint64_t start = r.pos + 2;
    uint64_t n = 0;
    if (lb < 0x80) {
        n = lb;
    } else {
        uint64_t k = lb & 0x7F;
        // Rejects the indefinite form, lengths of more than four bytes and leading zeros. Bytes 82
        // 01 0A (hex) give n = 266.
        if (k == 0 || k > 4 || r.end - start < k || r.data[start] == 0) {
            r.ok = 0;
            return false;
        }
        for (uint64_t i = 0; i < k; i++) n = n << 8 | r.data[start + i];
        // DER demands the shortest form, so lengths below 128 must use the single byte.
        if (k == 1 && n < 0x80) {
            r.ok = 0;
            return false;
        }
        start += k;
    }
    if (r.end - start < n) {
        r.ok = 0;
        return false;
    }
    tag = id;
    off = start;
    len = n;
    r.pos = start + n;
    return true;
}

uint8_t der_peek(const DerReader& r) { return r.ok && r.pos < r.end ? r.data[r.pos] : 0; }

bool der_enter(DerReader& r, uint32_t expected, DerReader& sub) {
    uint32_t tag;
    uint64_t off, len;
    if (!der_read(r, tag, off, len)) return false;
    if (tag != expected) {
        r.ok = 0;
        return false;
    }
    der_open(sub, r.data, off, len);
    return true;
}

bool der_skip(DerReader& r) {
    uint32_t tag;
    uint64_t off, len;
    return der_read(r, tag, off, len);
}

bool der_uint(DerReader& r, uint64_t& value) {
    uint32_t tag;
    uint64_t off, len;
    if (!der_read(r, tag, off, len)) return false;
    // The top bit is the sign, so accepted values run from 0 to 2^63 - 1.
    if (tag != TAG_INTEGER || len < 1 || len > 8 || r.data[off] >= 0x80) return false;
    uint64_t i = 0;
    uint64_t v = 0;
    for (; i < len; i++) v = v << 8 | r.data[off + i];
    value = v;
    return true;
}

}  // namespace der
