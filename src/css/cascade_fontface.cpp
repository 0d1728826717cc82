// @font-face rules read into fixed-size face descriptions: family hash, weight range, style,
// font-display, up to eight sources and 64 unicode ranges. Source texts go to the caller's byte
// buffer as UTF-8. Only faces at the top level of a sheet or directly inside one @media or
// @supports block are found.
#include <cstring>

#include "css/cascade.h"
#include "css/cascade_cv.h"
#include "css/cascade_media.h"
#include "css/tok.h"
#include "html/node.h"

namespace cascade {

namespace {

constexpr uint32_t MAX_FACE_DEPTH = 4;

// The lengths are compared as well, so "woff" does not match a chain that holds "woff2".
bool named(const Chain* c, const char* w) {
    uint64_t n = std::strlen(w);
    return node::chain_len(c) == n && node::chain_starts_ascii_small(c, reinterpret_cast<const uint8_t*>(w), n);
}

// Growing reports no failure: a byte that still finds no room is dropped.
void buf_put(Buf& b, uint8_t byte) {
    // The room is tested again after growing, since the grow result is not looked at; without the
    // second test a failed grow would write past the end.
    if (b.len >= b.cap) mem::buf_grow(b, b.len + 1);
    if (b.len < b.cap) b.ptr[b.len++] = byte;
}

// Wraps a block's contents (shared) as the kids of a new list.
Result<Cv*> wrap(gc::GcVec* items) {
    Result<Cv*> l = cv::list_new();
    if (l.status) return l;
    gc::set(l.value, &l.value->kids, items);
    return l;
}

// The first string or ident argument of a function.
const Cv* first_word_arg(const Cv* fn) {
    // Arguments of other kinds, such as whitespace, are passed over. Null means there is no usable
    // argument, and the callers then leave the function out.
    uint64_t n = cv::cv_kids_count(fn);
    for (uint64_t i = 0; i < n; i++) {
        const Cv* a = cv::cv_kid(fn, i);
        if (a && (a->kind == tok::STRING || a->kind == tok::IDENT)) return a;
    }
    return nullptr;
}

// The caller must have checked src_count against FACE_SRC_MAX, as the index is used unchecked.
// Format 0 means that no format() was seen; face_src may replace it afterwards.
void add_source(FaceDesc* f, const Chain* text, uint32_t kind, Buf& buf) {
    uint64_t i = f->src_count;
    text_put(buf, text, f->src_offset[i], f->src_length[i]);
    f->src_kind[i] = kind;
    f->src_format[i] = 0;
    f->src_count = i + 1;
}

}  // namespace

// Prepares raw slot memory, which may hold a face that was rejected before. The zeros matter:
// one_face reads family 0 and src_count 0 as "not given". Only the weight has a default other than
// zero.
FaceDesc* face_new(FaceDesc* slot) {
    std::memset(slot, 0, sizeof *slot);
    slot->weight_min = 400;
    slot->weight_max = 400;
    return slot;
}

// 5 stands for a format that was named but is not known, which keeps it apart from the 0 of a
// source without format().
uint32_t format_of(const Chain* name) {
    if (!name) return 5;
    if (named(name, "woff2")) return 1;
    if (named(name, "woff")) return 2;
    if (named(name, "truetype")) return 3;
    if (named(name, "opentype")) return 4;
    return 5;
}

// Appends the text as UTF-8 and reports where it lies. An offset is handed out instead of a
// pointer because the buffer may move when it grows. The length is measured from what was really
// written, so it stays right when bytes are dropped.
void text_put(Buf& b, const Chain* s, uint64_t& offset, uint64_t& length) {
    offset = b.len;
    uint64_t n = node::chain_len(s);
    ChainCursor cur;
    node::lauf_start(cur, s);
    for (uint64_t i = 0; i < n; i++) {
        uint32_t c = node::lauf_zeichen(cur);
        if (c < 0x80) {
            buf_put(b, uint8_t(c));
        } else if (c < 0x800) {
            // U+00E9 becomes C3 A9: the upper bits 3 go into the lead byte and the low six bits,
            // 0x29, into the second.
            buf_put(b, uint8_t(0xC0 | (c >> 6)));
            buf_put(b, uint8_t(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
            buf_put(b, uint8_t(0xE0 | (c >> 12)));
            buf_put(b, uint8_t(0x80 | ((c >> 6) & 0x3F)));
            buf_put(b, uint8_t(0x80 | (c & 0x3F)));
        } else {
            // Code units above U+10FFFF cannot come from the tokenizer; they are cut to 21 bits.
            buf_put(b, uint8_t(0xF0 | ((c >> 18) & 0x07)));
            // With the lead byte this carries 3, 6, 6 and 6 bits: U+1F600 becomes F0 9F 98 80.
            buf_put(b, uint8_t(0x80 | ((c >> 12) & 0x3F)));
            buf_put(b, uint8_t(0x80 | ((c >> 6) & 0x3F)));
            buf_put(b, uint8_t(0x80 | (c & 0x3F)));
        }
    }
    length = b.len - offset;
}

// Reads the comma-separated sources between start and end. open is true only while the current
// part has added a source, so the format() of a part that was left out, for example because the
// table is full, cannot overwrite the format of the source before it.
void face_src(FaceDesc* f, const Cv* block, uint64_t start, uint64_t end, Buf& buf) {
    bool open = false;
    for (uint64_t i = start; i < end; i++) {
        const Cv* v = cv::cv_kid(block, i);
        uint32_t k = cvk::kind(v);
        if (k == tok::COMMA) {
            open = false;
        } else if (k == tok::URL) {
            if (f->src_count < FACE_SRC_MAX) {
                add_source(f, v->value, 0, buf);
                open = true;
            }
        } else if (k == cv::FUNCTION && (named(v->value, "url") || named(v->value, "local"))) {
            // This branch takes url() and local() when they arrive as functions with the text as
            // an argument; a URL token above carries its text itself. Kind 1 marks local.
            const Cv* arg = first_word_arg(v);
            if (arg && f->src_count < FACE_SRC_MAX) {
                add_source(f, arg->value, named(v->value, "local") ? 1 : 0, buf);
                open = true;
            }
        } else if (k == cv::FUNCTION && named(v->value, "format")) {
            const Cv* arg = first_word_arg(v);
            if (open && f->src_count > 0 && arg) f->src_format[f->src_count - 1] = format_of(arg->value);
        }
    }
}

// Applies one declaration to the face. The value is the half-open range of kids from start to end,
// without the colon and the semicolon. Unknown names, and values with nothing usable in them,
// leave the face as it was.
void face_decl(FaceDesc* f, const Chain* name, const Cv* block, uint64_t start, uint64_t end, Buf& buf) {
    if (named(name, "font-family")) {
        // The same hash as a style's font-family, so faces and styles compare as numbers.
        uint32_t h = FAM_HASH_START;
        bool any = false;
        for (uint64_t i = start; i < end; i++) {
            const Cv* v = cv::cv_kid(block, i);
            uint32_t k = cvk::kind(v);
            if (k != tok::IDENT && k != tok::STRING) continue;
            // Words are joined by a single space whatever whitespace stood between them, so the
            // unquoted name Open Sans is hashed as Open, space, Sans.
            if (any) h = fam_hash_step(h, ' ');
            h = hash_chain(v->value, h);
            any = true;
        }
        // Without a word family keeps its value, which is 0 in a fresh face and makes one_face
        // refuse it.
        if (any) f->family = fam_hash_end(h);
    } else if (named(name, "src")) {
        face_src(f, block, start, end, buf);
    } else if (named(name, "font-weight")) {
        uint32_t n = 0, lo = 400, hi = 400;
        for (uint64_t i = start; i < end; i++) {
            const Cv* v = cv::cv_kid(block, i);
            uint32_t k = cvk::kind(v);
            if (k == tok::IDENT && (named(v->value, "normal") || named(v->value, "bold"))) {
                // A keyword sets both ends of the range at once, so "bold" gives 700 to 700.
                lo = hi = named(v->value, "bold") ? 700 : 400;
                n++;
            } else if (k == tok::NUMBER) {
                // The test for 0 is written as !(d > 0), so a NaN also becomes 0 and never reaches
                // the cast.
                double d = chain_number(v->value);
                // Truncated toward zero; values outside u32 are clamped so the cast stays defined.
                uint32_t w = !(d > 0) ? 0 : d >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(d);
                // The first number sets both ends and the second only the upper one: "100 900"
                // goes from 100..100 to 100..900, while a lone 300 stays 300..300. Further numbers
                // are ignored.
                if (n == 0) lo = hi = w;
                else if (n == 1) hi = w;
                n++;
            }
        }
        if (n > 0) {
            f->weight_min = lo;
            f->weight_max = hi;
        }
    } else if (named(name, "font-style")) {
        // Style 0, left by face_new, is the upright case. An angle after "oblique" is not an
        // identifier and is passed over.
        for (uint64_t i = start; i < end; i++) {
            const Cv* v = cv::cv_kid(block, i);
            if (cvk::kind(v) != tok::IDENT) continue;
            if (named(v->value, "italic")) f->style = 1;
            else if (named(v->value, "oblique")) f->style = 2;
        }
    } else if (named(name, "unicode-range")) {
        // The limit is part of the loop condition because range_count is the write index; ranges
        // beyond it are dropped and the face stays valid.
        for (uint64_t i = start; i < end && f->range_count < FACE_RANGE_MAX; i++) {
            const Cv* v = cv::cv_kid(block, i);
            if (cvk::kind(v) != tok::UNICODE_RANGE) continue;
            f->range_start[f->range_count] = v->code;
            f->range_end[f->range_count] = v->code_end;
            f->range_count++;
        }
    } else if (named(name, "font-display")) {
        // Display stays 0 if the descriptor is missing or its word is not one of these four, which
        // includes "auto".
        for (uint64_t i = start; i < end; i++) {
            const Cv* v = cv::cv_kid(block, i);
            if (cvk::kind(v) != tok::IDENT) continue;
            if (named(v->value, "block")) f->display = 1;
            else if (named(v->value, "swap")) f->display = 2;
            else if (named(v->value, "fallback")) f->display = 3;
            else if (named(v->value, "optional")) f->display = 4;
        }
    }
}

// Splits a block into declarations and returns whether the face is usable. The slot is overwritten
// either way, so the caller counts it only on true and otherwise reuses it for the next face.
// Source text of a refused face stays in buf.
bool one_face(const Cv* block, FaceDesc* f, Buf& buf) {
    face_new(f);
    const Chain* name = nullptr;
    bool colon = false;
    uint64_t start = 0;
    uint64_t n = cv::cv_kids_count(block);
    for (uint64_t i = 0; i <= n; i++) {
        const Cv* v = i < n ? cv::cv_kid(block, i) : nullptr;
        // The step past the last kid acts as a semicolon, so a final declaration without one is
        // still applied.
        uint32_t k = i < n ? cvk::kind(v) : uint32_t(tok::SEMICOLON);
        if (k == tok::SEMICOLON) {
            if (name && colon) face_decl(f, name, block, start, i, buf);
            name = nullptr;
            colon = false;
        } else if (!name) {
            if (k == tok::IDENT) name = v->value;
        } else if (!colon) {
            if (k == tok::COLON) {
                colon = true;
                start = i + 1;
            } else if (k != tok::WHITESPACE) {
                // Only whitespace may stand between the name and its colon. Anything else discards
                // the name, and the search for a name starts again.
                name = nullptr;
            }
        }
    }
    // A face needs both a family to be matched by and at least one source to load.
    return f->family != 0 && f->src_count > 0;
}

// Here the contents are a flat run of tokens and not parsed rules, so a face is recognised as an
// at-keyword followed by a brace block. Blocks inside these blocks are not entered.
Result<bool> faces_in_block(Cv* block, uint8_t* base, uint64_t capacity, uint64_t& count, Buf& buf,
                            const MediaState& media, uint32_t depth) {
    (void)media;
    if (depth > MAX_FACE_DEPTH) return {STATUS_OK, false};
    const Chain* at = nullptr;
    uint64_t n = cv::cv_kids_count(block);
    for (uint64_t i = 0; i < n; i++) {
        Cv* v = cv::cv_kid(block, i);
        uint32_t k = cvk::kind(v);
        if (k == tok::AT_KEYWORD) {
            at = v->value;
        } else if (k == tok::SEMICOLON) {
            at = nullptr;
        } else if (k == cv::BLOCK_BRACE) {
            // The capacity is tested before face_at, so no slot behind the array is formed or
            // cleared.
            if (at && named(at, "font-face") && count < capacity && one_face(v, face_at(base, count), buf)) count++;
            // The keyword belongs to one block only. If it were kept, the block of a style rule
            // following an @font-face would be read as a face too.
            at = nullptr;
        }
    }
    return {STATUS_OK, true};
}

// Walks the parsed rules of a sheet; at-rules without a block are skipped. The bool in the result
// is not read by the callers here, which look only at the status.
Result<bool> faces_in(Cv* rules, uint8_t* base, uint64_t capacity, uint64_t& count, Buf& buf, const MediaState& media,
                      uint32_t depth) {
    if (depth > MAX_FACE_DEPTH) return {STATUS_OK, false};
    uint64_t n = cv::cv_kids_count(rules);
    for (uint64_t i = 0; i < n; i++) {
        Cv* r = cv::cv_kid(rules, i);
        if (!r || r->kind != cv::AT_RULE || !(r->flags & cv::FLAG_BLOCK)) continue;
        bool face = named(r->value, "font-face");
        bool media_rule = named(r->value, "media");
        bool supports = named(r->value, "supports");
        if (!face && !media_rule && !supports) continue;
        // A full array skips further faces without an error, and the walk goes on.
        if (face && count >= capacity) continue;
        if (media_rule && !media_matches(r, media)) continue;
        // The rule keeps its contents as a bare vector in extra, while one_face and faces_in_block
        // walk the kids of a Cv, hence the wrapper. Making it can fail, and that ends the whole
        // collection.
        Result<Cv*> block = wrap(r->extra);
        if (block.status) return {block.status, false};
        if (face) {
            if (one_face(block.value, face_at(base, count), buf)) count++;
            continue;
        }
        Result<bool> inner = faces_in_block(block.value, base, capacity, count, buf, media, depth + 1);
        if (inner.status) return inner;
    }
    return {STATUS_OK, true};
}

// Entry point. base must have room for capacity faces, and the result is the number of slots
// filled from the front. On an error the count is lost, although slots and buf may already have
// been written.
Result<uint64_t> collect_font_faces(Cv* rules, uint8_t* base, uint64_t capacity, Buf& buf, const MediaState& media) {
    uint64_t count = 0;
    Result<bool> r = faces_in(rules, base, capacity, count, buf, media, 0);
    if (r.status) return {r.status, 0};
    return {STATUS_OK, count};
}

}  // namespace cascade
