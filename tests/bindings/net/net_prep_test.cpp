// The network bindings' byte-level routines on a page's realm: origins, methods, the request
// header block with the headers a script may not send, Response records and their filtered
// headers, data: URLs, the UTF-8 conversions, and the dispatcher's routing.
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "bindings/net/net.h"
#include "bindings/page_bed.h"
#include "http/http.h"

namespace {

// Only a cast: the bytes still belong to the string, and their length has to be passed separately.
const uint8_t* B(const char* s) { return reinterpret_cast<const uint8_t*>(s); }
// Built from the stored length, so zero bytes inside a body survive the comparison.
std::string S(const Buf& b) { return std::string(reinterpret_cast<const char*>(b.ptr), b.len); }

// Gives each test a freshly loaded page. The two raw pointers lead into that page's machine, so
// they are valid no longer than p.
struct Net : ::testing::Test {
    page_bed::Page p;
    netjs::Netz* n = nullptr;
    val::Realm* realm = nullptr;
    void SetUp() override {
        ASSERT_TRUE(p.load("<!doctype html><body>"));
        n = &p.m->netz;
        realm = p.m->realm;
    }
    // The size is passed explicitly, so a string with a zero byte inside, such as "a\0b", reaches
    // the realm whole.
    uint64_t str(const std::string& s) { return netjs::ascii(realm, B(s.c_str()), s.size()).value; }
    // Reads a script string back as UTF-8. The bytes are copied into the result before the buffer
    // is freed.
    std::string text(uint64_t v) {
        Buf b;
        mem::buf_init(b);
        netjs::js_utf8(v, b);
        std::string s = S(b);
        mem::buf_free(b);
        return s;
    }
    // A Request record whose Headers hold the pairs as given (no checks on the way in).
    netjs::NetObj* request(std::initializer_list<std::pair<std::string, std::string>> pairs) {
        netjs::NetObj* r = netjs::net_obj(*n, realm, netjs::P_REQUEST, netjs::KIND_REQUEST).value;
        netjs::NetObj* h = netjs::headers_new(*n, realm).value;
        // A return of 0 means the pair was stored. EXPECT is needed here because gtest's ASSERT
        // macros work only in functions returning void.
        for (const auto& pr : pairs) EXPECT_EQ(netjs::hdr_set(*n, realm, h, str(pr.first), str(pr.second), 1), 0u);
        netjs::net_set(r, &r->ref7, val::as_value(h));
        return r;
    }
    // The Headers object keeps one flat list in which names and values alternate, so the loop
    // steps by two. The result, such as "a=1|b=2", shows order and joined duplicates in one
    // comparison.
    std::string headers_of(netjs::NetObj* resp) {
        netjs::NetObj* h = netjs::as_net(resp->ref7, netjs::KIND_HEADERS);
        const gc::GcVec* l = reinterpret_cast<const gc::GcVec*>(h->ref4);
        std::string out;
        for (uint64_t i = 0; i + 1 < gc::vec_len(l); i += 2)
            out += (out.empty() ? "" : "|") + text(gc::vec_get(l, i)) + "=" + text(gc::vec_get(l, i + 1));
        return out;
    }
    // The body vector holds one byte per element, hence the narrowing to char.
    std::string body_of(netjs::NetObj* resp) {
        const gc::GcVec* v = reinterpret_cast<const gc::GcVec*>(resp->ref6);
        std::string out;
        for (uint64_t i = 0; i < gc::vec_len(v); i++) out += char(gc::vec_get(v, i));
        return out;
    }
};

TEST_F(Net, OriginText) {
    // A port is left out only when it is the scheme's own: 443 disappears behind https but stays
    // behind http. The host is lowercased, and path and query are not part of an origin.
    const struct {
        const char* url;
        const char* origin;
    } cases[] = {
        {"https://a.example:443/x?y", "https://a.example"}, {"http://a.example:8080/", "http://a.example:8080"},
        {"http://a.example:443/", "http://a.example:443"},  {"ftp://a.example:80/", "ftp://a.example"},
        {"ftp://a.example:443/", "ftp://a.example:443"},    {"http://A.Example/p", "http://a.example"},
    };
    // One buffer serves all cases, so origin_of has to replace the earlier text; appending would
    // fail from the second case on.
    Buf b;
    mem::buf_init(b);
    for (const auto& c : cases) {
        Url u;
        url::url_new(u);
        ASSERT_TRUE(url::url_parse_rel(nullptr, B(c.url), std::strlen(c.url), u)) << c.url;
        netjs::origin_of(u, b);
        EXPECT_EQ(S(b), c.origin) << c.url;
    }
    mem::buf_free(b);
}

TEST_F(Net, MethodNormalisation) {
    // Only certain names are uppercased. "patch" keeps its lower case, and "DELETX" shows that a
    // near miss is left alone.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"get", "GET"},       {"Get", "GET"},       {"gEt", "GET"},     {"patch", "patch"},
                 {"DELETX", "DELETX"}, {"options", "OPTIONS"}, {"post", "POST"}, {"delete", "DELETE"},
                 {"0123456789012345678901234567890123456789", "0123456789012345678901234567890"}};
    for (const auto& c : cases) {
        // The 40-character method comes back as its first 31 characters: the result is cut to fit
        // this 32-byte buffer rather than written past its end.
        uint8_t buf[32] = {};
        uint64_t len = 0;
        netjs::method_norm(str(c.in), buf, &len);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), len), c.out) << c.in;
    }
}

TEST_F(Net, ForbiddenRequestHeadersNeverReachTheBlock) {
    // Names match in any case, and the two prefixes count even with nothing after the hyphen.
    const char* forbidden[] = {"Accept-Charset", "accept-encoding", "Access-Control-Request-Headers",
                               "access-control-request-method", "Connection", "CONTENT-LENGTH", "Cookie", "cookie2",
                               "Date", "DNT", "Expect", "HOST", "Keep-Alive", "ORIGIN", "Referer", "Set-Cookie", "TE",
                               "Trailer", "Transfer-Encoding", "Upgrade", "Via", "Proxy-Authorization", "proxy-",
                               "Sec-Fetch-Mode", "sec-"};
    Buf block, names;
    mem::buf_init(block);
    mem::buf_init(names);
    // Starts as neither 0 nor 1, so a later 1 proves that build_headers wrote it.
    uint8_t simple = 9;
    for (const char* f : forbidden) {
        // The buffers are reused across calls, so build_headers must clear them itself. A dropped
        // header does not cost the request its simple mark either.
        ASSERT_EQ(netjs::build_headers(*n, realm, request({{f, "v"}}), block, names, &simple), 0u);
        EXPECT_EQ(S(block), "") << f;
        EXPECT_EQ(simple, 1) << f;
    }
    // A method override naming a forbidden method is forbidden; with allowed methods it is sent.
    const struct {
        const char* name;
        const char* value;
        bool sent;
    } overrides[] = {{"X-HTTP-Method", "TRACE", false},         {"x-http-method-override", "get, connect", false},
                     {"X-Method-Override", " track ", false},    {"X-HTTP-Method-Override", "PUT", true},
                     {"X-HTTP-Method", "PUT, DELETE", true},     {"X-Other", "TRACE", true},
                     {"Proxied", "v", true},                     {"Secret", "v", true}};
    // The value is split at commas and trimmed, and one forbidden method is enough: "get, connect"
    // is dropped for its second item. X-Other may say TRACE because only the override names have
    // their values examined. "Proxied" and "Secret" lack the hyphen and so do not match the
    // prefixes.
    for (const auto& o : overrides) {
        ASSERT_EQ(netjs::build_headers(*n, realm, request({{o.name, o.value}}), block, names, &simple), 0u);
        EXPECT_EQ(block.len != 0, o.sent) << o.name << " " << o.value;
    }
    mem::buf_free(block);
    mem::buf_free(names);
}

TEST_F(Net, HeaderBlockOrderSafelistAndBadPairs) {
    Buf block, names;
    mem::buf_init(block);
    mem::buf_init(names);
    uint8_t simple = 9;
    // Both headers are on the safelist with these values, so the request stays simple and no name
    // is listed.
    ASSERT_EQ(netjs::build_headers(*n, realm, request({{"accept", "anything"}, {"content-type", "text/plain"}}), block,
                                   names, &simple),
              0u);
    EXPECT_EQ(S(block), "accept: anything\r\ncontent-type: text/plain\r\n");
    EXPECT_EQ(simple, 1);
    EXPECT_EQ(S(names), "");
    // Names are lowercased and values trimmed, so " 2 " is sent as "2". A value with CR, LF or
    // NUL, or a name with a space or colon, removes the whole pair; that keeps "Injected: 1" from
    // becoming a header line. Content-Type is listed this time because application/json is not a
    // safelisted value, while accept stays unlisted.
    ASSERT_EQ(netjs::build_headers(*n, realm,
                                   request({{"X-A", "1"}, {"accept", "x"}, {"x-b", " 2 "}, {"Content-Type", "application/json"},
                                            {"x-c", "a\r\nInjected: 1"}, {"x-d", "a\nb"}, {"x-e", std::string("a\0b", 3)},
                                            {"bad name", "v"}, {"x:f", "v"}}),
                                   block, names, &simple),
              0u);
    EXPECT_EQ(S(block), "x-a: 1\r\naccept: x\r\nx-b: 2\r\ncontent-type: application/json\r\n");
    EXPECT_EQ(simple, 0);
    EXPECT_EQ(S(names), "x-a,x-b,content-type");
    // No Headers object: an empty block, not an error.
    netjs::NetObj* bare = netjs::net_obj(*n, realm, netjs::P_REQUEST, netjs::KIND_REQUEST).value;
    // The buffers still hold the previous request's text, so the empty result also shows that they
    // are cleared on this path.
    ASSERT_EQ(netjs::build_headers(*n, realm, bare, block, names, &simple), 0u);
    EXPECT_EQ(block.len + names.len, 0u);
    EXPECT_EQ(simple, 1);
    Buf lit;
    mem::buf_init(lit);
    // Unlike the names from a Headers object, a literal name is written with its case unchanged.
    // The numbers are the byte lengths of name and value.
    netjs::add_header_lit(lit, B("Origin"), 6, B("http://a"), 8);
    EXPECT_EQ(S(lit), "Origin: http://a\r\n");
    mem::buf_free(lit);
    mem::buf_free(block);
    mem::buf_free(names);
}

TEST_F(Net, ResponseHeadersFollowTheType) {
    // Mixes CRLF with a bare LF after the first X-Count, and ends with a line without a colon and
    // one without a name; neither of those two becomes a header.
    const char* block =
        "Content-Type: text/html\r\nX-Count: 1\nSet-Cookie: a=1\r\nX-Count: 2\r\nSET-COOKIE2: b\r\n"
        "Cache-Control: no-cache\r\nX-Custom: c\r\nX-Hidden: h\r\nAccess-Control-Expose-Headers: X-Custom, "
        "Set-Cookie\r\nnocolon\r\n: empty name\r\n";
    const uint64_t bn = std::strlen(block);
    const uint64_t url = str("http://b.example/r");
    // A basic response hides just the two cookie headers. Repeated names are joined at the place
    // of the first, so X-Count reads "1, 2". The last argument comes back in flag0 and the URL in
    // ref1.
    netjs::NetObj* basic = netjs::resp_obj_roh(*n, realm, 404, B(block), bn, B("body"), 4, netjs::RESP_BASIC, url, 1).value;
    EXPECT_EQ(headers_of(basic),
              "content-type=text/html|x-count=1, 2|cache-control=no-cache|x-custom=c|x-hidden=h|"
              "access-control-expose-headers=X-Custom, Set-Cookie");
    EXPECT_EQ(basic->num0, 404u);
    EXPECT_EQ(basic->flag0, 1);
    EXPECT_EQ(body_of(basic), "body");
    EXPECT_EQ(text(basic->ref1), "http://b.example/r");
    // A CORS response keeps the safelisted names and those the server exposes. Listing Set-Cookie
    // there does not reveal it, and the expose header itself is filtered out as well.
    netjs::NetObj* cors = netjs::resp_obj_roh(*n, realm, 200, B(block), bn, B("b"), 1, netjs::RESP_CORS, url, 0).value;
    EXPECT_EQ(headers_of(cors), "content-type=text/html|cache-control=no-cache|x-custom=c");
    // Status 200, the body and the flag of 1 are all passed in, yet none can be read from the
    // object. The type in num1 is what still tells the two kinds apart.
    for (uint64_t t : {netjs::RESP_OPAQUE, netjs::RESP_OPAQUE_REDIRECT}) {
        netjs::NetObj* o = netjs::resp_obj_roh(*n, realm, 200, B(block), bn, B("b"), 1, t, url, 1).value;
        EXPECT_EQ(headers_of(o), "");
        EXPECT_EQ(o->num0, 0u);
        EXPECT_EQ(o->flag0, 0);
        EXPECT_EQ(body_of(o), "");
        EXPECT_EQ(o->num1, t);
    }
    // A "*" exposes nothing beyond the safelist: the request may have carried credentials.
    const char* star = "X-A: 1\r\nAccess-Control-Expose-Headers: *\r\n";
    netjs::NetObj* s = netjs::resp_obj_roh(*n, realm, 200, B(star), std::strlen(star), B(""), 0, netjs::RESP_CORS, url, 0).value;
    EXPECT_EQ(headers_of(s), "");
}

TEST_F(Net, ResponseFromAnAnswer) {
    HttpResp r;
    http::resp_new(r);
    TapVerdict v;
    http::verdict_new(v);
    v.status = 503;
    // The last line has no line end and must still count as a header. The verdict holds only
    // pointers to this text and to the body.
    const char* h = "Content-Type: text/plain\r\nSet-Cookie: a=1\r\nX-Count: 1\r\nX-Count: 2\r\ncache-CONTROL: x\r\n"
                    "Access-Control-Expose-Headers: x-count";
    v.head = B(h);
    v.head_len = std::strlen(h);
    v.resp_body = B("\xff\x00z");
    // The length is given by hand because the body has a zero byte in the middle, where strlen
    // would stop.
    v.resp_body_len = 3;
    ASSERT_EQ(http::fulfil(r, v), 0u);
    const uint64_t url = str("http://b.example/");
    netjs::NetObj* basic = netjs::resp_obj(*n, realm, r, netjs::RESP_BASIC, url, 0).value;
    EXPECT_EQ(headers_of(basic),
              "content-type=text/plain|x-count=1, 2|cache-control=x|access-control-expose-headers=x-count");
    EXPECT_EQ(basic->num0, 503u);
    EXPECT_EQ(body_of(basic), std::string("\xff\x00z", 3));
    // The lowercase x-count in the expose list matches X-Count, and both of its values come
    // through.
    netjs::NetObj* cors = netjs::resp_obj(*n, realm, r, netjs::RESP_CORS, url, 0).value;
    EXPECT_EQ(headers_of(cors), "content-type=text/plain|x-count=1, 2|cache-control=x");
    netjs::NetObj* opaque = netjs::resp_obj(*n, realm, r, netjs::RESP_OPAQUE, url, 0).value;
    EXPECT_EQ(headers_of(opaque) + body_of(opaque), "");
    EXPECT_EQ(opaque->num0, 0u);
    http::resp_free(r);
}

TEST_F(Net, Utf8BothWays) {
    // A sequence cut short gives one U+FFFD for its valid start, so F0 9F 98 yields one. Where the
    // second byte is already impossible, every byte is replaced by itself: ED A0 80 would be a
    // surrogate and yields three, F4 90 80 80 lies above U+10FFFF and yields four. The literals
    // are split before "A" because a hex escape would otherwise take it as another digit.
    const struct {
        const char* bytes;
        uint64_t n;
        std::vector<uint32_t> units;
    } cases[] = {
        {"\x80" "A", 2, {0xFFFD, 'A'}},
        {"\xF0\x9F\x98", 3, {0xFFFD}},
        {"\xC3", 1, {0xFFFD}},
        {"\xC3\xA4x", 3, {0xE4, 'x'}},
        {"\xF0\x9F\x98\x80", 4, {0xD83D, 0xDE00}},
        {"\xF4\x90\x80\x80", 4, {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
        {"\xED\xA0\x80", 3, {0xFFFD, 0xFFFD, 0xFFFD}},
        {"\xC0\x80", 2, {0xFFFD, 0xFFFD}},
        {"\xE2\x82" "A", 3, {0xFFFD, 'A'}},
        {"\xFF", 1, {0xFFFD}},
    };
    for (const auto& c : cases) {
        // The page's own scratch buffer is shared by all rounds, so leftovers from one conversion
        // would show up in the next.
        Result<uint64_t> s = netjs::utf8_js(realm, B(c.bytes), c.n, n->scratch_cp);
        ASSERT_TRUE(s.ok());
        std::vector<uint32_t> got;
        // Compares UTF-16 units, not characters: the four bytes F0 9F 98 80 become the pair D83D
        // DE00.
        for (uint64_t i = 0; i < val::str_len(s.value); i++) got.push_back(val::str_at(s.value, i));
        EXPECT_EQ(got, c.units) << c.bytes;
    }
    CpBuf u;
    mem::cp_init(u);
    // A lone surrogate is written out as its three bytes and not replaced. The two directions are
    // therefore not inverse here, since utf8_js turns the same bytes into three U+FFFD.
    mem::cp_push(u, 0xD800);
    EXPECT_EQ(text(val::as_value(val::str_from_units(realm, u, 0, 1).value)), "\xED\xA0\x80");
    mem::cp_clear(u);
    // With both halves present, the pair is combined into one code point and written as four
    // bytes.
    mem::cp_push(u, 0xD83D);
    mem::cp_push(u, 0xDE00);
    EXPECT_EQ(text(val::as_value(val::str_from_units(realm, u, 0, 2).value)), "\xF0\x9F\x98\x80");
    mem::cp_free(u);
}

TEST_F(Net, DataUrls) {
    // Without a media type the default is text/plain;charset=US-ASCII, and a bare ";charset=utf-8"
    // gets text/plain put in front. Base64 applies only as a last parameter after a semicolon, so
    // "text/a=base64" is an ordinary type. Padding may be missing (QQ gives "A"), but it must fit
    // if present: "QUJD=" pads a full group and fails, and five digits as in "QUJDR" fail too. A
    // fragment is cut off, and broken percent escapes stay as text.
    const struct {
        const char* url;
        bool ok;
        const char* type;
        const char* body;
    } cases[] = {
        {"data:,Hello%2C%20World%21", true, "text/plain;charset=US-ASCII", "Hello, World!"},
        {"data:;charset=utf-8,x", true, "text/plain;charset=utf-8", "x"},
        {"data:;base64,QUJD", true, "text/plain;charset=US-ASCII", "ABC"},
        {"data:text/html ; BASE64 , QU JD", true, "text/html", "ABC"},
        {"data:text/plain;base64", false, "", ""},
        {"data:;base64,QUJDR", false, "", ""},
        {"data:;base64,QUJD=", false, "", ""},
        {"data:;base64,QQ==", true, "text/plain;charset=US-ASCII", "A"},
        {"data:;base64,QQ", true, "text/plain;charset=US-ASCII", "A"},
        {"data:;base64,Q===", false, "", ""},
        {"data:;base64,QQ=A", false, "", ""},
        {"data:,a#b", true, "text/plain;charset=US-ASCII", "a"},
        {"data:,a%2", true, "text/plain;charset=US-ASCII", "a%2"},
        {"data:,a%zz", true, "text/plain;charset=US-ASCII", "a%zz"},
        {" \x01 DATA:,x", true, "text/plain;charset=US-ASCII", "x"},
        {"Data:text/a=base64,x", true, "text/a=base64", "x"},
        {"data:base64,x", true, "base64", "x"},
    };
    for (const auto& c : cases) {
        Buf h, b;
        mem::buf_init(h);
        mem::buf_init(b);
        const uint64_t len = std::strlen(c.url);
        // This test looks at the scheme alone, so it also accepts the URLs that dataurl_decode
        // then rejects, such as one without a comma.
        ASSERT_TRUE(netjs::dataurl_ist(B(c.url), len)) << c.url;
        EXPECT_EQ(netjs::dataurl_decode(B(c.url), len, h, b), c.ok) << c.url;
        if (c.ok) {
            // The type is delivered as a complete header line ending in a bare LF, a form the
            // response header parser accepts.
            EXPECT_EQ(S(h), std::string("Content-Type: ") + c.type + "\n") << c.url;
            EXPECT_EQ(S(b), c.body) << c.url;
        }
        mem::buf_free(h);
        mem::buf_free(b);
    }
    // A space before the colon spoils the scheme, and text that ends inside the word "data" is
    // simply no match.
    EXPECT_FALSE(netjs::dataurl_ist(B("data :,x"), 8));
    EXPECT_FALSE(netjs::dataurl_ist(B("  dat"), 5));
    EXPECT_FALSE(netjs::dataurl_ist(B("http://x/"), 9));
}


// The suite's table of base64 bodies (fetch/data-urls/resources/base64.json): every input behind
// "data:;base64," decodes to its bytes, or fails where the table says null.
struct B64Case {
    std::string input;
    bool ok;
    // Stays empty when ok is false, and may also be empty when ok is true.
    std::string bytes;
};

// Reads just the shape of this table, not JSON in general: an entry starts at [" with its input,
// followed by a list of byte numbers or null.
std::vector<B64Case> read_b64_table(const std::string& text) {
    std::vector<B64Case> out;
    size_t i = 0;
    // Four hex digits reach at most U+FFFF, so three bytes suffice. For example, 0xE4 becomes C3
    // A4.
    auto utf8 = [](std::string& s, uint32_t c) {
        if (c < 0x80) {
            s += char(c);
        } else if (c < 0x800) {
            s += char(0xC0 | (c >> 6));
            s += char(0x80 | (c & 0x3F));
        } else {
            s += char(0xE0 | (c >> 12));
            s += char(0x80 | ((c >> 6) & 0x3F));
            s += char(0x80 | (c & 0x3F));
        }
    };
    while ((i = text.find("[\"", i)) != std::string::npos) {
        B64Case c;
        i += 2;
        while (i < text.size() && text[i] != '"') {
            if (text[i] != '\\') {
                c.input += text[i++];
                continue;
            }
            const char e = text[i + 1];
            i += 2;
            if (e == 'u') {
                utf8(c.input, uint32_t(std::stoul(text.substr(i, 4), nullptr, 16)));
                i += 4;
            } else {
                // Any other escaped character, such as a quote or a backslash, stands for itself.
                c.input += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'f' ? '\f' : e == 'r' ? '\r' : e;
            }
        }
        // i is on the closing quote here. The next '[' or 'n' decides between a byte list and
        // null.
        i = text.find_first_of("[n", i + 1);
        c.ok = text[i] == '[';
        if (c.ok) {
            const size_t end = text.find(']', i);
            std::stringstream nums(text.substr(i + 1, end - i - 1));
            // Pieces without a digit are passed over, so an empty list gives an empty body;
            // std::stoi would throw on such a piece.
            for (std::string t; std::getline(nums, t, ',');)
                if (t.find_first_of("0123456789") != std::string::npos) c.bytes += char(std::stoi(t));
            // Resuming at the closing bracket keeps the next search from finding this entry again.
            i = end;
        }
        out.push_back(c);
    }
    return out;
}

TEST_F(Net, DataUrlBase64Table) {
    // The path is relative to the working directory, and a missing table skips the test instead of
    // failing it.
    std::ifstream f("../shared/testdata/wpt-2018/fetch/data-urls/resources/base64.json");
    if (!f) GTEST_SKIP() << "the wpt-2018 tree is not beside the checkout";
    std::stringstream ss;
    ss << f.rdbuf();
    const std::vector<B64Case> cases = read_b64_table(ss.str());
    // Guards the reader: if it stopped early, the loop below would pass after checking little or
    // nothing.
    ASSERT_GT(cases.size(), 70u);
    for (const B64Case& c : cases) {
        // The input is appended raw, without percent-encoding, so white space and non-ASCII bytes
        // reach the decoder as they are.
        const std::string url = "data:;base64," + c.input;
        Buf h, b;
        mem::buf_init(h);
        mem::buf_init(b);
        EXPECT_EQ(netjs::dataurl_decode(B(url.c_str()), url.size(), h, b), c.ok) << c.input;
        if (c.ok) EXPECT_EQ(S(b), c.bytes) << c.input;
        mem::buf_free(h);
        mem::buf_free(b);
    }
}

TEST_F(Net, DataUrlRequestsBecomeResponses) {
    netjs::NetObj* r = netjs::net_obj(*n, realm, netjs::P_REQUEST, netjs::KIND_REQUEST).value;
    uint64_t fail = 0;
    // dataurl_resp reports through two outputs. handled 1 with fail 0 brings a Response, handled 1
    // with fail 1 a broken data: URL and null, and handled 0 a URL of another scheme, which is
    // left to the caller.
    uint8_t handled = 9;
    netjs::net_set(r, &r->ref1, str("data:text/x;base64,QUJD"));
    Result<uint64_t> a = netjs::dataurl_resp(*n, realm, r, &fail, &handled);
    ASSERT_TRUE(a.ok());
    netjs::NetObj* resp = netjs::as_net(a.value, netjs::KIND_RESPONSE);
    ASSERT_NE(resp, nullptr);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(fail, 0u);
    EXPECT_EQ(resp->num0, 200u);
    EXPECT_EQ(headers_of(resp), "content-type=text/x");
    EXPECT_EQ(body_of(resp), "ABC");
    EXPECT_EQ(text(resp->ref1), "data:text/x;base64,QUJD");
    netjs::net_set(r, &r->ref1, str("data:nocomma"));
    a = netjs::dataurl_resp(*n, realm, r, &fail, &handled);
    EXPECT_EQ(a.value, val::realm_null(realm));
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(fail, 1u);
    // The previous call left a 1 here. Clearing it lets the last check show that an http URL is
    // not reported as a failure.
    fail = 0;
    netjs::net_set(r, &r->ref1, str("http://a.example/"));
    a = netjs::dataurl_resp(*n, realm, r, &fail, &handled);
    EXPECT_EQ(a.value, val::realm_null(realm));
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(fail, 0u);
}

TEST_F(Net, UnusableUrlTrace) {
    // With the trace switched off, nothing may be printed.
    EXPECT_EQ(page_bed::stderr_of([] { netjs::url_fail_trace(B("a\nb"), 3); }), "");
    interp::wurf_spur_setzen(1);
    // The line feed appears as its decimal code between '%' and ';', so one URL always takes one
    // line of the trace.
    EXPECT_EQ(page_bed::stderr_of([] { netjs::url_fail_trace(B("a\nb"), 3); }), "NR_URL len=3 a%10;b\n");
    std::string longer(500, 'x');
    // The text is cut after 400 characters, while len still reports the full 500.
    const std::string line = page_bed::stderr_of([&] { netjs::url_fail_trace(B(longer.c_str()), 500); });
    EXPECT_EQ(line, "NR_URL len=500 " + std::string(400, 'x') + "\n");
    // The switch is not tied to a page, so leaving it on would carry over into later tests.
    interp::wurf_spur_setzen(0);
}

TEST_F(Net, NetObjAndDispatcher) {
    netjs::NetObj* h = netjs::headers_new(*n, realm).value;
    // as_net is a checked cast: a wrong kind, an object of another sort and a plain undefined all
    // give null, so it can be asked about any script value.
    EXPECT_EQ(netjs::as_net(val::as_value(h), netjs::KIND_REQUEST), nullptr);
    EXPECT_EQ(netjs::as_net(val::as_value(h), netjs::KIND_HEADERS), h);
    EXPECT_EQ(netjs::as_net(val::as_value(val::realm_global(realm)), netjs::KIND_HEADERS), nullptr);
    EXPECT_EQ(netjs::as_net(val::realm_undefined(realm), netjs::KIND_HEADERS), nullptr);
    // With 12 as the prototype id the call still yields an object, only without a prototype.
    netjs::NetObj* far = netjs::net_obj(*n, realm, 12, netjs::KIND_URL).value;
    EXPECT_EQ(far->proto, nullptr);
    netjs::NetObj* s = netjs::net_obj(*n, realm, netjs::P_STORAGE, netjs::KIND_STORAGE).value;
    EXPECT_NE(s->flags & netjs::STORAGE_OBJ_BIT, 0u);
    // An id in a gap answers undefined; the DOM ids still reach the DOM dispatcher.
    Result<uint64_t> gap = netjs::net_native(realm, 41010, val::realm_undefined(realm), nullptr, 0);
    EXPECT_EQ(gap.value, val::realm_undefined(realm));
    // Without a Netz the network ids throw, and the DOM's still answer.
    domjs::host_set_netz(p.host(), nullptr);
    EXPECT_EQ(p.eval("try { new Headers(); 'none' } catch (e) { e.message }"), "in diesem Realm gibt es kein Netz");
    EXPECT_EQ(p.eval("document.createElement('p').tagName"), "P");
    // The Netz must be back before the next script, or its Headers constructor would throw as
    // above.
    domjs::host_set_netz(p.host(), n);
    EXPECT_EQ(p.eval("new Headers([['a', 'b']]).get('A')"), "b");
}

TEST_F(Net, EveryDocumentGetsAFreshNetz) {
    // Kept only for its address, to be compared with the list that the second load installs.
    gc::GcVec* first = n->protos;
    ASSERT_EQ(gc::vec_len(first), netjs::PROTO_COUNT);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(n->doc_url.host), n->doc_url.host_len), "127.0.0.1");
    EXPECT_EQ(n->doc_url.port, 8000);
    EXPECT_EQ(domjs::host_netz(p.host()), n);
    // Loading again on the same page refills the Netz in place: n stays valid, but its lists and
    // document URL are new.
    ASSERT_TRUE(p.load("<!doctype html><body>", "https://next.example/x"));
    EXPECT_NE(n->protos, first);
    EXPECT_EQ(gc::vec_len(n->tasks), 0u);
    EXPECT_EQ(n->ready, 1);
    Buf o;
    mem::buf_init(o);
    netjs::origin_of(n->doc_url, o);
    EXPECT_EQ(S(o), "https://next.example");
    mem::buf_free(o);
    EXPECT_EQ(p.eval("new Headers([['a', 'b']]).get('A')"), "b");
    // After the drop the lists are gone until the next document installs new ones.
    script::machine_document_drop(*p.m);
    EXPECT_EQ(n->protos, nullptr);
    EXPECT_EQ(n->tasks, nullptr);
}

}  // namespace
