/*
 * Checks a DEFLATE compressor and decompressor, their zlib and gzip framings, and the checksums
 * and code tables they rest on. Inputs are written bit by bit with Bits, given as hex, or
 * compressed from generated text, noise and runs; run() hands them to a decode function, and an
 * OwnedBuf keeps and frees the output. Expected answers come from fixed values, plain reference
 * loops, python3's zlib and gzip, and, for piecewise decoding, the one-call functions. The python
 * comparison needs python3 on PATH and a writable /tmp. The hook test installs a callback that it
 * has to take out again.
 */
#include "compress/deflate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. python() passes it on so that the child gets the
// environment of this process.
extern char** environ;

#include "compress/deflate_comp.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Frees the buffer at the end of the scope, also when a failed ASSERT returns from the test early.
// Tests pass it by reference, so that one object does the freeing.
struct OwnedBuf {
    Buf b{};
    ~OwnedBuf() { mem::buf_free(b); }
    Bytes bytes() const { return b.len ? Bytes(b.ptr, b.ptr + b.len) : Bytes(); }
};

// The decoders share this signature, so one helper and one table of cases can serve raw, zlib and
// gzip input. Output is appended to what `out` already holds.
deflate::InflateResult run(deflate::InflateResult (*fn)(const uint8_t*, uint64_t, Buf&, uint64_t), const Bytes& in,
                           OwnedBuf& out, uint64_t limit = deflate::NO_LIMIT) {
    return fn(in.data(), in.size(), out.b, limit);
}

// Spaces are dropped before the digits are paired, so they may stand anywhere in the string. A
// single digit left at the end is ignored.
Bytes hex(const char* h) {
    std::string s;
    for (; *h; h++)
        if (*h != ' ') s += *h;
    Bytes v;
    for (size_t i = 0; i + 1 < s.size(); i += 2) v.push_back(uint8_t(std::stoi(s.substr(i, 2), nullptr, 16)));
    return v;
}

// A bit writer for hand-made streams (least significant bit first).
struct Bits {
    Bytes out;
    // The `n` bits not yet written out, in the low end of `acc`; `n` is below 8 between calls.
    uint32_t acc = 0, n = 0;
    // put(1, 1) then put(1, 2) leaves the bits 011, that is 3: the final-block flag followed by
    // block type 1, the start of most streams built here.
    void put(uint32_t v, uint32_t bits) {
        for (uint32_t i = 0; i < bits; i++) {
            acc |= ((v >> i) & 1) << n;
            if (++n == 8) {
                out.push_back(uint8_t(acc));
                acc = n = 0;
            }
        }
    }
    // Huffman codes go most significant bit first.
    void code(uint32_t c, uint32_t len) {
        // Sends the bits one at a time from the top, as put() alone would reverse them: code(2, 2)
        // writes 1, then 0.
        for (uint32_t i = len; i-- > 0;) put((c >> i) & 1, 1);
    }
    // Fills the last byte up with zero bits. Without this up to seven bits would be missing from
    // the stream.
    Bytes done() {
        if (n) out.push_back(uint8_t(acc));
        acc = n = 0;
        return out;
    }
};

// Fixed literal/length code of a symbol.
void fixed_sym(Bits& b, uint32_t s) {
    // Four ranges with their own first code and length: 'a' (97) becomes 0x30 + 97 = 0x91 in 8
    // bits, 256 seven zero bits, 257 the value 1 in 7 bits. Symbols 286 and 287 get a code as
    // well, although they stand for nothing, and the tests use that.
    if (s < 144) b.code(0x30 + s, 8);
    else if (s < 256) b.code(0x190 + s - 144, 9);
    else if (s < 280) b.code(s - 256, 7);
    else b.code(0xC0 + s - 280, 8);
}

// Draws from eight short words, so the text is full of matches. The seed is fixed and the sequence
// of mt19937 is set by the standard, so each run sees the same bytes. The last word may be cut to
// reach exactly `n`.
Bytes sample_text(size_t n) {
    static const char* words[] = {"image ", "deflate ", "the ", "browser ", "page ", "<div class=\"x\">", "\n", "0123 "};
    std::mt19937 rng(7);
    Bytes v;
    while (v.size() < n) {
        const char* w = words[rng() % 8];
        v.insert(v.end(), w, w + strlen(w));
    }
    v.resize(n);
    return v;
}

// The low byte of each draw gives noise with next to nothing to compress; the same seed gives the
// same bytes again.
Bytes sample_random(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes v(n);
    for (auto& b : v) b = uint8_t(rng());
    return v;
}

// An empty result can mean an empty file or one that could not be opened.
Bytes read_all(const std::string& path) {
    Bytes out;
    FILE* g = fopen(path.c_str(), "rb");
    if (!g) return out;
    uint8_t buf[65536];
    size_t k;
    while ((k = fread(buf, 1, sizeof buf, g)) > 0) out.insert(out.end(), buf, buf + k);
    fclose(g);
    return out;
}

void write_all(const std::string& path, const Bytes& v) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!v.empty()) fwrite(v.data(), 1, v.size(), f);
    fclose(f);
}

// Runs a python3 script with one argument; 0 when it exited with 0. posix_spawn, not system():
// forking a sanitizer-sized process costs seconds.
int python(const std::string& code, const std::string& arg) {
    // posix_spawnp wants pointers to non-const char but does not write through them, hence the
    // casts. The argument after the code is sys.argv[1] in the script.
    char* argv[] = {const_cast<char*>("python3"), const_cast<char*>("-c"), const_cast<char*>(code.c_str()),
                    const_cast<char*>(arg.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "python3", nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 1;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and counts as -1, like one that could not be
    // started, so comparing with 0 catches both.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(Checksums, KnownValuesAndSliceAgreesWithBytewise) {
    const Bytes abc = {'a', 'b', 'c'};
    // By hand: the first sum runs 1, 98, 196, 295 = 0x127, and the second adds these up to 98 +
    // 196 + 295 = 589 = 0x24d, which goes in the upper half.
    EXPECT_EQ(deflate::adler32(abc.data(), 3), 0x024d0127u);
    EXPECT_EQ(deflate::crc32(abc.data(), 3), 0x352441c2u);
    // Adler-32 of no bytes is 1, because the first sum starts there. A null pointer has to be
    // accepted with length 0.
    EXPECT_EQ(deflate::adler32(nullptr, 0), 1u);
    const deflate::CrcTable t = deflate::crc_table();
    // 7 and 8 lie on either side of one eight-byte slice, and 0 has no data at all. The bytewise
    // function is the reference for both faster ways.
    for (size_t n : {0, 7, 8, 2047, 2048, 2049, 70000}) {
        Bytes v = sample_random(n, uint32_t(n));
        EXPECT_EQ(deflate::crc32_slice8(t, v.data(), n), deflate::crc32_more(t, 0, v.data(), n)) << n;
        EXPECT_EQ(deflate::crc32(v.data(), n), deflate::crc32_more(t, 0, v.data(), n)) << n;
    }
    // Adler-32 over runs longer than 5,552 bytes of 0xFF, where the sums would overflow unreduced.
    Bytes ff(100000, 0xFF);
    uint32_t a = 1, b = 0;
    for (uint8_t x : ff) {
        // Reducing after each byte is slow but cannot overflow, which makes it the reference for
        // code that reduces only now and then.
        a = (a + x) % 65521;
        b = (b + a) % 65521;
    }
    EXPECT_EQ(deflate::adler32(ff.data(), ff.size()), b << 16 | a);
    // Random bytes at lengths around the vector block (32) and the run (5,552), from an odd start.
    for (size_t n : {1, 31, 32, 33, 95, 5551, 5552, 5553, 11137, 70001}) {
        // One byte more than needed, so that `n` bytes remain when reading starts at data() + 1.
        Bytes v = sample_random(n + 1, uint32_t(n) * 7);
        uint32_t x = 1, y = 0;
        for (size_t i = 1; i <= n; i++) {
            x = (x + v[i]) % 65521;
            y = (y + x) % 65521;
        }
        EXPECT_EQ(deflate::adler32(v.data() + 1, n), y << 16 | x) << n;
    }
}

// The distance code is the last code whose base is at most the distance, for every distance a
// match can have and the ones around it.
TEST(Codes, DistanceCodeIsTheLastBaseAtOrBelow) {
    const deflate::DeflateCodes c = deflate::codes_new();
    for (uint32_t d = 0; d <= 40000; d++) {
        uint32_t want = 0;
        // Looks from the last code downwards and stops at the first base that fits; distances
        // below the base of code 1 keep 0. For distance 6 the answer is code 4, with base 5, since
        // code 5 begins at 7.
        for (uint32_t i = 29; i >= 1; i--)
            if (c.dist_base[i] <= d) {
                want = i;
                break;
            }
        ASSERT_EQ(deflate::dist_code(c, d), want) << d;
    }
}

TEST(Inflate, EdgeCasesOfTheBlockDecoders) {
    struct Case {
        const char* name;
        Bytes in;
        uint32_t status;
        size_t out_len;
    };
    Bits b3;
    // The final-block flag, then the reserved block type 3.
    b3.put(1, 1);
    b3.put(3, 2);
    Bits sym286, sym287, d30, lit_far, dist_exact;
    for (auto [bits, s] : {std::pair<Bits*, uint32_t>{&sym286, 286}, {&sym287, 287}}) {
        bits->put(1, 1);
        bits->put(1, 2);
        fixed_sym(*bits, s);
        // Spare zero bits after the faulty symbol, so that the decoder meets the symbol and not
        // the end of the input, which would give a different status.
        bits->put(0, 16);
    }
    d30.put(1, 1);
    d30.put(1, 2);
    fixed_sym(d30, 'a');
    fixed_sym(d30, 257);
    // Fixed distance codes are plain five-bit numbers; 30 and 31 have no distance. The 'a' was
    // already put out, so one byte of output is expected.
    d30.code(30, 5);
    d30.put(0, 16);
    // "ab" then distance 3 (one more than the output holds).
    lit_far.put(1, 1);
    lit_far.put(1, 2);
    fixed_sym(lit_far, 'a');
    fixed_sym(lit_far, 'b');
    fixed_sym(lit_far, 257);
    lit_far.code(2, 5);  // distance code 2: distance 3
    fixed_sym(lit_far, 256);
    // "ab" then distance 2, length 3: "ababa".
    dist_exact.put(1, 1);
    dist_exact.put(1, 2);
    fixed_sym(dist_exact, 'a');
    fixed_sym(dist_exact, 'b');
    fixed_sym(dist_exact, 257);
    // Distance code 1 means distance 2. The match is longer than its distance, so its third byte
    // copies one the match itself has just written; a block copy taken in one go would get this
    // wrong.
    dist_exact.code(1, 5);
    fixed_sym(dist_exact, 256);
    // One literal then distance 1, length 258: 259 equal bytes.
    Bits run259;
    run259.put(1, 1);
    run259.put(1, 2);
    fixed_sym(run259, 'z');
    // Symbol 285 is length 258 without extra bits, which with the literal makes 259.
    fixed_sym(run259, 285);
    run259.code(0, 5);
    fixed_sym(run259, 256);
    // Dynamic header whose first code-length symbol is 16, and one whose end-of-block has length 0.
    auto dyn_head = [](Bits& b, bool first16) {
        b.put(1, 1);
        b.put(2, 2);
        b.put(0, 5);   // HLIT 257
        b.put(0, 5);   // HDIST 1
        b.put(15, 4);  // HCLEN 19
        // Code-length code: symbols 0, 1, 16, 18 with length 2 each.
        uint8_t cl[19] = {};
        cl[0] = cl[1] = cl[16] = cl[18] = 2;
        // The order in which the format transmits the lengths of the code-length code. Written in
        // plain order they would land on other symbols.
        static const uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        for (uint8_t o : order) b.put(cl[o], 3);
        // Canonical codes: 0 -> 00, 1 -> 01, 16 -> 10, 18 -> 11.
        if (first16) {
            // Symbol 16 repeats the length before it, and here there is none. The two bits after
            // it are its repeat count.
            b.code(2, 2);
            b.put(0, 2);
        } else {
            // 257 literal/length entries and one distance entry make 258. With no code for symbol
            // 256 the block could not end.
            for (int i = 0; i < 258; i++) b.code(0, 2);  // every length 0, also symbol 256
        }
        b.put(0, 16);
    };
    Bits rep16, eob0;
    dyn_head(rep16, true);
    dyn_head(eob0, false);
    const std::vector<Case> cases = {
        {"empty input ends early", {}, deflate::INFL_INPUT_ENDED, 0},
        {"final empty stored block", hex("01 00 00 ff ff"), deflate::INFL_OK, 0},
        {"stored LEN/NLEN mismatch", hex("01 01 00 ff ff 41"), deflate::INFL_BAD_DATA, 0},
        {"stored block past the end", hex("01 05 00 fa ff 41 42"), deflate::INFL_INPUT_ENDED, 0},
        {"block type 3", b3.done(), deflate::INFL_BAD_DATA, 0},
        {"literal/length symbol 286", sym286.done(), deflate::INFL_BAD_DATA, 0},
        {"literal/length symbol 287", sym287.done(), deflate::INFL_BAD_DATA, 0},
        {"distance symbol 30", d30.done(), deflate::INFL_BAD_DATA, 1},
        {"distance beyond the output", lit_far.done(), deflate::INFL_BAD_DATA, 2},
        {"distance equal to the output", dist_exact.done(), deflate::INFL_OK, 5},
        {"distance 1 length 258", run259.done(), deflate::INFL_OK, 259},
        {"repeat 16 first", rep16.done(), deflate::INFL_BAD_DATA, 0},
        {"end-of-block length 0", eob0.done(), deflate::INFL_BAD_DATA, 0},
        {"bytes after the final block ignored", hex("01 01 00 fe ff 41 99 99 99"), deflate::INFL_OK, 1},
    };
    for (const Case& c : cases) {
        OwnedBuf out;
        deflate::InflateResult r = run(deflate::inflate_into, c.in, out);
        EXPECT_EQ(r.status, c.status) << c.name;
        // Checked after failures too: what was decoded before the error stays in the buffer, such
        // as the 2 bytes of "ab" when the distance is too far.
        EXPECT_EQ(out.b.len, c.out_len) << c.name;
        if (r.status == deflate::INFL_OK) {
            EXPECT_EQ(r.length, c.out_len) << c.name;
        }
    }
}

// A match may reach into bytes that were in the buffer before the call. Distance 3 is valid here
// with no output of its own yet, while the returned length counts the 3 new bytes alone and not
// the 6 in the buffer.
TEST(Inflate, WindowReachesBytesTheBufferHeldBefore) {
    Bits b;
    b.put(1, 1);
    b.put(1, 2);
    fixed_sym(b, 257);
    b.code(2, 5);  // distance 3, length 3
    fixed_sym(b, 256);
    OwnedBuf out;
    mem::buf_append(out.b, "xyz", 3);
    deflate::InflateResult r = run(deflate::inflate_into, b.done(), out);
    EXPECT_EQ(r.status, deflate::INFL_OK);
    EXPECT_EQ(r.length, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.b.ptr), out.b.len), "xyzxyz");
}

// Lengths 1 and 2 fill 1/2 + 1/4 of the code space, which leaves 11 without a symbol. Such a code
// is accepted as long as the data does not use the gap.
TEST(Inflate, IncompleteDynamicCodeDecodesWhileUnassignedCodesStayUnused) {
    // Literal/length lengths: 'A' 1, 256 2 (incomplete); distances: one code of length 1.
    Bits b;
    b.put(1, 1);
    b.put(2, 2);
    b.put(0, 5);
    b.put(0, 5);
    b.put(15, 4);
    // Only lengths 0, 1 and 2 and the zero run 18 are needed to describe the tables, so four codes
    // of two bits do.
    uint8_t cl[19] = {};
    cl[0] = cl[1] = cl[2] = cl[18] = 2;
    static const uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    for (uint8_t o : order) b.put(cl[o], 3);
    // Codes: 0 -> 00, 1 -> 01, 2 -> 10, 18 -> 11.
    b.code(3, 2), b.put(65 - 11, 7);          // 65 zeros
    b.code(1, 2);                             // 'A' length 1
    b.code(3, 2), b.put(138 - 11, 7);         // 138 zeros
    // 66 symbols and 138 zeros are done, which leaves 52 zeros up to symbol 255; 41 is stored.
    b.code(3, 2), b.put(256 - 66 - 138 - 11, 7);
    b.code(2, 2);                             // 256 length 2
    b.code(1, 2);                             // distance 0 length 1
    // 'A' is code 0, 256 code 10.
    b.code(0, 1), b.code(0, 1), b.code(2, 2);
    OwnedBuf out;
    deflate::InflateResult r = run(deflate::inflate_into, b.done(), out);
    EXPECT_EQ(r.status, deflate::INFL_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.b.ptr), out.b.len), "AA");
}

TEST(Inflate, FramingsRefuseBadHeadersAndChecks) {
    struct Case {
        const char* name;
        deflate::InflateResult (*fn)(const uint8_t*, uint64_t, Buf&, uint64_t);
        Bytes in;
        uint32_t status;
    };
    // zlib of "a": 78 9c 4b 04 00 00 62 00 62.
    const Bytes za = hex("789c4b0400006200 62");
    // The Adler-32 value ends a zlib stream, so changing its last byte leaves the data intact and
    // breaks only the check.
    Bytes bad_adler = za;
    bad_adler.back() ^= 1;
    // The two zlib header bytes, read as one number, must be a multiple of 31: 0x789c = 31 * 996
    // passes and 0x789d does not. The FDICT and CINFO headers, 0x78bb = 31 * 997 and 0x881c = 31 *
    // 1124, pass this, so they are refused for what they ask.
    const std::vector<Case> cases = {
        {"zlib ok", deflate::zlib_decompress, za, deflate::INFL_OK},
        {"zlib 5 bytes", deflate::zlib_decompress, hex("789c4b0400"), deflate::INFL_INPUT_ENDED},
        {"zlib FDICT", deflate::zlib_decompress, hex("78bb4b04000000620062"), deflate::INFL_BAD_HEADER},
        {"zlib CINFO 8", deflate::zlib_decompress, hex("881c4b0400006200 62"), deflate::INFL_BAD_HEADER},
        {"zlib CM 15", deflate::zlib_decompress, hex("7f9c4b0400006200 62"), deflate::INFL_BAD_HEADER},
        {"zlib not divisible by 31", deflate::zlib_decompress, hex("789d4b0400006200 62"), deflate::INFL_BAD_HEADER},
        {"zlib bad adler", deflate::zlib_decompress, bad_adler, deflate::INFL_CHECK},
        {"gzip 17 bytes", deflate::gzip_decompress, Bytes(17, 0), deflate::INFL_INPUT_ENDED},
        {"gzip reserved flag", deflate::gzip_decompress, hex("1f8b0820000000000003030000000000000000"), deflate::INFL_BAD_HEADER},
        {"gzip empty ok", deflate::gzip_decompress, hex("1f8b08000000000000030300 0000000000000000"), deflate::INFL_OK},
        {"gzip FNAME unterminated", deflate::gzip_decompress, hex("1f8b0808000000000003616161616161616161"), deflate::INFL_INPUT_ENDED},
        {"gzip wrong ISIZE", deflate::gzip_decompress, hex("1f8b08000000000000030300 0000000000000001"), deflate::INFL_CHECK},
    };
    for (const Case& c : cases) {
        OwnedBuf out;
        EXPECT_EQ(run(c.fn, c.in, out).status, c.status) << c.name;
    }
    OwnedBuf out;
    EXPECT_EQ(run(deflate::zlib_decompress, bad_adler, out).status, deflate::INFL_CHECK);
    EXPECT_EQ(out.b.len, 1u) << "the output stays after a failed check";
}

TEST(Inflate, OutputLimitStopsABombAtTheCap) {
    Bytes zeros(1 << 20, 0);
    OwnedBuf comp;
    ASSERT_EQ(deflate::zlib_compress(zeros.data(), zeros.size(), 9, comp.b).status, deflate::INFL_OK);
    // A megabyte from under 2,000 bytes: the size of the input says little about the output, so
    // the limit has to act while decoding.
    ASSERT_LT(comp.b.len, 2000u);
    const Bytes z = comp.bytes();
    // From nothing at all to one byte short of the whole output. In each case exactly `limit`
    // bytes must be delivered.
    for (uint64_t limit : {0ull, 1ull, 1000ull, 65536ull, (1ull << 20) - 1}) {
        OwnedBuf out;
        deflate::InflateResult r = run(deflate::zlib_decompress, z, out, limit);
        EXPECT_EQ(r.status, deflate::INFL_LIMIT) << limit;
        EXPECT_EQ(r.length, limit);
        EXPECT_EQ(out.b.len, limit);
        // Doubling may overshoot the limit, but not by more than a factor of two; 64 bytes are
        // allowed for the smallest limits.
        EXPECT_LE(out.b.cap, limit < 64 ? 64 : 2 * limit) << "the buffer never grew far past the cap";
    }
    OwnedBuf exact;
    // A limit equal to the output size is not exceeded, so this is a success and not INFL_LIMIT.
    EXPECT_EQ(run(deflate::zlib_decompress, z, exact, 1 << 20).status, deflate::INFL_OK);
    // A stored block is cut at the limit as well.
    OwnedBuf st;
    // The block announces five bytes and the limit lets three through.
    deflate::InflateResult r = run(deflate::inflate_into, hex("01 05 00 fa ff 41 42 43 44 45"), st, 3);
    EXPECT_EQ(r.status, deflate::INFL_LIMIT);
    EXPECT_EQ(st.b.len, 3u);
}

// A global, because the hook takes no arguments and so has no other way to reach a counter.
int g_zwischen = 0;
void count_zwischen() { g_zwischen++; }

TEST(Inflate, InBetweenHookIsCalledAsTheOutputGrows) {
    // 4 MiB of zeros in a few blocks: the hook comes about every 256 KiB of output and of the
    // checksum, and the result is unchanged.
    Bytes zeros(4 << 20, 0);
    OwnedBuf comp;
    ASSERT_EQ(deflate::zlib_compress(zeros.data(), zeros.size(), 9, comp.b).status, deflate::INFL_OK);
    const Bytes z = comp.bytes();
    deflate::inflate_zwischen_setzen(count_zwischen);
    g_zwischen = 0;
    OwnedBuf out;
    deflate::InflateResult r = run(deflate::zlib_decompress, z, out);
    // Taken out before the expectations, so that the second half below and later tests run without
    // it.
    deflate::inflate_zwischen_setzen(nullptr);
    EXPECT_EQ(r.status, deflate::INFL_OK);
    EXPECT_EQ(out.b.len, zeros.size());
    // The factor 2 below stands for the two passes, output and checksum. At 256 KiB a step there
    // are 16 steps for 4 MiB, so between 30 and 96 calls are accepted; the slack allows for uneven
    // block boundaries.
    const int steps = int(zeros.size() / deflate::ZWISCHEN_BYTES);
    EXPECT_GE(g_zwischen, 2 * steps - 2);
    EXPECT_LE(g_zwischen, 2 * steps + 64);
    // Without a hook nothing is called.
    g_zwischen = 0;
    OwnedBuf again;
    EXPECT_EQ(run(deflate::zlib_decompress, z, again).status, deflate::INFL_OK);
    EXPECT_EQ(g_zwischen, 0);
}

TEST(Deflate, ExactOutputsOfTheSmallCases) {
    OwnedBuf a, b, c;
    EXPECT_EQ(deflate::deflate(nullptr, 0, 6, a.b).status, deflate::INFL_OK);
    // Final flag, type 1 and the seven zero bits of end-of-block: ten bits, padded to two bytes.
    EXPECT_EQ(a.bytes(), hex("0300"));
    EXPECT_EQ(deflate::deflate(nullptr, 0, 0, b.b).status, deflate::INFL_OK);
    // Level 0 stores even nothing as a block: the final flag, length 0 and its complement ffff.
    EXPECT_EQ(b.bytes(), hex("010000ffff"));
    EXPECT_EQ(deflate::zlib_compress(nullptr, 0, 6, c.b).status, deflate::INFL_OK);
    EXPECT_EQ(c.bytes(), hex("789c030000000001"));
    // Level 0 of 65,536 bytes: two stored blocks, the second holding one byte and BFINAL.
    Bytes big = sample_random(65536, 3);
    OwnedBuf s;
    ASSERT_EQ(deflate::deflate(big.data(), big.size(), 0, s.b).status, deflate::INFL_OK);
    // The length field has 16 bits, so a stored block holds at most 65,535 bytes and costs five
    // bytes of header.
    ASSERT_EQ(s.b.len, 5 + 65535 + 5 + 1u);
    EXPECT_EQ(s.b.ptr[0], 0);
    EXPECT_EQ(s.b.ptr[5 + 65535], 1);
    // Length 1, low byte first, directly after the header byte of the second block.
    EXPECT_EQ(s.b.ptr[5 + 65535 + 1], 1);
    EXPECT_EQ(s.b.ptr[5 + 65535 + 2], 0);
}

TEST(Deflate, LengthLimitedCodesAreCompleteAndWithinTheLimit) {
    // Fibonacci counts force depths beyond 15 before limiting.
    uint32_t counts[30];
    uint32_t f0 = 1, f1 = 1;
    // With such counts each merge takes in just one more symbol, so a plain Huffman tree for 30
    // symbols would be a chain 29 deep.
    for (auto& c : counts) {
        c = f0;
        uint32_t t = f0 + f1;
        f0 = f1;
        f1 = t;
    }
    uint8_t lens[30];
    ASSERT_TRUE(deflate::build_lengths(counts, 30, 15, lens));
    uint64_t kraft = 0;
    for (uint8_t l : lens) {
        EXPECT_GE(l, 1);
        EXPECT_LE(l, 15);
        // A code of length l uses 2^(15 - l) of the 2^15 possible 15-bit patterns. A sum above
        // that total could not be decoded unambiguously, and one below would leave patterns
        // unused.
        kraft += 1ull << (15 - l);
    }
    EXPECT_EQ(kraft, 1ull << 15);
    uint32_t one[4] = {0, 0, 5, 0};
    ASSERT_TRUE(deflate::build_lengths(one, 4, 7, lens));
    // A lone symbol still needs one bit, as length 0 would mark it as absent.
    EXPECT_EQ(lens[2], 1);
}

TEST(Deflate, RunOfOneValueIsALiteralAndLongMatches) {
    Bytes same(100000, 'q');
    OwnedBuf out, back;
    ASSERT_EQ(deflate::deflate(same.data(), same.size(), 1, out.b).status, deflate::INFL_OK);
    // The run takes about 388 matches of at most 258 bytes. At the 13 bits of the fixed codes they
    // alone would need some 630 bytes, so the bound also demands codes fitted to the data.
    EXPECT_LT(out.b.len, 200u);
    ASSERT_EQ(run(deflate::inflate_into, out.bytes(), back).status, deflate::INFL_OK);
    EXPECT_EQ(back.bytes(), same);
}

TEST(Deflate, IncompressibleInputIsStored) {
    Bytes rnd = sample_random(100000, 11);
    for (uint32_t level = 1; level <= 9; level++) {
        OwnedBuf out;
        ASSERT_EQ(deflate::deflate(rnd.data(), rnd.size(), level, out.b).status, deflate::INFL_OK);
        // Leaves room for eight stored block headers of five bytes each.
        EXPECT_LE(out.b.len, rnd.size() + 5 * 8) << level;
        // Bits 1 and 2 of the first byte are the block type, and 0 means stored. Bit 0, the final
        // flag, is left out of the test.
        EXPECT_EQ(out.b.ptr[0] & 6, 0) << "first block stored at level " << level;
    }
}

// Every level and framing: ours inflates python3's output, python3 inflates ours.
TEST(RoundTrip, AgainstPythonZlibAndGzipAtEveryLevel) {
    const std::vector<Bytes> inputs = {Bytes(), Bytes{'x'}, sample_text(200000), sample_random(40000, 5),
                                       Bytes(70000, 0)};
    // mkdtemp writes the chosen name over the X's, so this has to be an array that can be changed.
    char tmpl[] = "/tmp/tamrel_deflate_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    for (size_t k = 0; k < inputs.size(); k++) write_all(dir + "/in" + std::to_string(k), inputs[k]);
    // Framing 0 raw, 1 zlib, 2 gzip; file names f_k_level.
    const std::string common = "import sys,zlib,gzip,os\nD=sys.argv[1]\nN=" + std::to_string(inputs.size()) + "\n";
    ASSERT_EQ(python(common + R"(
for k in range(N):
    d=open(f"{D}/in{k}","rb").read()
    for L in range(10):
        c=zlib.compressobj(L,zlib.DEFLATED,-15)
        outs=[c.compress(d)+c.flush(),zlib.compress(d,L),gzip.compress(d,L)]
        for f in range(3): open(f"{D}/py{f}_{k}_{L}","wb").write(outs[f])
)", dir), 0);
    // Both tables follow the order of `outs` in the script, as `f` picks the file, the compressor
    // and the decompressor together.
    deflate::InflateResult (*ours_in[3])(const uint8_t*, uint64_t, Buf&, uint64_t) = {
        deflate::inflate_into, deflate::zlib_decompress, deflate::gzip_decompress};
    deflate::InflateResult (*ours_out[3])(const uint8_t*, uint64_t, uint32_t, Buf&) = {
        deflate::deflate, deflate::zlib_compress, deflate::gzip_compress};
    for (int f = 0; f < 3; f++)
        for (size_t k = 0; k < inputs.size(); k++)
            for (int level = 0; level <= 9; level++) {
                const std::string tag = std::to_string(f) + "_" + std::to_string(k) + "_" + std::to_string(level);
                OwnedBuf out;
                deflate::InflateResult r = run(ours_in[f], read_all(dir + "/py" + tag), out);
                ASSERT_EQ(r.status, deflate::INFL_OK) << "python's " << tag;
                EXPECT_EQ(out.bytes(), inputs[k]) << "python's " << tag;
                OwnedBuf ours, again;
                ASSERT_EQ(ours_out[f](inputs[k].data(), inputs[k].size(), uint32_t(level), ours.b).status,
                          deflate::INFL_OK);
                // Written for the second script, which reads all of these files after the loops.
                write_all(dir + "/our" + tag, ours.bytes());
                ASSERT_EQ(run(ours_in[f], ours.bytes(), again).status, deflate::INFL_OK) << "ours " << tag;
                EXPECT_EQ(again.bytes(), inputs[k]) << "ours " << tag;
            }
    // Raw streams need the window argument -15, for zlib would otherwise expect its header. An
    // exception counts as a difference, and the script goes on to report the other cases. It also
    // removes the files and the directory, so it has to come last.
    EXPECT_EQ(python(common + R"(
bad=0
for k in range(N):
    d=open(f"{D}/in{k}","rb").read()
    for L in range(10):
        for f in range(3):
            c=open(f"{D}/our{f}_{k}_{L}","rb").read()
            try: r=[lambda c: zlib.decompress(c,-15),zlib.decompress,gzip.decompress][f](c)
            except Exception as e: r=None
            if r!=d: print("python refuses or differs:",f,k,L); bad+=1
for n in os.listdir(D): os.unlink(f"{D}/{n}")
os.rmdir(D)
sys.exit(1 if bad else 0)
)", dir), 0);
}

TEST(RoundTrip, StreamsCutAtEveryByteFailWithoutHarm) {
    Bytes in = sample_text(6000);
    for (auto comp : {deflate::deflate, deflate::zlib_compress, deflate::gzip_compress}) {
        OwnedBuf c;
        ASSERT_EQ(comp(in.data(), in.size(), 6, c.b).status, deflate::INFL_OK);
        // The compressor under test picks its matching decompressor by comparing function
        // pointers.
        auto dec = comp == deflate::deflate ? deflate::inflate_into
                   : comp == deflate::zlib_compress ? deflate::zlib_decompress : deflate::gzip_decompress;
        Bytes whole = c.bytes();
        // Stops one short of the full stream, so even the loss of the last byte must be noticed;
        // cut 0 is the empty input.
        for (size_t cut = 0; cut < whole.size(); cut++) {
            Bytes part(whole.begin(), whole.begin() + long(cut));
            OwnedBuf out;
            deflate::InflateResult r = run(dec, part, out);
            EXPECT_NE(r.status, deflate::INFL_OK) << "cut at " << cut;
            EXPECT_LE(out.b.len, in.size());
        }
    }
}

namespace {

// Feeds `in` to a stream in pieces of the given sizes (cycled), then finishes it.
deflate::InflateResult streamed(uint32_t framing, const Bytes& in, const std::vector<size_t>& pieces, OwnedBuf& out,
                                uint64_t limit) {
    deflate::InflateStream z;
    deflate::stream_new(z, framing, out.b);
    size_t have = 0;
    for (size_t k = 0; have < in.size(); k++) {
        // `have` is the total that has arrived, not the size of the piece, and each step gets the
        // input from its start. Pieces {7, 300} give 7, 307, 314, 614 and so on.
        have += pieces[k % pieces.size()];
        if (have > in.size()) have = in.size();
        deflate::stream_step(z, in.data(), have, out.b, limit);
    }
    // The results of the steps are not looked at: an error or a limit met on the way has to show
    // up here again. Empty input skips the loop and gets its answer from this call alone.
    return deflate::stream_finish(z, in.data(), in.size(), out.b, limit);
}

}  // namespace

// Decoding while the bytes arrive answers exactly what the one-call functions answer, for whole,
// cut, damaged and over-limit streams, whatever the pieces.
TEST(Stream, AgreesWithTheOneCallFunctions) {
    std::mt19937 rng(7);
    Bytes text = sample_text(400000);
    Bytes noise(150000);
    for (auto& b : noise) b = uint8_t(rng());
    // From single bytes to 4 MiB, which hands over each of these inputs in one step. Uneven pairs
    // move the boundaries to ever different places in the stream.
    const std::vector<std::vector<size_t>> pieces = {{1}, {7, 300}, {4096}, {65536}, {100000, 3}, {1 << 22}};
    for (const Bytes* src : {&text, &noise})
        for (uint32_t level : {0u, 1u, 9u})
            for (uint32_t framing : {deflate::STREAM_GZIP, deflate::STREAM_ZLIB}) {
                OwnedBuf c;
                auto comp = framing == deflate::STREAM_GZIP ? deflate::gzip_compress : deflate::zlib_compress;
                auto one = framing == deflate::STREAM_GZIP ? deflate::gzip_decompress : deflate::zlib_decompress;
                ASSERT_EQ(comp(src->data(), src->size(), level, c.b).status, deflate::INFL_OK);
                Bytes whole = c.bytes();
                std::vector<Bytes> cases = {whole};
                cases.push_back(Bytes(whole.begin(), whole.begin() + long(whole.size() / 2)));  // cut
                cases.push_back(Bytes(whole.begin(), whole.end() - 1));                         // trailer cut
                Bytes flipped = whole;
                // What this damage leads to depends on the bit it hits, so no status is written
                // down; the one-call function's answer is the expected one.
                flipped[flipped.size() / 3] ^= 0x10;  // damaged data
                cases.push_back(flipped);
                Bytes bad_check = whole;
                // gzip ends with four bytes of CRC-32 and four of length, so the sixth byte from
                // the end belongs to the CRC. In zlib the last byte is part of the Adler-32.
                bad_check[bad_check.size() - (framing == deflate::STREAM_GZIP ? 6 : 1)] ^= 1;
                cases.push_back(bad_check);
                for (const Bytes& in : cases)
                    for (uint64_t limit : {deflate::NO_LIMIT, uint64_t(src->size() / 3)})
                        for (size_t pi = 0; pi < pieces.size(); pi++) {
                            if (pieces[pi][0] == 1 && in.size() > 200000) continue;  // bytewise only on the smaller ones
                            OwnedBuf a, b;
                            mem::buf_push(a.b, 'x');  // output appended after what the buffer held
                            mem::buf_push(b.b, 'x');
                            deflate::InflateResult want = run(one, in, a, limit);
                            deflate::InflateResult got = streamed(framing, in, pieces[pi], b, limit);
                            ASSERT_EQ(got.status, want.status) << "level " << level << " pieces " << pi;
                            // For the other errors the status alone has to agree; length and bytes
                            // are not compared.
                            if (want.status == deflate::INFL_OK || want.status == deflate::INFL_LIMIT) {
                                ASSERT_EQ(got.length, want.length);
                                ASSERT_TRUE(a.bytes() == b.bytes());
                            }
                        }
            }
}

// The sink sees exactly what the one-call inflate appends, in pieces bounded by the window, and the
// check value is tested over them.
TEST(InflateSink, PiecesJoinToTheWholeOutputAndTheCheckHolds) {
    std::mt19937 rng(7);
    std::vector<uint8_t> in(5u << 20);
    // Each 4 KiB is half noise of 16 values and half one repeated byte, so the stream has both
    // literals and long matches.
    for (size_t i = 0; i < in.size(); i++) in[i] = i % 4096 < 2048 ? uint8_t(rng() & 15) : uint8_t(i >> 12);
    Buf z{};
    ASSERT_EQ(deflate::zlib_compress(in.data(), in.size(), 6, z).status, 0u);
    struct Got {
        std::vector<uint8_t> bytes;
        uint64_t biggest = 0;
        // The default is out of reach, so the sink asks for more until a test lowers it.
        uint64_t stop_after = ~uint64_t(0);
    } got;
    // Captures nothing, so it can be passed as a plain function; its state comes through `ctx`.
    // Returning false ends the inflate.
    auto sink = [](void* ctx, const uint8_t* p, uint64_t n) {
        Got& g = *static_cast<Got*>(ctx);
        g.bytes.insert(g.bytes.end(), p, p + n);
        if (n > g.biggest) g.biggest = n;
        return g.bytes.size() < g.stop_after;
    };
    deflate::InflateResult r = deflate::zlib_decompress_sink(z.ptr, z.len, sink, &got, deflate::NO_LIMIT);
    EXPECT_EQ(r.status, deflate::INFL_OK);
    EXPECT_EQ(r.length, in.size());
    EXPECT_TRUE(got.bytes == in);
    EXPECT_LE(got.biggest, deflate::SINK_CHUNK + 65536 + deflate::SINK_WINDOW);
    // A limit hands on exactly that many bytes.
    got = Got{};
    r = deflate::zlib_decompress_sink(z.ptr, z.len, sink, &got, 3000001);
    EXPECT_EQ(r.status, deflate::INFL_LIMIT);
    EXPECT_EQ(got.bytes.size(), 3000001u);
    // A sink that has enough stops the inflate.
    got = Got{};
    // The first piece already satisfies the sink. The caller sees the same status as for a limit.
    got.stop_after = 1;
    r = deflate::zlib_decompress_sink(z.ptr, z.len, sink, &got, deflate::NO_LIMIT);
    EXPECT_EQ(r.status, deflate::INFL_LIMIT);
    EXPECT_LT(got.bytes.size(), in.size());
    // A wrong check value is found.
    z.ptr[z.len - 1] ^= 1;
    // This case comes last because it damages `z` itself. The output has been handed on by the
    // time the check fails, so a user of the sink must wait for the status before relying on it.
    got = Got{};
    r = deflate::zlib_decompress_sink(z.ptr, z.len, sink, &got, deflate::NO_LIMIT);
    EXPECT_EQ(r.status, deflate::INFL_CHECK);
    mem::buf_free(z);
}
