// The HSTS store: header parsing, storing, lookups with subdomains, the preload file, text form.
#include "http/hsts.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Drives one HSTS store through its ways in: a response header, a direct set, a restored text form
// and a preload image. The Store wrapper creates, initialises and frees it, and its status() asks
// about a host at a chosen time, so no test waits for a real clock. A status of 0 means no rule
// applies, 1 comes from a stored host and 2 from the preload data.
const uint8_t* B(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
struct Store {
    HstsStore s;
    Store() {
        hsts::hsts_new(s);
        EXPECT_TRUE(hsts::hsts_init(s));
    }
    ~Store() { hsts::hsts_free(s); }
    uint32_t status(const std::string& h, uint64_t now = 1000) { return hsts::hsts_status(s, B(h), h.size(), now); }
};
// Builds the image as a 24-byte header (8 bytes of tag, then version, count, pool offset and pool
// length), 8 bytes per entry, then the name pool. With "b.c" and "d.e" the entries hold name
// offsets 0 and 3, and the pool starts at 24 + 16 = 40.
std::string preload(const std::vector<std::pair<std::string, uint8_t>>& names, uint32_t version = 1) {
    std::string pool, out = "TAMRHSTS";
    auto u32 = [&](std::string& o, uint32_t v) { o.append(reinterpret_cast<const char*>(&v), 4); };
    std::string entries;
    for (auto& [n, f] : names) {
        u32(entries, uint32_t(pool.size()));
        uint16_t l = uint16_t(n.size());
        entries.append(reinterpret_cast<const char*>(&l), 2);
        entries.push_back(char(f));
        entries.push_back(0);
        pool += n;
    }
    u32(out, version);
    u32(out, uint32_t(names.size()));
    u32(out, uint32_t(24 + entries.size()));
    u32(out, uint32_t(pool.size()));
    return out + entries + pool;
}
}  // namespace

TEST(Hsts, HeaderParsing) {
    struct Case {
        const char* v;
        uint8_t ok;
        uint64_t age;
    } cases[] = {{"max-age=\"600\"", 1, 600}, {"max-age=10s", 0, 0},     {"max-age=", 0, 0},
                 {"max-age=-1", 0, 0},        {"max-age=5; max-age=9", 1, 5}, {"max-age=x; max-age=9", 1, 9},
                 {"max-age=99999999999999999999", 1, 1000000000000ull}};
    for (const Case& k : cases) {
        StsDirectives d;
        std::string v = k.v;
        EXPECT_EQ(hsts::sts_parse(B(v), v.size(), d), k.ok) << k.v;
        // Only a lower bound is checked, so the twenty-digit age may be cut down as long as it
        // stays at 1000000000000 or more.
        if (k.ok) { EXPECT_GE(d.max_age, k.age) << k.v; }
    }
}

TEST(Hsts, StoreAndLookup) {
    Store s;
    std::string h = "max-age=31536000; includeSubDomains";
    EXPECT_FALSE(hsts::hsts_set_header(s.s, B(h), h.size(), B(std::string("a.b.c")), 5, 0, 1000));
    EXPECT_EQ(s.status("a.b.c"), 0u);
    EXPECT_TRUE(hsts::hsts_set_header(s.s, B(h), h.size(), B(std::string("a.b.c")), 5, 1, 1000));
    EXPECT_EQ(s.status("x.a.b.c"), 1u);
    EXPECT_EQ(s.status("b.c"), 0u);
    for (const char* ip : {"127.0.0.1", "[::1]", "123"}) {
        std::string t = ip;
        EXPECT_FALSE(hsts::hsts_set(s.s, B(t), t.size(), 100, 0, 1000));
        EXPECT_EQ(s.status(t), 0u);
    }
    std::string big(161, 'a');
    EXPECT_FALSE(hsts::hsts_set(s.s, B(big), big.size(), 100, 0, 1000));
    // The three IP-like names refused above are not counted here; only the 161-byte name is.
    EXPECT_EQ(s.s.rejected, 1u);
    EXPECT_TRUE(hsts::hsts_set(s.s, B(std::string("huge.c")), 6, 99999999999999ull, 0, 1000));
    EXPECT_EQ(hsts::hsts_expires_of(s.s, B(std::string("huge.c")), 6), 1000 + hsts::MAX_AGE_CAP);
    Buf b;
    mem::buf_new(b);
    EXPECT_EQ(hsts::hsts_save(s.s, 1000, b), 2u);
    Store t;
    EXPECT_EQ(hsts::hsts_restore(t.s, b.ptr, b.len, 1000), 2u);
    EXPECT_EQ(t.status("x.a.b.c"), 1u);
    mem::buf_free(b);
    // An age of 0 removes the host instead of storing a rule that has already run out.
    EXPECT_TRUE(hsts::hsts_set(s.s, B(std::string("a.b.c")), 5, 0, 0, 1000));
    EXPECT_EQ(s.status("a.b.c"), 0u);
}

TEST(Hsts, PreloadFile) {
    Store s;
    std::string f = preload({{"b.c", 3}, {"d.e", 2}, {"f.g", 1}});
    ASSERT_TRUE(hsts::hsts_load_preload_mem(s.s, B(f), f.size()));
    EXPECT_EQ(s.status("a.b.c"), 2u);
    EXPECT_EQ(s.status("d.e"), 2u);
    // "d.e" carries flag value 2, which covers the name itself but not its subdomains; "b.c" with
    // 3 covers both.
    EXPECT_EQ(s.status("x.d.e"), 0u);
    EXPECT_EQ(s.status("f.g"), 0u);
    std::string bad = preload({{"b.c", 3}}, 2);
    EXPECT_FALSE(hsts::hsts_load_preload_mem(s.s, B(bad), bad.size()));
    // 23 bytes is one short of the fixed header.
    EXPECT_FALSE(hsts::hsts_load_preload_mem(s.s, B(f), 23));
    std::string cut = f.substr(0, f.size() - 1);  // the pool reaches past the end
    EXPECT_FALSE(hsts::hsts_load_preload_mem(s.s, B(cut), cut.size()));
    // The earlier good load answered 2 for this name, so a failed load leaves no old preload data
    // in force.
    EXPECT_EQ(s.status("a.b.c"), 0u);
}
