// Test helpers: run the tokenizer on text and read back the binary token buffer as text.
#pragma once
#include <string>
#include <vector>

#include "html/token_stream.h"
#include "html/tokenizer.h"
#include "html/tokens.h"

namespace token_dump {

// Copies into uint32_t, because CpBuf takes a pointer to that type and not to char32_t.
inline std::vector<uint32_t> cps(const std::u32string& s) { return std::vector<uint32_t>(s.begin(), s.end()); }

// Produces readable ASCII, not real UTF-8: a zero becomes a backslash and the digit 0, and U+00E9
// is written out as its code in angle brackets.
inline std::string utf8_of(const TokenStream& t, uint64_t chain) {
    std::string o;
    uint32_t n = token_stream::chain_length(t, chain);
    for (uint32_t i = 0; i < n; i++) {
        uint32_t c = token_stream::chain_cp(t, chain, i);
        if (c == 0) o += "\\0";
        else if (c < 0x80) o += char(c);
        else {
            // Even eight hex digits need only 13 bytes with the brackets and the terminator.
            char b[16];
            snprintf(b, sizeof b, "<U+%04X>", c);
            o += b;
        }
    }
    return o;
}

// One line per record: "S name a=v ... /" start tag, "E name", "C data", "P target|data",
// "D name pub sys flags", "T text"; each followed by " @position".
inline std::string dump(const uint8_t* data, uint64_t len) {
    TokenStream t;
    token_stream::stream_set(t, data, len);
    std::string o;
    while (token_stream::stream_next(t)) {
        uint64_t c0 = token_stream::stream_name(t);
        switch (token_stream::stream_kind(t)) {
            case tokens::KIND_START_TAG: {
                o += "S " + utf8_of(t, c0);
                // Names and values lie back to back as chains, so the end of a name is the start
                // of its value and the end of that value is the start of the next name.
                uint64_t a = token_stream::stream_attr_first(t);
                for (uint32_t k = 0; k < token_stream::stream_nattr(t); k++) {
                    uint64_t v = token_stream::chain_end(t, a);
                    o += " " + utf8_of(t, a) + "=" + utf8_of(t, v);
                    a = token_stream::chain_end(t, v);
                }
                if (token_stream::stream_flags(t) & tokens::FLAG_SELF_CLOSING) o += " /";
                break;
            }
            case tokens::KIND_END_TAG: o += "E " + utf8_of(t, c0); break;
            case tokens::KIND_COMMENT: {
                if (token_stream::stream_flags(t) & tokens::FLAG_PI) {
                    std::string s = utf8_of(t, c0);
                    // Target and data share one chain with a zero between them, which utf8_of has
                    // already turned into two characters, hence the skip of 2. Without a zero the
                    // whole text is the target and the data is empty.
                    size_t z = s.find("\\0");
                    o += "P " + s.substr(0, z) + "|" + (z == std::string::npos ? "" : s.substr(z + 2));
                } else {
                    o += "C " + utf8_of(t, c0);
                }
                break;
            }
            case tokens::KIND_DOCTYPE:
                o += "D " + utf8_of(t, c0) + " " + utf8_of(t, token_stream::stream_doctype_pubid(t)) + " " +
                     utf8_of(t, token_stream::stream_doctype_sysid(t)) + " " +
                     std::to_string(token_stream::stream_flags(t));
                break;
            default: o += "T " + utf8_of(t, c0); break;
        }
        o += " @" + std::to_string(token_stream::stream_pos(t)) + "\n";
    }
    return o;
}

struct Pass {
    std::string tokens;
    std::vector<uint32_t> errors;  // code, line, column each
    bool ok;
    bool paused;
    uint64_t pause_pos;
};

// One tree-mode pass over text from a start state.
inline Pass run(TokenSink& s, const std::u32string& text, uint32_t state = 0, const char* last = "") {
    // The input buffers only point into these local vectors, which must therefore outlive the
    // tokenize call.
    std::vector<uint32_t> in = cps(text);
    CpBuf input{in.data(), in.size(), 0};
    std::vector<uint32_t> lst;
    // The name of the last start tag decides which end tag can close raw text when the pass starts
    // inside it.
    for (const char* p = last; *p; p++) lst.push_back(uint8_t(*p));
    CpBuf lb{lst.data(), lst.size(), 0};
    tokens::sink_out_clear(s);
    tokens::sink_set_last_start_tag_cp(s, lb);
    tokens::sink_begin(s);
    Pass p;
    p.ok = tokenizer::tokenize(input, state, s);
    // Errors and tokens are copied out of the sink, so the Pass stays valid when the same sink is
    // cleared for another run.
    p.errors.assign(s.errors.ptr, s.errors.ptr + s.errors.len);
    // Every begin is paired with one end or abort before the output is read.
    if (p.ok) tokens::sink_end(s);
    else tokens::sink_abort(s);
    p.paused = tokens::sink_paused(s);
    p.pause_pos = tokens::sink_pause_pos(s);
    p.tokens = dump(tokens::sink_out_ptr(s), tokens::sink_out_len(s));
    return p;
}

}  // namespace token_dump
