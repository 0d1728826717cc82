// The response readers (head, bodies by length, by close and chunked) and the interpretation of
// a read response: content coding, media type, Cache-Control and cookies.
#include "http/http.h"

#include "compress/deflate.h"

namespace http {

// rpos must not pass rbuf.len, or this unsigned difference wraps to a huge count.
static uint64_t unread(const HttpClient& c) { return c.rbuf.len - c.rpos; }

// An interim answer (1xx other than 101 Switching Protocols) precedes the final one on the same
// request (RFC 9110 §15.2); its status line is recognised here, and malformed lines are left to
// parse_head.
static bool interim_head(const uint8_t* h, uint64_t n) {
    // "HTTP/1.1 103 Early Hints" is interim: the search for the code starts at offset 8, skips the
    // blank and finds 1, 0, 3.
    static const char v[] = "http/1.";
    if (n < 12) return false;
    for (int i = 0; i < 7; i++)
        if ((h[i] | 0x20) != uint8_t(v[i])) return false;
    uint64_t p = 8;
    while (p < n && (h[p] == ' ' || h[p] == '\t')) p++;
    if (p + 3 > n || h[p] != '1' || h[p + 1] < '0' || h[p + 1] > '9' || h[p + 2] < '0' || h[p + 2] > '9')
        return false;
    // A fourth digit makes the line malformed, so it is not skipped here.
    if (p + 3 < n && h[p + 3] >= '0' && h[p + 3] <= '9') return false;
    return !(h[p + 1] == '0' && h[p + 2] == '1');
}

// Copies one head, up to and including its blank line, into r.head and moves rpos just behind it.
// Body bytes that came in the same read stay in the buffer for the body readers.
HeadRead read_head(HttpClient& c, HttpResp& r) {
    uint64_t from = 0;  // relative to rpos, so it survives the buffer's compaction
    uint32_t interim = 0;
    for (;;) {
        // Taken anew on each pass, because pump may have moved the buffer.
        const uint8_t* p = c.rbuf.ptr + c.rpos;
        uint64_t n = unread(c);
        bool skipped = false;
        for (uint64_t i = from; i + 4 <= n; i++) {
            if (p[i + 3] == '\n' && p[i] == '\r' && p[i + 1] == '\n' && p[i + 2] == '\r') {
                uint64_t len = i + 4;
                if (interim_head(p, len)) {
                    // Skipped whole; a server that never stops sending them is refused.
                    if (++interim > INTERIM_MAX) return {Header, 0};
                    c.rpos += len;
                    from = 0;
                    skipped = true;
                    break;
                }
                mem::buf_append(r.head, p, len);
                c.rpos += len;
                return {HttpOk, len};
            }
        }
        // The final head may already lie in the buffer behind the interim one, so the search runs
        // again before waiting for the network.
        if (skipped) continue;
        // The last three bytes may be the start of the blank-line mark. With 100 bytes searched
        // the next search starts at 97, so a mark completed by byte 101 is still found.
        if (n > 3) from = n - 3;
        // Comes after the search, so body bytes buffered behind a complete head do not count
        // against the limit.
        if (n > HEAD_MAX) return {Header, 0};
        uint8_t failed = 0;
        if (!pump(c, failed)) return {failed ? uint32_t(Recv) : uint32_t(Closed), 0};
    }
}

// Headers past the indexed ones are dropped; one that frames or types the body must not be.
static int framing_name(const uint8_t* n, uint64_t l) {
    static const char* const names[] = {"content-length", "transfer-encoding", "content-encoding", "content-type",
                                        "connection", "location"};
    for (const char* k : names) {
        uint64_t kl = 0;
        while (k[kl]) kl++;
        if (ci_eq(n, l, reinterpret_cast<const uint8_t*>(k), kl)) return 1;
    }
    return 0;
}

// Copies no header text. Each header adds four numbers to r.index: name offset, name length, value
// offset and value length, counted from the start of r.head. After "HTTP/1.1 200 OK" and its line
// end, "Content-Length: 5" gives 17, 14, 33, 1. The offsets hold only while r.head stays
// unchanged.
uint32_t parse_head(HttpResp& r) {
    const uint8_t* h = r.head.ptr;
    uint64_t n = r.head.len;
    static const char v[] = "http/1.";
    // Twelve bytes is the length of "HTTP/1.1 200"; the check also keeps the fixed offsets read
    // below inside the head.
    if (n < 12) return Status;
    for (int i = 0; i < 7; i++)
        if (low(h[i]) != uint8_t(v[i])) return Status;
    if (h[7] < '0' || h[7] > '9') return Status;
    uint64_t p = 8;
    while (p < n && is_ws(h[p])) p++;
    uint32_t st = 0;
    int digits = 0;
    while (p < n && digits < 3 && h[p] >= '0' && h[p] <= '9') {
        st = st * 10 + (h[p] - '0');
        p++;
        digits++;
    }
    if (digits != 3) return Status;
    r.status = st;
    while (p < n && h[p] != '\n') p++;
    p++;
    r.header_count = 0;
    r.index.len = 0;
    while (p < n) {
        if (h[p] == '\r' || h[p] == '\n') return HttpOk;
        if (is_ws(h[p])) return Header;  // obsolete line folding
        uint64_t colon = p;
        while (colon < n && h[colon] != ':' && h[colon] != '\n') colon++;
        // A line without a colon, or with nothing before it, fails the whole head instead of being
        // skipped.
        if (colon >= n || h[colon] == '\n' || colon == p) return Header;
        uint64_t vs = colon + 1;
        while (vs < n && is_ws(h[vs])) vs++;
        uint64_t ve = vs;
        while (ve < n && h[ve] != '\r' && h[ve] != '\n') ve++;
        // The trimmed end goes into the index, while ve keeps the true end, from which the next
        // line is found.
        uint64_t vend = ve;
        while (vend > vs && is_ws(h[vend - 1])) vend--;
        // A Set-Cookie past the limit is merely left out, but a Content-Length there fails the
        // head, since the body would be read wrongly without it.
        if (r.header_count >= HEADERS_MAX && framing_name(h + p, colon - p)) return Header;
        if (r.header_count < HEADERS_MAX) {
            u32_put(r.index, uint32_t(p));
            u32_put(r.index, uint32_t(colon - p));
            u32_put(r.index, uint32_t(vs));
            u32_put(r.index, uint32_t(vend - vs));
            r.header_count++;
        }
        p = ve;
        if (p < n && h[p] == '\r') p++;
        if (p < n && h[p] == '\n') p++;
    }
    return HttpOk;
}

// Takes what is there, up to n, without waiting; the caller pumps for more. rpos moves only once
// the bytes are in out.
uint64_t take_from_buffer(HttpClient& c, uint64_t n, Buf& out) {
    uint64_t k = unread(c) < n ? unread(c) : n;
    if (k) {
        uint64_t before = out.len;
        mem::buf_append(out, c.rbuf.ptr + c.rpos, k);
        if (out.len == before) return 0;  // no room
        c.rpos += k;
    }
    return k;
}

static const uint8_t* U(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

// out is set up for any coding, so body_decode_free may be called in each case. on is set only for
// gzip, x-gzip and deflate; with others undo_encoding decides alone.
void body_decode_new(BodyDecode& d, const uint8_t* coding, uint64_t n) {
    d.on = 0;
    mem::buf_new(d.out);
    uint32_t framing = 0;
    if (ci_eq(coding, n, U("gzip"), 4) || ci_eq(coding, n, U("x-gzip"), 6)) framing = deflate::STREAM_GZIP;
    else if (ci_eq(coding, n, U("deflate"), 7)) framing = deflate::STREAM_ZLIB;
    if (!framing) return;
    deflate::stream_new(d.z, framing, d.out);
    d.on = 1;
}

void body_decode_free(BodyDecode& d) {
    mem::buf_free(d.out);
    d.on = 0;
}

// Hands over the whole body so far, not just the new part, because out may move as it grows. The
// result is not looked at here; undo_encoding takes its verdict from stream_finish.
static void body_decode_step(BodyDecode* d, const Buf& body) {
    if (d && d->on) deflate::stream_step(d->z, body.ptr, body.len, d->out, BODY_MAX);
}

// The buffered bytes, up to n, handed to the sink; the count taken, or ~0 when the sink failed.
static uint64_t sink_from_buffer(HttpClient& c, uint64_t n) {
    uint64_t k = unread(c) < n ? unread(c) : n;
    if (k && c.sink.write(c.sink.ctx, c.rbuf.ptr + c.rpos, k) != 0) return ~uint64_t(0);
    c.rpos += k;
    return k;
}

// Reads exactly n bytes, either into out or to the sink. Bytes past n stay in the buffer, as they
// belong to the next chunk line or response. A connection that closes early gives Body.
uint32_t read_exact_body(HttpClient& c, uint64_t n, Buf& out, BodyDecode* dec) {
    if (c.sink.on) {
        uint64_t got = 0;
        for (;;) {
            const uint64_t k = sink_from_buffer(c, n - got);
            if (k == ~uint64_t(0)) return Body;
            got += k;
            // Tested before pump, so a body that is empty or already buffered does not wait for
            // the network.
            if (got >= n) return HttpOk;
            uint8_t failed = 0;
            if (!pump(c, failed)) return failed ? Recv : Body;
        }
    }
    if (n > BODY_MAX) return TooLarge;
    mem::buf_reserve(out, out.len + n);
    uint64_t got = take_from_buffer(c, n, out);
    while (got < n) {
        uint8_t failed = 0;
        if (!pump(c, failed)) return failed ? Recv : Body;
        got += take_from_buffer(c, n - got, out);
        body_decode_step(dec, out);
    }
    return HttpOk;
}

uint32_t read_until_close(HttpClient& c, Buf& out, BodyDecode* dec) {
    if (c.sink.on) {
        for (;;) {
            // The limit is one below ~0, because ~0 itself is the sign of a failed sink.
            if (sink_from_buffer(c, ~uint64_t(0) - 1) == ~uint64_t(0)) return Body;
            uint8_t failed = 0;
            if (!pump(c, failed)) return failed ? Recv : HttpOk;
        }
    }
    uint64_t total = take_from_buffer(c, BODY_MAX, out);
    for (;;) {
        if (total >= BODY_MAX) return TooLarge;
        uint8_t failed = 0;
        // Here a plain close is the normal end of the body; only a read error fails it.
        if (!pump(c, failed)) return failed ? Recv : HttpOk;
        total += take_from_buffer(c, BODY_MAX - total, out);
        body_decode_step(dec, out);
    }
}

// Puts one line into out without its line end; a bare newline is accepted too. An empty out with
// HttpOk is therefore a blank line, which read_chunked relies on.
uint32_t read_line(HttpClient& c, Buf& out) {
    out.len = 0;
    uint64_t from = 0;
    for (;;) {
        const uint8_t* p = c.rbuf.ptr + c.rpos;
        uint64_t n = unread(c);
        for (uint64_t i = from; i < n; i++) {
            if (p[i] == '\n') {
                uint64_t l = i;
                if (l > 0 && p[l - 1] == '\r') l--;
                mem::buf_append(out, p, l);
                c.rpos += i + 1;
                return HttpOk;
            }
        }
        // The bytes searched so far held no newline, so the next pass looks only at new ones.
        from = n;
        if (n > CHUNK_LINE_MAX) return Body;
        uint8_t failed = 0;
        if (!pump(c, failed)) return failed ? Recv : Body;
    }
}

int hex_value(uint8_t b) {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    return -1;
}

// Reads size line, data and line end in turn until a chunk of size 0, then the trailers. Each way
// out of the loop is a break, so the line buffer is freed. wire_len is set only on success.
uint32_t read_chunked(HttpClient& c, HttpResp& r, BodyDecode* dec) {
    Buf line;
    mem::buf_new(line);
    uint64_t total = 0;
    uint32_t e = HttpOk;
    for (;;) {
        e = read_line(c, line);
        if (e) break;
        uint64_t size = 0, i = 0;
        bool bad = false;
        for (; i < line.len; i++) {
            uint8_t b = line.ptr[i];
            // The size ends at an extension or blank: "1a;x=1" gives 1 * 16 + 10 = 26 and the rest
            // is ignored.
            if (b == ';' || b == ' ' || b == '\t') break;
            int h = hex_value(b);
            if (h < 0) {
                bad = true;
                break;
            }
            size = size * 16 + uint64_t(h);
            // Stopping as soon as the limit is passed keeps a long row of digits from overflowing
            // size.
            if (size > BODY_MAX) break;
        }
        if (bad || i == 0) {
            e = Body;
            break;
        }
        if (size > BODY_MAX) {
            e = TooLarge;
            break;
        }
        if (size == 0) {
            // Trailers are read and dropped up to the blank line; a section past the cap fails
            // the body, so no unread trailer is left to pass as the next answer.
            bool ended = false;
            // The <= leaves room for the blank line after a full TRAILER_LINES trailers.
            for (uint64_t k = 0; k <= TRAILER_LINES && !e; k++) {
                e = read_line(c, line);
                if (!e && line.len == 0) ended = true;
                if (ended) break;
            }
            if (!e && !ended) e = Body;
            if (!e) r.wire_len = total;
            break;
        }
        // The whole body is bounded like the other readers, unless it goes to a sink.
        if (!c.sink.on && total + size > BODY_MAX) {
            e = TooLarge;
            break;
        }
        r.chunks++;
        if (read_exact_body(c, size, r.body, dec) != HttpOk) {
            e = Body;
            break;
        }
        // The line end behind the data must follow at once. Anything else on that line means the
        // announced size was wrong, and the next size line could not be trusted.
        e = read_line(c, line);
        if (e) break;
        if (line.len != 0) {
            e = Body;
            break;
        }
        // Counts chunk data only, without size lines and trailers.
        total += size;
    }
    mem::buf_free(line);
    return e;
}

// Accepts digits only, so "+5" and "5, 5" fail. Leading zeros do not count towards the limit, and
// the last digit is kept, so "0" is valid. After a failure out may hold part of a number and must
// not be used.
uint32_t parse_content_length(const uint8_t* v, uint64_t n, uint64_t& out) {
    out = 0;
    if (n == 0) return Header;
    // More than 19 significant digits cannot fit; refuse rather than wrap.
    uint64_t i = 0;
    while (i + 1 < n && v[i] == '0') i++;
    if (n - i > CL_DIGITS_MAX) {
        for (uint64_t k = 0; k < n; k++)
            if (v[k] < '0' || v[k] > '9') return Header;
        return Header;
    }
    for (uint64_t k = 0; k < n; k++) {
        if (v[k] < '0' || v[k] > '9') return Header;
        if (__builtin_mul_overflow(out, 10, &out) || __builtin_add_overflow(out, uint64_t(v[k] - '0'), &out))
            return Header;
    }
    return HttpOk;
}

// Replaces r.body by its decoded form, or leaves it coded when it fails. A single known coding is
// undone; a list such as "gzip, br" matches no name and gives Encoding.
uint32_t undo_encoding(HttpResp& r, const uint8_t* coding, uint64_t n, BodyDecode* dec) {
    if (n == 0 || ci_eq(coding, n, U("identity"), 8)) return HttpOk;
    Buf tmp;
    mem::buf_new(tmp);
    const bool streamed = dec && dec->on;
    if (streamed) {
        tmp = dec->out;  // carries on with what was decoded while the body arrived
        // tmp now owns the decoded block. Without the new empty buffer, body_decode_free would
        // release the same block again.
        mem::buf_new(dec->out);
        dec->on = 0;
    }
    deflate::InflateResult res{deflate::INFL_BAD_DATA, 0};
    if (ci_eq(coding, n, U("gzip"), 4) || ci_eq(coding, n, U("x-gzip"), 6)) {
        res = streamed ? deflate::stream_finish(dec->z, r.body.ptr, r.body.len, tmp, BODY_MAX)
                       : deflate::gzip_decompress(r.body.ptr, r.body.len, tmp, BODY_MAX);
    } else if (ci_eq(coding, n, U("deflate"), 7)) {
        res = streamed ? deflate::stream_finish(dec->z, r.body.ptr, r.body.len, tmp, BODY_MAX)
                       : deflate::zlib_decompress(r.body.ptr, r.body.len, tmp, BODY_MAX);
        // Some servers send raw deflate without the zlib wrapper, so the body is tried again as
        // such from its start. Output over the limit is not tried again, as its format was already
        // understood.
        if (res.status != deflate::INFL_OK && res.status != deflate::INFL_LIMIT) {
            tmp.len = 0;
            res = deflate::inflate_into(r.body.ptr, r.body.len, tmp, BODY_MAX);
        }
    } else {
        mem::buf_free(tmp);
        return Encoding;
    }
    if (res.status == deflate::INFL_LIMIT) {
        mem::buf_free(tmp);
        return TooLarge;
    }
    if (res.status != deflate::INFL_OK) {
        mem::buf_free(tmp);
        return Encoding;
    }
    // Hand the decoded block over instead of copying it.
    Buf old = r.body;
    r.body = tmp;
    mem::buf_free(old);
    return HttpOk;
}

// Splits a value such as Text/HTML; Charset="UTF-8" into the media type Text/HTML, kept as sent,
// and the charset utf-8, in lower case and without quotes. Both are cut to the size of their
// arrays, and both stay empty when the header is missing.
void split_content_type(HttpResp& r) {
    r.media_len = 0;
    r.charset_len = 0;
    const uint8_t* v;
    uint64_t n = resp_header(r, "Content-Type", v);
    if (!v) return;
    uint64_t semi = 0;
    while (semi < n && v[semi] != ';') semi++;
    uint64_t me = semi;
    while (me > 0 && is_ws(v[me - 1])) me--;
    uint64_t ml = me < sizeof r.media ? me : sizeof r.media;
    if (ml) mem::mem_copy(r.media, v, ml);
    r.media_len = ml;
    uint64_t p = semi;
    while (p < n) {
        // p stands on a semicolon here, so this steps onto the parameter; p = e below puts it on
        // the next one or at the end.
        p++;
        uint64_t e = p;
        while (e < n && v[e] != ';') e++;
        uint64_t s = p;
        while (s < e && is_ws(v[s])) s++;
        uint64_t eq = s;
        while (eq < e && v[eq] != '=') eq++;
        if (eq < e && ci_eq(v + s, eq - s, U("charset"), 7)) {
            uint64_t vs = eq + 1;
            while (vs < e && is_ws(v[vs])) vs++;
            uint64_t ve = e;
            while (ve > vs && is_ws(v[ve - 1])) ve--;
            if (vs < ve && v[vs] == '"') {
                vs++;
                if (ve > vs && v[ve - 1] == '"') ve--;
            }
            uint64_t cl = ve - vs < sizeof r.charset ? ve - vs : sizeof r.charset;
            for (uint64_t k = 0; k < cl; k++) r.charset[k] = low(v[vs + k]);
            // The loop goes on, so the last charset wins if there are several.
            r.charset_len = cl;
        }
        p = e;
    }
}

// Returns max-age in seconds, or -1 when there is no usable one. The flags are only changed, not
// set up, so the caller passes storable as 1 and revalidate as 0. "public, max-age=60" gives 60
// and "max-age=6x" gives -1.
int64_t cache_control(const uint8_t* v, uint64_t n, uint8_t& storable, uint8_t& revalidate) {
    int64_t result = -1;
    uint64_t p = 0;
    while (p <= n) {
        uint64_t e = p;
        while (e < n && v[e] != ',') e++;
        uint64_t s = p, t = e;
        while (s < t && is_ws(v[s])) s++;
        while (t > s && is_ws(v[t - 1])) t--;
        uint64_t eq = s;
        while (eq < t && v[eq] != '=') eq++;
        if (ci_eq(v + s, eq - s, U("no-store"), 8)) storable = 0;
        else if (ci_eq(v + s, eq - s, U("no-cache"), 8)) revalidate = 1;
        else if (ci_eq(v + s, eq - s, U("max-age"), 7) && eq < t && eq + 1 < t) {
            uint64_t a = 0;
            bool ok = true;
            for (uint64_t k = eq + 1; k < t; k++) {
                if (v[k] < '0' || v[k] > '9') ok = false;
                // Bounded to about a hundred years, so stored + freshness never wraps.
                else if (a < 3153600000ull) a = a * 10 + (v[k] - '0');
            }
            if (ok) result = int64_t(a < 3153600000ull ? a : 3153600000ull);
        }
        // The last directive ends at n, so p becomes n + 1 and the loop stops.
        p = e + 1;
    }
    return result;
}

// Returns how many cookies the jar accepted; a jar without slots takes none. Each Set-Cookie
// header is handled by itself, since its date may contain a comma and joined values could not be
// split again.
uint64_t harvest_cookies(HttpClient& c, HttpResp& r, const Url& u) {
    if (c.jar.slots.len == 0) return 0;
    uint8_t secure = url::ci_equal(u.scheme, u.scheme_len, U("https"), 5) ? 1 : 0;
    uint64_t stored = 0, now = client_now(c);
    for (uint64_t i = 0; i < r.header_count; i++) {
        const uint8_t *name, *val;
        uint64_t nn, vn;
        (void)resp_header_at(r, i, name, nn, val, vn);
        if (!ci_eq(name, nn, U("Set-Cookie"), 10)) continue;
        if (httpstate::jar_set_cookie_ex(c.jar, val, vn, u.host, u.host_len, u.path, u.path_len, now, 0, secure))
            stored++;
    }
    return stored;
}

uint32_t scheme_ok(const Url& u) {
    if (url::ci_equal(u.scheme, u.scheme_len, U("https"), 5) || url::ci_equal(u.scheme, u.scheme_len, U("http"), 4))
        return HttpOk;
    return Scheme;
}

// 304 is left out because it answers a cache check and leads nowhere, and 300 because it offers a
// choice.
int status_is_redirect(uint32_t s) { return s == 301 || s == 302 || s == 303 || s == 307 || s == 308; }

}  // namespace http
