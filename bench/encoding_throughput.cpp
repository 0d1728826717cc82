// Throughput of page transcoding against a plain memcpy of the same buffer: UTF-8 validation (the
// common case, which must run near memory speed), windows-1252 decoding and full page rewrites.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>

#include "encoding/charset.h"
#include "encoding/transcode.h"

namespace {

// Target length of the sample texts in bytes, 4 MiB (4194304). The builders append whole pieces
// until they reach it, so a text can end slightly longer; the rates are therefore computed from
// s.size(), not from SIZE.
constexpr size_t SIZE = 4 << 20;

// ASCII-heavy HTML-like text: markup and words, one multi-byte word in about 25 (a non-ASCII
// character every 150 bytes or so, as on a typical European-language page).
const std::string& utf8_text() {
    // Built on the first call and kept. The benchmarks fetch their text before the timed loop, so
    // generating it costs them nothing.
    static const std::string s = [] {
        // A fixed seed with plain modulo gives the same text on each run; mt19937's sequence is
        // set by the standard, while that of the library's distributions is not.
        std::mt19937 rng(1);
        const char* ascii[] = {"<div class=\"item\">", "the ", "quick ", "brown ", "fox ", "</div>\n", "jumps ",
                               "<a href=\"/x/y?z=1\">", "</a>", "over ", "lazy ", "dog. "};
        // Between them these hold sequences of two, three and four bytes.
        const char* multi[] = {"caf\xC3\xA9 ", "\xE2\x82\xAC", "na\xC3\xAFve ", "\xF0\x9F\x98\x80"};
        std::string t;
        while (t.size() < SIZE)
            t += rng() % 25 == 0 ? multi[rng() % 4] : ascii[rng() % (sizeof ascii / sizeof ascii[0])];
        // The cut at SIZE can fall inside a character, so the loop below drops trailing
        // continuation and lead bytes until an ASCII byte is last. A tail of E2 82 loses 82, then
        // E2. A complete character at the end goes too, which costs a few bytes but keeps the text
        // well-formed.
        t.resize(SIZE);
        while ((uint8_t(t.back()) & 0xC0) == 0x80 || uint8_t(t.back()) >= 0xC0) t.pop_back();
        return t;
    }();
    return s;
}

const std::string& ascii_text() {
    static const std::string s = [] {
        std::string t;
        while (t.size() < SIZE) t += "<p class=\"x\">Lorem ipsum dolor sit amet.</p>\n";
        return t;
    }();
    return s;
}

const std::string& cyrillic_utf8() {
    static const std::string s = [] {
        // Six two-byte letters and a space per copy: 12 of 13 bytes are non-ASCII, so no ASCII run
        // is longer than one byte. Whole copies need no trimming at the end.
        std::string t;
        while (t.size() < SIZE) t += "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 ";
        return t;
    }();
    return s;
}

const std::string& latin1_text() {
    static const std::string s = [] {
        // About one byte in 20 is drawn from 0x80 to 0xFF, the rest from a to z. A quarter of the
        // high bytes fall in 0x80 to 0x9F, where windows-1252 differs from Latin-1.
        std::mt19937 rng(2);
        std::string t;
        while (t.size() < SIZE) t += rng() % 20 == 0 ? char(0x80 + rng() % 128) : char('a' + rng() % 26);
        return t;
    }();
    return s;
}

void Memcpy(benchmark::State& st) {
    const std::string& s = utf8_text();
    std::string dst(s.size(), '\0');
    for (auto _ : st) {
        std::memcpy(dst.data(), s.data(), s.size());
        // Exposing the pointer and then clobbering memory makes the copied bytes count as read;
        // otherwise the compiler could drop the memcpy.
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(s.size()));
}
BENCHMARK(Memcpy);

void Utf8Befund(benchmark::State& st) {
    const std::string& s = utf8_text();
    for (auto _ : st) benchmark::DoNotOptimize(transcode::utf8_befund(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(s.size()));
}
BENCHMARK(Utf8Befund);

void Utf8BefundAscii(benchmark::State& st) {
    const std::string& s = ascii_text();
    for (auto _ : st) benchmark::DoNotOptimize(transcode::utf8_befund(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(s.size()));
}
BENCHMARK(Utf8BefundAscii);

void Utf8BefundCyrillic(benchmark::State& st) {
    const std::string& s = cyrillic_utf8();
    for (auto _ : st) benchmark::DoNotOptimize(transcode::utf8_befund(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(s.size()));
}
BENCHMARK(Utf8BefundCyrillic);

// The common page: well-formed UTF-8 without declaration, left in place.
void TranscodeUtf8Page(benchmark::State& st) {
    const std::string& s = utf8_text();
    Buf body{};
    mem::buf_append(body, s.data(), s.size());
    // body is filled once and passed in again each round, which works because a page left in place
    // is the same input the next time. The null stands where transcode_1252 passes its content
    // type.
    for (auto _ : st) benchmark::DoNotOptimize(transcode::transcode_k(body, nullptr));
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(s.size()));
    mem::buf_free(body);
}
BENCHMARK(TranscodeUtf8Page);

void DecodeWindows1252(benchmark::State& st) {
    const std::string& s = latin1_text();
    CpBuf out{};
    for (auto _ : st) {
        benchmark::DoNotOptimize(charset::encoding_decode(charset::ENC_WINDOWS_1252,
                                                          reinterpret_cast<const uint8_t*>(s.data()), s.size(), 1, out));
    }
    // Counts the bytes read, not the size of the decoded output.
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(s.size()));
    mem::cp_free(out);
}
BENCHMARK(DecodeWindows1252);

// A windows-1252 page rewritten as UTF-8; each round first copies the original bytes back in.
void transcode_1252(benchmark::State& st, const std::string& s) {
    Buf body{}, ct{};
    // 31 is the length of the literal without its terminating zero and has to change with it.
    mem::buf_append(ct, "text/html; charset=windows-1252", 31);
    // The memcpy in the loop writes straight through body.ptr and does not grow the buffer, so the
    // room must exist beforehand.
    mem::buf_reserve(body, s.size() * 2);
    for (auto _ : st) {
        std::memcpy(body.ptr, s.data(), s.size());
        // The previous round left the length of the rewritten page here, so it is set back along
        // with the bytes. Both steps are inside the timed loop and part of the result.
        body.len = s.size();
        benchmark::DoNotOptimize(transcode::transcode_k(body, &ct));
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(s.size()));
    mem::buf_free(body);
    mem::buf_free(ct);
}

void TranscodeWindows1252Page(benchmark::State& st) { transcode_1252(st, latin1_text()); }
BENCHMARK(TranscodeWindows1252Page);

// The usual shape of such a page: markup and German prose, a few accented letters per line.
void TranscodeWindows1252Markup(benchmark::State& st) {
    static const std::string s = [] {
        std::mt19937 rng(3);
        // Some literals are split because a hex escape swallows all hex digits that follow:
        // "\xDFe" would be read as the single value 0xDFE.
        const char* words[] = {"Stra\xDF" "e", "M\xFC" "nchen", "sch\xF6" "n", "Gr\xFC\xDF" "e", "und", "der", "Haus",
                               "Seite", "Beispiel", "Verzeichnis", "\x80", "nicht", "\xC4" "rger", "Zeitung"};
        std::string t;
        while (t.size() < SIZE) {
            t += "<div class=\"eintrag\"><a href=\"/artikel/";
            t += std::to_string(rng() % 100000);
            t += "\">";
            // The 14 words hold 7 high bytes in total, so 12 draws give about 6 per line.
            for (int i = 0; i < 12; i++) {
                t += words[rng() % (sizeof words / sizeof *words)];
                t += ' ';
            }
            t += "</a></div>\n";
        }
        return t;
    }();
    transcode_1252(st, s);
}
BENCHMARK(TranscodeWindows1252Markup);

}  // namespace
