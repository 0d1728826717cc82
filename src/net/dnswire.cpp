/*
 * Writes DNS queries and reads the parts of a message back. query_build lays down the header and
 * lets qname_push encode the name once qname_len_of has accepted it. The readers take a message,
 * its length and an offset, and check bounds before they touch a byte. Those that hand back the
 * following offset in next can be chained: questions_skip from the end of the header, then rr_read
 * record by record. A result of 0 means malformed or not equal, and next is then not to be used.
 */
#include "net/dnswire.h"

namespace dnswire {

uint64_t qname_len_of(const uint8_t* name, uint64_t n) {
    if (n == 0 || n > NAME_WIRE_MAX) return 0;
    if (name[n - 1] == '.') n--;  // one trailing dot ends the name
    if (n == 0) return 0;
    uint64_t total = 1, label = 0;
    for (uint64_t i = 0; i <= n; i++) {
        if (i == n || name[i] == '.') {
            if (label == 0 || label > LABEL_MAX) return 0;
            // Each label costs its length byte too, and the initial 1 is the closing zero:
            // "example.com" gives 1 + 8 + 4 = 13. An empty label, as in "a..b", refuses the whole
            // name.
            total += 1 + label;
            if (total > NAME_WIRE_MAX) return 0;
            label = 0;
        } else {
            label++;
        }
    }
    return total;
}

int qname_push(Buf& b, const uint8_t* name, uint64_t n, uint64_t mask, uint8_t mix) {
    // Checked before the first push, so a refused name leaves b unchanged; it also bounds each
    // label at 63, which fits the length byte.
    if (qname_len_of(name, n) == 0) return 0;
    if (name[n - 1] == '.') n--;
    uint32_t letters = 0;
    uint64_t start = 0;
    for (uint64_t i = 0; i <= n; i++) {
        if (i < n && name[i] != '.') continue;
        mem::buf_push(b, uint8_t(i - start));
        for (uint64_t k = start; k < i; k++) {
            uint8_t c = name[k];
            if (mix && is_letter(c)) {
                c = lower(c);
                // Each letter uses up one mask bit, other bytes none: "ab1c" with mask 5 becomes
                // "Ab1C". Letters past the 64th stay lower case, as a shift by 64 or more is
                // undefined.
                if (letters < MIX_LETTERS && (mask >> letters) & 1) c = uint8_t(c - 32);
                letters++;
            }
            mem::buf_push(b, c);
        }
        start = i + 1;
    }
    mem::buf_push(b, 0);
    return 1;
}

int query_build(Buf& b, uint32_t id, const uint8_t* name, uint64_t n, uint32_t qtype, uint64_t mask, uint8_t mix) {
    b.len = 0;
    // Of the flags only recursion desired is set, and the question count is 1.
    const uint8_t head[12] = {uint8_t(id >> 8), uint8_t(id), 0x01, 0x00, 0, 1, 0, 0, 0, 0, 0, 0};
    mem::buf_append(b, head, sizeof head);
    if (!qname_push(b, name, n, mask, mix)) return 0;
    mem::buf_push(b, uint8_t(qtype >> 8));
    mem::buf_push(b, uint8_t(qtype));
    mem::buf_push(b, 0);
    mem::buf_push(b, 1);
    return 1;
}

namespace {

// Walks a name from at; appends its text to out when given. 1 with next, or 0.
int walk(const uint8_t* m, uint64_t len, uint64_t at, Buf* out, uint64_t& next) {
    uint64_t pos = at;
    bool jumped = false;
    uint32_t pointers = 0;
    uint64_t text = 0;
    bool first = true;
    for (uint32_t step = 0; step < STEPS_MAX; step++) {
        if (pos >= len) return 0;
        uint8_t c = m[pos];
        uint8_t top = c & 0xC0;
        if (top == 0) {
            if (c == 0) {
                if (!jumped) next = pos + 1;
                return 1;
            }
            if (pos + 1 + c > len) return 0;
            if (out) {
                if (!first) {
                    if (text + 1 > NAME_TEXT_MAX) return 0;
                    mem::buf_push(*out, '.');
                    text++;
                }
                if (text + c > NAME_TEXT_MAX) return 0;
                for (uint64_t k = 0; k < c; k++) mem::buf_push(*out, lower(m[pos + 1 + k]));
                text += c;
            }
            first = false;
            pos += 1 + c;
        } else if (top == 0xC0) {
            if (pos + 1 >= len) return 0;
            // Labels read forward after a jump can reach the same pointer again, so this count and
            // STEPS_MAX are what bound the walk.
            if (++pointers > POINTERS_MAX) return 0;
            // The low six bits and the next byte form the offset: C0 0C points to 12, just past
            // the header.
            uint64_t target = uint64_t(c & 0x3F) << 8 | m[pos + 1];
            if (target >= pos) return 0;  // only backward: no loop is possible
            // In the message the name ends at its first pointer, so next is fixed there and later
            // jumps must not move it.
            if (!jumped) {
                next = pos + 2;
                jumped = true;
            }
            pos = target;
        } else {
            return 0;
        }
    }
    return 0;
}

}  // namespace

int name_skip(const uint8_t* m, uint64_t len, uint64_t at, uint64_t& next) { return walk(m, len, at, nullptr, next); }

int name_read(const uint8_t* m, uint64_t len, uint64_t at, Buf& out, uint64_t& next) {
    out.len = 0;
    return walk(m, len, at, &out, next);
}

int name_eq_ci(const uint8_t* m, uint64_t len, uint64_t at, const uint8_t* text, uint64_t tn) {
    // Walked in place, by the rules of walk(): the text read so far must be a prefix of the given one.
    while (tn > 0 && text[tn - 1] == '.') tn--;
    if (tn > NAME_TEXT_MAX) return 0;
    uint64_t pos = at, t = 0;
    uint32_t pointers = 0;
    bool first = true;
    for (uint32_t step = 0; step < STEPS_MAX; step++) {
        if (pos >= len) return 0;
        uint8_t c = m[pos];
        uint8_t top = c & 0xC0;
        if (top == 0) {
            if (c == 0) return t == tn ? 1 : 0;
            if (pos + 1 + c > len) return 0;
            if (!first) {
                if (t >= tn || text[t] != '.') return 0;
                t++;
            }
            // Tested before the bytes are compared, so text is not read past tn; a label too long
            // for the rest is a mismatch.
            if (t + c > tn) return 0;
            for (uint64_t k = 0; k < c; k++)
                if (lower(m[pos + 1 + k]) != lower(text[t + k])) return 0;
            t += c;
            first = false;
            pos += 1 + c;
        } else if (top == 0xC0) {
            if (pos + 1 >= len || ++pointers > POINTERS_MAX) return 0;
            uint64_t target = uint64_t(c & 0x3F) << 8 | m[pos + 1];
            if (target >= pos) return 0;
            pos = target;
        } else {
            return 0;
        }
    }
    return 0;
}

int question_same(const uint8_t* m, uint64_t len, uint64_t at, const uint8_t* q, uint64_t qlen, uint64_t q_at,
                  uint64_t& next) {
    uint64_t a = at, b = q_at;
    for (uint32_t labels = 0; labels <= QUESTION_LABELS_MAX; labels++) {
        if (a >= len || b >= qlen) return 0;
        uint8_t la = m[a], lb = q[b];
        // Compared without lower(), so a reply has to echo the query's mixed letter case.
        // Compression pointers are refused here as well.
        if (la != lb || la >= 0x40) return 0;
        if (la == 0) {
            if (a + 5 > len || b + 5 > qlen) return 0;
            if (!mem::mem_eq(m + a + 1, q + b + 1, 4)) return 0;
            next = a + 5;
            return 1;
        }
        if (a + 1 + la > len || b + 1 + lb > qlen) return 0;
        if (!mem::mem_eq(m + a + 1, q + b + 1, la)) return 0;
        a += 1 + la;
        b += 1 + lb;
    }
    return 0;
}

int questions_skip(const uint8_t* m, uint64_t len, uint32_t count, uint64_t at, uint64_t& next) {
    uint64_t pos = at;
    for (uint32_t i = 0; i < count; i++) {
        uint64_t after = 0;
        if (!name_skip(m, len, pos, after)) return 0;
        // Type and class, two bytes each, follow the name.
        if (after + 4 > len) return 0;
        pos = after + 4;
    }
    next = pos;
    return 1;
}

int rr_read(const uint8_t* m, uint64_t len, uint64_t at, DnsRr& rr, uint64_t& next) {
    uint64_t pos = 0;
    if (!name_skip(m, len, at, pos)) return 0;
    if (pos + 10 > len) return 0;
    rr.name_at = at;
    rr.type = be16at(m, pos);
    rr.klass = be16at(m, pos + 2);
    rr.ttl = be32at(m, pos + 4);
    rr.rdata_len = be16at(m, pos + 8);
    rr.rdata_at = pos + 10;
    // The fields of rr are already filled when this test fails, so only an answer of 1 makes them
    // usable.
    if (rr.rdata_at + rr.rdata_len > len) return 0;
    next = rr.rdata_at + rr.rdata_len;
    return 1;
}

}  // namespace dnswire
