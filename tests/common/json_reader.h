// A small JSON reader (RFC 8259) for the conformance runners. Strings are kept as code points,
// lone surrogates included; `join_pairs` decides whether a \uD8xx\uDCxx escape pair becomes the
// one code point it stands for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Json and JsonMember contain each other. The vector inside Json needs only this declaration,
// while JsonMember holds a Json by value and so has to be defined after it.
struct JsonMember;

struct Json {
    // Tells which of the fields below carries the value; the others keep their defaults, so test
    // it before reading one.
    enum Type { NUL, BOOL, NUM, STR, ARR, OBJ } type = NUL;
    bool b = false;
    double n = 0;
    std::u32string s;
    std::vector<Json> a;
    // A vector of a record declared ahead, not of std::pair, which may not hold Json before
    // Json is complete.
    std::vector<JsonMember> o;

    const Json* get(const char* key) const;
};

struct JsonMember {
    std::u32string first;
    Json second;
};

// Scans the members in text order, so of duplicate names the first wins: {"a":1,"a":2} answers 1
// for "a". A value that is no object has an empty `o` and gives null. The pointer leads into this
// Json and is good only while it stays alive and unchanged.
inline const Json* Json::get(const char* key) const {
    std::u32string k(key, key + std::strlen(key));
    for (auto& [name, v] : o)
        if (name == k) return &v;
    return nullptr;
}

// Reads one value of `in` (code points, see decode_utf8) from `i`; `bad` is set on malformed text.
struct JsonReader {
    // Held by reference: the text must outlive the reader.
    const std::u32string& in;
    bool join_pairs = true;
    size_t i = 0;
    bool bad = false;

    void ws() {
        while (i < in.size() && (in[i] == ' ' || in[i] == '\t' || in[i] == '\n' || in[i] == '\r')) i++;
    }
    // Consumes four hex digits, the first being the highest; `| 0x20` folds A-F onto a-f. A wrong
    // digit sets `bad` but the loop still reads on, so the result counts only while `bad` is
    // false.
    uint32_t hex4() {
        uint32_t v = 0;
        for (int k = 0; k < 4; k++) {
            if (i >= in.size()) { bad = true; return 0; }
            uint32_t c = in[i++];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= c - '0';
            else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') v |= (c | 0x20) - 'a' + 10;
            else bad = true;
        }
        return v;
    }
    std::u32string str() {
        std::u32string out;
        i++;  // opening quote
        while (i < in.size() && in[i] != '"') {
            uint32_t c = in[i++];
            if (c != '\\') { out += char32_t(c); continue; }
            if (i >= in.size()) break;
            uint32_t e = in[i++];
            switch (e) {
            case 'n': out += U'\n'; break;
            case 't': out += U'\t'; break;
            case 'r': out += U'\r'; break;
            case 'b': out += U'\b'; break;
            case 'f': out += U'\f'; break;
            case 'u': {
                uint32_t v = hex4();
                // With D83D followed by DE00 the sum below is 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                if (join_pairs && v >= 0xD800 && v < 0xDC00 && i + 1 < in.size() && in[i] == '\\' && in[i + 1] == 'u') {
                    // When the second escape is no low surrogate, `i` returns to its backslash:
                    // the first half stays alone and the loop reads the second escape on its own.
                    size_t save = i;
                    i += 2;
                    uint32_t lo = hex4();
                    if (lo >= 0xDC00 && lo < 0xE000) v = 0x10000 + ((v - 0xD800) << 10) + (lo - 0xDC00);
                    else i = save;
                }
                out += char32_t(v);
                break;
            }
            default: out += char32_t(e);
            }
        }
        // The loop also ends when the text runs out before a closing quote. The step below then
        // leaves `i` beyond the end, which is why the callers compare with >= before indexing.
        if (i >= in.size()) bad = true;
        i++;
        return out;
    }
    // Recursive descent: arrays and objects call back into this for their elements, and `i` ends
    // just behind the value. Text after it is not looked at, so the caller has to. After a failure
    // the partly filled value is still returned; check `bad`.
    Json value() {
        Json v;
        ws();
        if (i >= in.size()) { bad = true; return v; }
        uint32_t c = in[i];
        if (c == '[') {
            v.type = Json::ARR;
            i++;
            ws();
            // The empty array is settled here because the loop expects a value first.
            if (i < in.size() && in[i] == ']') { i++; return v; }
            while (!bad) {
                v.a.push_back(value());
                ws();
                if (i < in.size() && in[i] == ',') { i++; continue; }
                if (i < in.size() && in[i] == ']') { i++; break; }
                bad = true;
            }
        } else if (c == '{') {
            v.type = Json::OBJ;
            i++;
            ws();
            if (i < in.size() && in[i] == '}') { i++; return v; }
            while (!bad) {
                ws();
                if (i >= in.size() || in[i] != '"') { bad = true; break; }
                std::u32string k = str();
                ws();
                if (i >= in.size() || in[i] != ':') { bad = true; break; }
                i++;
                v.o.push_back(JsonMember{k, value()});
                ws();
                if (i < in.size() && in[i] == ',') { i++; continue; }
                if (i < in.size() && in[i] == '}') { i++; break; }
                bad = true;
            }
        } else if (c == '"') {
            v.type = Json::STR;
            v.s = str();
        } else if (c == 't' || c == 'f' || c == 'n') {
            const char* w = c == 't' ? "true" : c == 'f' ? "false" : "null";
            for (size_t k = 0; w[k]; k++, i++)
                if (i >= in.size() || in[i] != uint32_t(w[k])) bad = true;
            v.type = c == 'n' ? Json::NUL : Json::BOOL;
            v.b = c == 't';
        } else {
            std::string num;
            while (i < in.size() && (std::strchr("+-.eE", int(in[i])) || (in[i] >= '0' && in[i] <= '9'))) num += char(in[i++]);
            // No number character at all means that nothing JSON allows starts here, such as the
            // bracket after the comma in [1,].
            if (num.empty()) bad = true;
            v.type = Json::NUM;
            v.n = std::strtod(num.c_str(), nullptr);
        }
        return v;
    }
};
