// The public suffix list: loading, normal, wildcard and exception rules, invalid hosts, the
// missing list, and the installed list beside the executable.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "net/psl.h"

namespace {

// The pointer borrows the string's storage, so a temporary built from a literal lasts just long
// enough for the call it is passed to.
const uint8_t* B(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Holds a rule file for the length of a scope: the constructor writes the text, the destructor
// deletes the file.
struct TempList {
    std::string path;
    explicit TempList(const std::string& text) {
        char tmpl[] = "/tmp/psl_XXXXXX";
        // mkstemp replaces the X's inside tmpl, so the path can be copied only after this call.
        int fd = mkstemp(tmpl);
        path = tmpl;
        // The stream takes over fd, and fclose flushes and closes both, so psl_init later reads
        // the complete text.
        FILE* f = fdopen(fd, "w");
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
    ~TempList() { std::remove(path.c_str()); }
};

TEST(Psl, Rules) {
    // No final LF; a comment, a padded line with CR and an empty line around the rules.
    TempList list("// comment\n  yy.zz\r\n\nzz\n*.xx\n!ok.xx");
    Psl p;
    psl::psl_new(p);
    ASSERT_EQ(psl::psl_init(p, list.path.c_str()), 1);
    EXPECT_EQ(psl::psl_rules(p), 4u);
    EXPECT_EQ(psl::contains(p, B("!ok.xx"), 6), 1);
    EXPECT_EQ(psl::contains(p, B("YY.ZZ"), 5), 1);
    struct Case {
        const char* host;
        uint64_t suffix, registrable;
    } cases[] = {
        {"a.b.yy.zz", 4, 2}, {"b.zz", 2, 0}, {"zz", 0, 0}, {"yy.zz", 0, 0}, {"a.b.xx", 2, 0}, {"c.a.b.xx", 4, 2},
        {"ok.xx", 3, 0}, {"a.ok.xx", 5, 2}, {"xx", 0, 0}, {"a.b.qq", 4, 2}, {"A.B.YY.ZZ", 4, 2}, {"", 0, 0},
        {".zz", 0, 0}, {"zz.", 0, 0}, {"a..zz", 0, 0},
    };
    // In "a.b.yy.zz" the suffix "yy.zz" starts at byte 4 and the registrable "b.yy.zz" at 2. For
    // "a.ok.xx" the exception beats "*.xx": the suffix shrinks to "xx" at 5 and "ok.xx" at 2
    // becomes registrable. "a.b.qq" matches no rule, so its last label counts as the suffix. A
    // suffix start of 0 covers both a host that is itself a suffix and an invalid one.
    for (const Case& c : cases) {
        std::string h = c.host;
        EXPECT_EQ(psl::psl_suffix_start(p, B(h), h.size()), c.suffix) << h;
        EXPECT_EQ(psl::psl_registrable_start(p, B(h), h.size()), c.registrable) << h;
    }
    EXPECT_EQ(psl::psl_is_public_suffix(p, B("yy.zz"), 5), 1);
    EXPECT_EQ(psl::psl_may_set_domain(p, B("yy.zz"), 5), 0);
    EXPECT_EQ(psl::psl_may_set_domain(p, B("b.zz"), 4), 1);
    EXPECT_EQ(psl::psl_is_public_suffix(p, B(""), 0), 1);
    EXPECT_EQ(psl::psl_may_set_domain(p, B(""), 0), 0);
    // A candidate too long for the work area is tried as an exact rule only.
    std::string longhost = std::string(150, 'a') + "." + std::string(150, 'b') + ".xx";
    EXPECT_EQ(psl::psl_suffix_start(p, B(longhost), longhost.size()), 151u);
    psl::psl_free(p);
    EXPECT_EQ(psl::psl_loaded(p), 0);
}

TEST(Psl, WithoutAList) {
    Psl p;
    psl::psl_new(p);
    EXPECT_EQ(psl::psl_init(p, "/nonexistent/public_suffix_list.dat"), 0);
    // After a failed load the last label still serves as suffix: "zz" at 7, which makes "yy.zz" at
    // 4 registrable.
    EXPECT_EQ(psl::psl_suffix_start(p, B("a.b.yy.zz"), 9), 7u);
    EXPECT_EQ(psl::psl_registrable_start(p, B("a.b.yy.zz"), 9), 4u);
    EXPECT_EQ(psl::contains(p, B("zz"), 2), 0);
    EXPECT_EQ(psl::label_count(B("a.b"), 3), 2u);
    // The last argument counts labels skipped from the left: two skipped leaves "c" at 4, and more
    // than there are gives the length.
    EXPECT_EQ(psl::suffix_at(B("a.b.c"), 5, 2), 4u);
    EXPECT_EQ(psl::suffix_at(B("a.b.c"), 5, 5), 5u);
}

TEST(Psl, ThePublishedList) {
    Psl p;
    psl::psl_new(p);
    // The path is relative, so the test must run from the directory that holds tests/.
    ASSERT_EQ(psl::psl_init(p, "tests/data/net/psl/public_suffix_list.dat"), 1);
    EXPECT_GT(psl::psl_rules(p), 9000u);
    std::string h = "www.example.co.uk";
    EXPECT_EQ(psl::psl_suffix_start(p, B(h), h.size()), 12u);
    EXPECT_EQ(psl::psl_registrable_start(p, B(h), h.size()), 4u);
    h = "foo.bar.kawasaki.jp";  // *.kawasaki.jp
    EXPECT_EQ(psl::psl_suffix_start(p, B(h), h.size()), 4u);
    h = "www.city.kawasaki.jp";  // !city.kawasaki.jp
    // The exception makes "city.kawasaki.jp" registrable, where the wildcard alone would have made
    // it a suffix.
    EXPECT_EQ(psl::psl_registrable_start(p, B(h), h.size()), 4u);
    psl::psl_free(p);
}

}  // namespace
