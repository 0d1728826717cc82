// data: URLs answered without the network (media type, percent-decoding, forgiving base64), and
// the trace line of a request URL that cannot be parsed.
#include <unistd.h>

#include "bindings/net/net.h"

namespace netjs {

namespace {

bool sp_tab(uint8_t c) { return c == 0x20 || c == 0x09; }
bool b64_space(uint8_t c) { return c == 0x20 || c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D; }

// Infra's forgiving base64 decode of [p, p + n) into body; false for data it refuses.
bool forgiving_b64(const uint8_t* p, uint64_t n, Buf& body) {
    // The decoder works on a copy without whitespace, so the length and padding tests below count
    // only real characters; "Zg = =" is treated like "Zg==".
    Buf clean;
    mem::buf_init(clean);
    for (uint64_t i = 0; i < n; i++)
        if (!b64_space(p[i])) mem::buf_push(clean, p[i]);
    uint64_t m = clean.len;
    // Padding is dropped only when the whole length is a multiple of four, and two signs at most:
    // "Zg==" goes from 4 to 2. Any "=" left over reaches dataurl_b64, which answers -1, and the
    // data is refused.
    if (m != 0 && m % 4 == 0 && clean.ptr[m - 1] == '=') {
        m--;
        if (clean.ptr[m - 1] == '=') m--;
    }
    // A remainder of one character would carry just 6 bits, too few for a byte, so such a length
    // is refused.
    bool ok = m % 4 != 1;
    uint64_t acc = 0;
    uint32_t bits = 0;
    for (uint64_t i = 0; ok && i < m; i++) {
        const int32_t v = dataurl_b64(clean.ptr[i]);
        if (v < 0) {
            ok = false;
            break;
        }
        // At most 6 bits wait from earlier turns, so 12 is the peak and the 24-bit mask loses
        // nothing. For "Zg", 25 and 32 give 1632 with 12 bits; shifted right by 4 that is 102, the
        // byte "f", and the 4 bits left at the end are dropped.
        acc = ((acc << 6) | uint64_t(v)) & 0xFFFFFF;
        bits += 6;
        if (bits >= 8) {
            mem::buf_push(body, uint8_t((acc >> (bits - 8)) & 0xFF));
            bits -= 8;
        }
    }
    mem::buf_free(clean);
    // On false, body may already hold the bytes decoded before the bad character, so a caller has
    // to discard it.
    return ok;
}

}  // namespace

int32_t dataurl_hex(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int32_t dataurl_b64(uint8_t c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Tests only the scheme, in any letter case and after leading blanks or control bytes. "data:x"
// passes here although dataurl_decode refuses it for want of a comma.
bool dataurl_ist(const uint8_t* url, uint64_t n) {
    uint64_t p = 0;
    while (p < n && url[p] <= 0x20) p++;
    if (n - p < 5) return false;
    return dataurl_lc(url[p]) == 'd' && dataurl_lc(url[p + 1]) == 'a' && dataurl_lc(url[p + 2]) == 't' &&
           dataurl_lc(url[p + 3]) == 'a' && url[p + 4] == ':';
}

// Appends to header and body without emptying them, so both must come in initialised and empty.
bool dataurl_decode(const uint8_t* url, uint64_t n, Buf& header, Buf& body) {
    uint64_t p = 0;
    while (p < n && url[p] <= 0x20) p++;
    if (n - p < 5) return false;
    const uint64_t start = p + 5;
    // The fragment is cut before trailing blanks are trimmed, so blanks standing before "#" go
    // too.
    uint64_t end = start;
    while (end < n && url[end] != '#') end++;
    while (end > start && url[end - 1] <= 0x20) end--;
    uint64_t comma = start;
    while (comma < end && url[comma] != ',') comma++;
    if (comma >= end) return false;
    uint64_t ms = start, me = comma;
    while (ms < comma && sp_tab(url[ms])) ms++;
    while (me > ms && sp_tab(url[me - 1])) me--;
    uint64_t te = me;
    bool base64 = false;
    // The marker is matched backwards from the end of the media type and counts only after a ";",
    // with spaces allowed between. "text/plain; base64" leaves te just behind "plain"; ";base64"
    // leaves te == ms, which selects the default type below.
    if (me - ms >= 6 && dataurl_lc(url[me - 6]) == 'b' && dataurl_lc(url[me - 5]) == 'a' &&
        dataurl_lc(url[me - 4]) == 's' && dataurl_lc(url[me - 3]) == 'e' && url[me - 2] == '6' && url[me - 1] == '4') {
        uint64_t k = me - 6;
        while (k > ms && url[k - 1] == ' ') k--;
        if (k > ms && url[k - 1] == ';') {
            te = k - 1;
            while (te > ms && url[te - 1] == ' ') te--;
            base64 = true;
        }
    }
    mem::buf_append(header, "Content-Type: ", 14);
    if (te == ms) {
        mem::buf_append(header, "text/plain;charset=US-ASCII", 27);
    } else {
        // Parameters without a type get the default one in front: ";charset=utf-8" becomes
        // "text/plain;charset=utf-8".
        if (url[ms] == ';') mem::buf_append(header, "text/plain", 10);
        mem::buf_append(header, url + ms, te - ms);
    }
    mem::buf_push(header, '\n');
    Buf data;
    mem::buf_init(data);
    for (uint64_t i = comma + 1; i < end; i++) {
        // Both digits must lie before end. "%41" gives 4 * 16 + 1 = 65, "A"; an incomplete or
        // malformed escape such as "%4" or "%zz" stays as written.
        if (url[i] == '%' && i + 2 < end && dataurl_hex(url[i + 1]) >= 0 && dataurl_hex(url[i + 2]) >= 0) {
            mem::buf_push(data, uint8_t(dataurl_hex(url[i + 1]) * 16 + dataurl_hex(url[i + 2])));
            i += 2;
            continue;
        }
        mem::buf_push(data, url[i]);
    }
    bool ok = true;
    // Base64 runs on the percent-decoded bytes, so "%3D" serves as padding just like "=".
    if (base64)
        ok = forgiving_b64(data.ptr, data.len, body);
    else if (data.len)
        mem::buf_append(body, data.ptr, data.len);
    mem::buf_free(data);
    return ok;
}

// With *handled 0 the request is not a data URL and is still the caller's to send. With *handled 1
// it is finished: either a Response, or null and *fail_code 1. *fail_code is written only on that
// failure, so the caller must set it to 0 first.
Result<uint64_t> dataurl_resp(Netz& n, Realm* realm, NetObj* request, uint64_t* fail_code, uint8_t* handled) {
    *handled = 0;
    if (!request) return {STATUS_OK, val::realm_null(realm)};
    Buf url;
    mem::buf_init(url);
    js_utf8(request->ref1, url);
    if (!dataurl_ist(url.ptr, url.len)) {
        mem::buf_free(url);
        return {STATUS_OK, val::realm_null(realm)};
    }
    *handled = 1;
    Buf header, body;
    mem::buf_init(header);
    mem::buf_init(body);
    Result<uint64_t> out{STATUS_OK, val::realm_null(realm)};
    if (dataurl_decode(url.ptr, url.len, header, body)) {
        Result<NetObj*> r =
            resp_obj_roh(n, realm, 200, header.ptr, header.len, body.ptr, body.len, RESP_BASIC, request->ref1, 0);
        out = r.ok() ? Result<uint64_t>{STATUS_OK, val::as_value(r.value)} : Result<uint64_t>{r.status, 0};
    } else {
        *fail_code = 1;
    }
    mem::buf_free(url);
    mem::buf_free(header);
    mem::buf_free(body);
    return out;
}

void url_fail_trace(const uint8_t* url, uint64_t n) {
    if (!interp::wurf_spur_an()) return;
    Buf line;
    mem::buf_init(line);
    mem::buf_append(line, "NR_URL len=", 11);
    // The full length is printed even though the loop below stops after 400 bytes, so a cut line
    // can be recognised.
    mem::buf_push_dec(line, n);
    mem::buf_push(line, ' ');
    for (uint64_t i = 0; i < n && i < 400; i++) {
        const uint8_t c = url[i];
        if (c >= 0x20 && c <= 0x7E) {
            mem::buf_push(line, c);
        } else {
            // Other bytes appear as "%", their decimal value and ";": a line feed becomes "%10;",
            // which keeps the trace on one line.
            mem::buf_push(line, '%');
            mem::buf_push_dec(line, c);
            mem::buf_push(line, ';');
        }
    }
    mem::buf_push(line, '\n');
    uint64_t at = 0;
    while (at < line.len) {
        // A short write is continued from where it stopped; an error or a zero ends the trace
        // silently, as it must not disturb the request.
        const ssize_t w = ::write(2, line.ptr + at, line.len - at);
        if (w <= 0) break;
        at += uint64_t(w);
    }
    mem::buf_free(line);
}

}  // namespace netjs
