// The DNS message format: name encoding limits, the letter-case mix, name walking with
// compression pointers, the byte-exact question echo and record reading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/dnswire.h"

namespace {

using Bytes = std::vector<uint8_t>;
// A literal argument becomes a temporary string, so the pointer holds only within the call it is
// written in. Callers pass the length separately.
const uint8_t* B(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

std::string label(size_t n) { return std::string(n, 'a'); }

TEST(DnsWire, EncodedLength) {
    // Each label costs a length byte and the name a closing zero: 1+1+1+1+1 = 5. One trailing dot
    // changes nothing.
    EXPECT_EQ(dnswire::qname_len_of(B("a.b"), 3), 5u);
    EXPECT_EQ(dnswire::qname_len_of(B("a.b."), 4), 5u);
    // Zero means refusal. Empty labels are refused wherever they stand, and so are the lone dot
    // and the empty text.
    const char* bad[] = {".a", "a..b", "a.b..", ".", ""};
    for (const char* t : bad) EXPECT_EQ(dnswire::qname_len_of(B(t), strlen(t)), 0u) << t;
    EXPECT_EQ(dnswire::qname_len_of(B(label(63)), 63), 65u);
    EXPECT_EQ(dnswire::qname_len_of(B(label(64)), 64), 0u);
    // Four labels of 63 need 257 bytes; 63+63+63+61 make exactly 255.
    std::string n255 = label(63) + "." + label(63) + "." + label(63) + "." + label(61);
    // The limit applies to encoded bytes, not to the text, which has 253 characters here; the
    // first length byte and the closing zero make up the difference.
    EXPECT_EQ(dnswire::qname_len_of(B(n255), n255.size()), 255u);
    std::string n256 = label(63) + "." + label(63) + "." + label(63) + "." + label(62);
    EXPECT_EQ(dnswire::qname_len_of(B(n256), n256.size()), 0u);
}

TEST(DnsWire, CaseMixAndQuery) {
    Buf b;
    mem::buf_init(b);
    // Bit i of the mix raises letter i, lowest bit first: 0b101 raises a and c and leaves b, d and
    // e lower.
    ASSERT_EQ(dnswire::qname_push(b, B("abc.de"), 6, 0b101, 1), 1);
    // The explicit size of 8 keeps the closing zero byte, at which a plain C string would end.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.ptr), b.len), std::string("\3AbC\2de\0", 8));
    b.len = 0;
    // With the last argument 1, the mix alone decides the case, so a mix of 0 lowers the typed
    // capitals.
    ASSERT_EQ(dnswire::qname_push(b, B("ABC.De"), 6, 0, 1), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.ptr), b.len), std::string("\3abc\2de\0", 8));
    b.len = 0;
    // With the last argument 0, the mix is ignored even with all bits set, and the name keeps its
    // typed case.
    ASSERT_EQ(dnswire::qname_push(b, B("ABC.De"), 6, ~0ull, 0), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.ptr), b.len), std::string("\3ABC\2De\0", 8));
    // Letters past the 64th stay lower case.
    b.len = 0;
    // The second label's letters start at 42, after 1+40 bytes and its own length byte. Its 24th
    // letter is the 64th overall (40+24) and takes the last bit; the dot uses none.
    std::string long_name = label(40) + "." + label(40);
    ASSERT_EQ(dnswire::qname_push(b, B(long_name), long_name.size(), ~0ull, 1), 1);
    EXPECT_EQ(b.ptr[1 + 39], 'A');
    EXPECT_EQ(b.ptr[42 + 23], 'A');
    EXPECT_EQ(b.ptr[42 + 24], 'a');
    // The buffer still holds the long name here, yet the result must match exactly, so query_build
    // starts from an empty buffer.
    ASSERT_EQ(dnswire::query_build(b, 0xBEEF, B("x.y"), 3, 28, 0, 0), 1);
    // Header first: the id in network order, flags with recursion desired, one question. Then the
    // name, type 28 and class 1.
    Bytes want = {0xBE, 0xEF, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 'x', 1, 'y', 0, 0, 28, 0, 1};
    EXPECT_EQ(Bytes(b.ptr, b.ptr + b.len), want);
    EXPECT_EQ(dnswire::query_build(b, 1, B(".x"), 2, 1, 0, 0), 0);
    mem::buf_free(b);
}

// A message of a header and whatever follows.
Bytes msg(const Bytes& tail) {
    // Twelve zero bytes stand for the header, so the tail begins at offset 12, the base for the
    // pointer values below.
    Bytes m(12, 0);
    m.insert(m.end(), tail.begin(), tail.end());
    return m;
}

TEST(DnsWire, NameWalking) {
    Buf out;
    mem::buf_init(out);
    uint64_t next = 0;
    // "Ab.c" at 12, then a pointer to it at 18.
    Bytes m = msg({2, 'A', 'b', 1, 'c', 0, 0xC0, 12});
    // Reading lowers the letters. next is 20, just past the two pointer bytes at 18, not past the
    // name they lead to.
    ASSERT_EQ(dnswire::name_read(m.data(), m.size(), 18, out, next), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.ptr), out.len), "ab.c");
    EXPECT_EQ(next, 20u);
    // The comparison ignores case and trailing dots of the given text, but needs the whole name:
    // "ab" alone does not equal "ab.c".
    EXPECT_EQ(dnswire::name_eq_ci(m.data(), m.size(), 18, B("AB.C.."), 6), 1);
    EXPECT_EQ(dnswire::name_eq_ci(m.data(), m.size(), 18, B("ab"), 2), 0);
    // A pointer to itself or forward refuses; reserved label types refuse.
    Bytes self = msg({0xC0, 12});
    EXPECT_EQ(dnswire::name_skip(self.data(), self.size(), 12, next), 0);
    // Offset 14 holds a valid empty name, so the refusal comes from the direction alone. Strictly
    // backward jumps cannot form a loop.
    Bytes fwd = msg({0xC0, 14, 0});
    EXPECT_EQ(dnswire::name_skip(fwd.data(), fwd.size(), 12, next), 0);
    for (uint8_t t : {uint8_t(0x40), uint8_t(0x80)}) {
        Bytes r = msg({t, 'a', 0});
        EXPECT_EQ(dnswire::name_skip(r.data(), r.size(), 12, next), 0);
    }
    // A chain of backward pointers: 16 are followed, 17 refuse.
    for (int count : {16, 17}) {
        Bytes c = msg({0});
        for (int i = 0; i < count; i++) {
            // The first pointer aims at the zero byte at 12, one back from the end; each later one
            // aims at the two-byte pointer before it. The walk starts at the last pointer and
            // follows the whole chain.
            uint64_t prev = c.size() - (i == 0 ? 1 : 2);
            c.push_back(uint8_t(0xC0 | prev >> 8));
            c.push_back(uint8_t(prev));
        }
        EXPECT_EQ(dnswire::name_skip(c.data(), c.size(), c.size() - 2, next), count == 16 ? 1 : 0) << count;
    }
    // Text of 255 bytes reads, 256 does not.
    for (int extra : {0, 1}) {
        // 63 x 4 with dots is 255; 63 x 3, 62 and 1 is 256.
        Bytes t;
        for (int l = 0; l < 3; l++) {
            t.push_back(63);
            t.insert(t.end(), 63, 'a');
        }
        // This limit counts text with its dots, 4*63+3 = 255, unlike the encoder's: on the wire
        // the accepted name takes 257 bytes.
        t.push_back(uint8_t(extra ? 62 : 63));
        t.insert(t.end(), extra ? 62 : 63, 'a');
        if (extra) t.insert(t.end(), {1, 'a'});
        t.push_back(0);
        Bytes tm = msg(t);
        EXPECT_EQ(dnswire::name_read(tm.data(), tm.size(), 12, out, next), extra ? 0 : 1);
    }
    // Running past the end refuses.
    Bytes cut = msg({5, 'a', 'b'});
    EXPECT_EQ(dnswire::name_skip(cut.data(), cut.size(), 12, next), 0);
    mem::buf_free(out);
}

TEST(DnsWire, QuestionEchoAndRecords) {
    Buf q;
    mem::buf_init(q);
    ASSERT_EQ(dnswire::query_build(q, 7, B("ab.c"), 4, 1, 0b1, 1), 1);
    Bytes qb(q.ptr, q.ptr + q.len);
    uint64_t next = 0;
    Bytes same(qb);
    EXPECT_EQ(dnswire::question_same(same.data(), same.size(), 12, qb.data(), qb.size(), 12, next), 1);
    EXPECT_EQ(next, qb.size());
    Bytes cased(qb);
    // Offset 12 is the length byte, so 13 is the first letter. The name is compared byte for byte,
    // which makes the letter mix part of what an answer must repeat.
    cased[13] = 'a';  // the query wrote 'A'
    EXPECT_EQ(dnswire::question_same(cased.data(), cased.size(), 12, qb.data(), qb.size(), 12, next), 0);
    Bytes typed(qb);
    // The last four bytes are type and class, so this is the low byte of the type.
    typed[typed.size() - 3] = 28;
    EXPECT_EQ(dnswire::question_same(typed.data(), typed.size(), 12, qb.data(), qb.size(), 12, next), 0);
    // The same name through a compression pointer does not count as an echo.
    Bytes ptr = msg({2, 'A', 'b', 1, 'c', 0, 0, 1, 0, 1});
    Bytes viaptr = ptr;
    viaptr.push_back(0xC0);
    viaptr.push_back(12);
    viaptr.insert(viaptr.end(), {0, 1, 0, 1});
    // The second question starts at 22: 12 header bytes, 6 for the name, 4 for type and class.
    EXPECT_EQ(dnswire::question_same(viaptr.data(), viaptr.size(), 22, qb.data(), qb.size(), 12, next), 0);
    // A record after the question.
    Bytes rr = qb;
    // Owner as a pointer to 12, type 1, class 1, a TTL of 0x00000100 = 256, data length 4, then
    // the four data bytes.
    rr.insert(rr.end(), {0xC0, 12, 0, 1, 0, 1, 0, 0, 1, 0, 0, 4, 9, 8, 7, 6});
    DnsRr r = dnswire::rr_zero();
    ASSERT_EQ(dnswire::questions_skip(rr.data(), rr.size(), 1, 12, next), 1);
    ASSERT_EQ(dnswire::rr_read(rr.data(), rr.size(), next, r, next), 1);
    EXPECT_EQ(r.type, 1u);
    EXPECT_EQ(r.klass, 1u);
    EXPECT_EQ(r.ttl, 256u);
    EXPECT_EQ(r.rdata_len, 4u);
    // rdata_at is an offset into the message, so the data is read through the message itself.
    EXPECT_EQ(rr[r.rdata_at], 9);
    EXPECT_EQ(next, rr.size());
    rr.pop_back();
    // The successful read moved next to the end, so the record's start has to be found again. The
    // record now promises four data bytes but has three.
    ASSERT_EQ(dnswire::questions_skip(rr.data(), rr.size(), 1, 12, next), 1);
    EXPECT_EQ(dnswire::rr_read(rr.data(), rr.size(), next, r, next), 0);
    mem::buf_free(q);
}

}  // namespace
