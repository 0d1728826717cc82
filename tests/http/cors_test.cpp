// CORS decisions.
#include "http/cors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
// Exercises the CORS decision functions on literal inputs: simple methods and headers, list
// matching with wildcards, origin comparison, and whether a response may be read or a preflight is
// required. The functions take a pointer and a byte length, so the helpers turn a C string into
// such a pair. No check depends on the result of an earlier one, apart from the parsed URLs.
const uint8_t* B(const char* s) { return reinterpret_cast<const uint8_t*>(s); }
uint64_t L(const char* s) { return strlen(s); }
}  // namespace

TEST(Cors, SafelistsAndLists) {
    for (const char* m : {"GET", "HEAD", "POST"}) EXPECT_EQ(cors::is_simple_method(B(m), L(m)), 1) << m;
    for (const char* m : {"get", "Post", "OPTIONS", "PUT"}) EXPECT_EQ(cors::is_simple_method(B(m), L(m)), 0) << m;
    struct H {
        const char *n, *v;
        int ok;
    } hs[] = {{"accept", "x", 1},           {"Range", "bytes=1-", 1},  {"Content-Type", "text/plain; charset=utf-8", 1},
              {"Content-Type", "text/plain  ", 1}, {"Content-Type", " text/plain", 0}, {"Content-Type", "text/plain\t", 0},
              {"Content-Type", "application/json", 0}, {"X-Other", "", 0}};
    // Spaces after the media type are tolerated, while a space before it or a tab after it makes
    // the header fail.
    for (const H& h : hs) EXPECT_EQ(cors::is_simple_header(B(h.n), L(h.n), B(h.v), L(h.v)), h.ok) << h.n << h.v;
    // The length 10 takes in the empty item and the final space; neither stops the lower-case put
    // from matching PUT.
    EXPECT_EQ(cors::in_list(B("GET,, put "), 10, B("PUT"), 3, 0), 1);
    EXPECT_EQ(cors::in_list(B("*"), 1, B("X"), 1, 0), 0);
    EXPECT_EQ(cors::in_list(B("*"), 1, B("X"), 1, 1), 1);
    EXPECT_EQ(cors::in_list(B(""), 0, B("X"), 1, 1), 0);
}

TEST(Cors, OriginsAndVerdicts) {
    Url a, b, c;
    ASSERT_TRUE(url::url_parse(B("https://Ex.test:443/"), 20, a));
    ASSERT_TRUE(url::url_parse(B("https://ex.test/x"), 17, b));
    ASSERT_TRUE(url::url_parse(B("http://ex.test/"), 15, c));
    EXPECT_EQ(cors::same_origin(a, b), 1);
    EXPECT_EQ(cors::same_origin(b, c), 0);
    const char* o = "https://a.test";
    EXPECT_EQ(cors::allow_origin_ok(B("*"), 1, B(o), L(o), 0), 1);
    // The last argument rules out the wildcard: "*" passes with 0 and fails with 1, where the
    // origin itself must be named.
    EXPECT_EQ(cors::allow_origin_ok(B("*"), 1, B(o), L(o), 1), 0);
    EXPECT_EQ(cors::allow_origin_ok(B("HTTPS://A.TEST"), 14, B(o), L(o), 1), 1);
    EXPECT_EQ(cors::allow_origin_ok(B(" *"), 2, B(o), L(o), 0), 0);
    EXPECT_EQ(cors::response_readable(1, B(o), L(o), B("TRUE"), 4, B(o), L(o), 1), 1);
    EXPECT_EQ(cors::response_readable(1, B(o), L(o), B(""), 0, B(o), L(o), 1), 0);
    EXPECT_EQ(cors::response_readable(0, B(""), 0, B(""), 0, B(o), L(o), 1), 1);
    EXPECT_EQ(cors::preflight_ok(B("*"), 1, B(""), 0, B("*"), 1, B(o), L(o), B("PUT"), 3, 0), 1);
    EXPECT_EQ(cors::preflight_ok(B("*"), 1, B("true"), 4, B("*"), 1, B(o), L(o), B("PUT"), 3, 1), 0);
    EXPECT_EQ(cors::needs_preflight(0, B("DELETE"), 6, 0), 0);
    EXPECT_EQ(cors::needs_preflight(1, B("DELETE"), 6, 1), 1);
    // GET is simple by itself, so the 0 at the end is what forces the preflight here.
    EXPECT_EQ(cors::needs_preflight(1, B("GET"), 3, 0), 1);
    EXPECT_EQ(cors::header_allowed_by(B("x-a, *"), 6, B("X-B"), 3, 1), 0);
}
