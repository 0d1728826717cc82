// The multipart/form-data body of a pair list: one section per pair between boundaries that are
// drawn fresh for every body, names escaped and line breaks made CRLF, so no name or value can
// close a section or start another.
#include "bindings/net/net_form.h"
#include "platform/random.h"

namespace netjs {

namespace {

constexpr char PREFIX[] = "----VuskGrenze";
constexpr char DISPOSITION[] = "Content-Disposition: form-data; name=\"";
constexpr char TYPE[] = "multipart/form-data; boundary=";

void crlf(Buf& b) {
    mem::buf_push(b, '\r');
    mem::buf_push(b, '\n');
}

// A name: line breaks become CRLF first, then CR, LF and '"' are written percent-escaped.
void push_name(const uint8_t* p, uint64_t n, Buf& b) {
    for (uint64_t i = 0; i < n; i++) {
        const uint8_t c = p[i];
        if (c == '\r' || c == '\n') {
            mem::buf_append(b, "%0D%0A", 6);
            if (c == '\r' && i + 1 < n && p[i + 1] == '\n') i++;
        } else if (c == '"') {
            mem::buf_append(b, "%22", 3);
        } else {
            mem::buf_push(b, c);
        }
    }
}

// A value: CR, LF and CRLF each become CRLF; every other byte as it is.
void push_value(const uint8_t* p, uint64_t n, Buf& b) {
    for (uint64_t i = 0; i < n; i++) {
        const uint8_t c = p[i];
        if (c == '\r' || c == '\n') {
            crlf(b);
            if (c == '\r' && i + 1 < n && p[i + 1] == '\n') i++;
        } else {
            mem::buf_push(b, c);
        }
    }
}

}  // namespace

bool multipart_boundary(uint8_t out[BOUNDARY_N]) {
    uint8_t raw[16];
    if (rng::random_source(raw, sizeof raw) == rng::SOURCE_NONE) return false;
    static constexpr char HEX[] = "0123456789abcdef";
    mem::mem_copy(out, PREFIX, BOUNDARY_PREFIX_N);
    for (uint64_t i = 0; i < 16; i++) {
        out[BOUNDARY_PREFIX_N + 2 * i] = uint8_t(HEX[raw[i] >> 4]);
        out[BOUNDARY_PREFIX_N + 2 * i + 1] = uint8_t(HEX[raw[i] & 15]);
    }
    return true;
}

bool multipart_encode(Netz& n, Realm* realm, const NetObj* o, Buf& body, Buf& type) {
    (void)n;
    (void)realm;
    body.len = 0;
    type.len = 0;
    uint8_t bound[BOUNDARY_N];
    if (!multipart_boundary(bound)) return false;
    const gc::GcVec* list = reinterpret_cast<const gc::GcVec*>(o->ref4);
    const uint64_t pairs = gc::vec_len(list) / 2;
    Buf text;
    mem::buf_init(text);
    for (uint64_t k = 0; k < pairs; k++) {
        mem::buf_append(body, "--", 2);
        mem::buf_append(body, bound, BOUNDARY_N);
        crlf(body);
        mem::buf_append(body, DISPOSITION, sizeof DISPOSITION - 1);
        text.len = 0;
        usv_utf8(gc::vec_get(list, 2 * k), text);
        push_name(text.ptr, text.len, body);
        mem::buf_push(body, '"');
        crlf(body);
        crlf(body);
        text.len = 0;
        usv_utf8(gc::vec_get(list, 2 * k + 1), text);
        push_value(text.ptr, text.len, body);
        crlf(body);
    }
    mem::buf_free(text);
    mem::buf_append(body, "--", 2);
    mem::buf_append(body, bound, BOUNDARY_N);
    mem::buf_append(body, "--", 2);
    crlf(body);
    mem::buf_append(type, TYPE, sizeof TYPE - 1);
    mem::buf_append(type, bound, BOUNDARY_N);
    return true;
}

}  // namespace netjs
