// Generated content (::before and ::after boxes and their text) and text-transform.
#include "css/tok.h"
#include "layout/build.h"
#include "layout/flow_length.h"

namespace build {

// Answers for a pseudo-element what has_block_children answers for DOM children, before its box
// exists. Under a flex or grid parent it counts even when absolutely positioned; elsewhere an
// out-of-flow one does not force block mode.
bool pseudo_blocky(const Style* ps, bool parent_fg) {
    if (!ps) return false;
    if (parent_fg) return true;
    if (is_abs_style(ps) || is_float_style(ps)) return false;
    return box::is_block_level(box_kind_in(ps, false, false));
}

// Works out kind and flags by the same steps as start_node, but the box has no DOM node. `ps` must
// not be null, since its fields are read untested; run_children checks the style before it gets
// here.
Result<Box*> pseudo_box(Style* ps, Elem* e, Names& names, bool parent_fg, uint64_t* budget) {
    bool abs = is_abs_style(ps);
    bool flt = is_float_style(ps);
    bool blockified = abs || flt;
    int32_t kind = box_kind_in(ps, blockified, parent_fg);
    Result<Box*> r = box::box_new(kind, ps, nullptr);
    if (r.status) return r;
    Box* b = r.value;
    uint32_t d = ps->display;
    if (abs) b->flags |= box::bf_abs;
    if (flt) b->flags |= box::bf_float;
    if (bfc_for(ps, kind, blockified, false, parent_fg)) b->flags |= box::bf_bfc;
    bool flex = d == DISPLAY_FLEX || d == DISPLAY_INLINE_FLEX;
    bool grid = d == DISPLAY_GRID || d == DISPLAY_INLINE_GRID;
    if (flex) b->flags |= box::bf_flex;
    if (grid) b->flags |= box::bf_grid;
    if (d == DISPLAY_TABLE || d == DISPLAY_INLINE_TABLE) b->flags |= box::bf_table;
    if (parent_fg && !abs) b->flags |= box::bf_item;

    Result<Chain*> text = content_text(ps->content, e, names, budget);
    if (text.status) return {text.status, nullptr};
    // Empty text still yields the box, only without children, so a purely decorative
    // pseudo-element is kept.
    if (node::chain_len(text.value) == 0) return r;
    Result<Text*> t = ps->text_transform ? text_transformed(text.value, ps->text_transform) : node::text_new(text.value);
    if (t.status) return {t.status, nullptr};
    gc::set(t.value, &t.value->parent, static_cast<Node*>(e));
    Result<Box*> tb = box::box_new(box::KIND_TEXT, ps, t.value);
    if (tb.status) return tb;
    Box* holder = b;
    // Text directly in a flex or grid container needs a box around it to act as an item, so it
    // goes into an anonymous block; otherwise it hangs from `b` itself.
    if (flex || grid) {
        Result<Style*> as = cascade::style_anonymous(ps);
        if (as.status) return {as.status, nullptr};
        Result<Box*> anon = box::box_new(box::KIND_ANON, as.value, nullptr);
        if (anon.status) return anon;
        uint32_t st = box::box_add(b, anon.value);
        if (st) return {st, nullptr};
        b->flags |= box::bf_block_kids;
        holder = anon.value;
    }
    uint32_t st = box::box_add(holder, tb.value);
    // A table or row made by a pseudo-element holds its text in an anonymous row and cell.
    if (st == 0) st = fix_table_boxes(b);
    if (st) return {st, nullptr};
    return r;
}

// Applies the placement rules of attach to a generated box, but without the blank-text case and
// without changing the kind of `b`. A block placed in inline mode is left to fix_spaete_bloecke,
// which does both the wrapping and the change of kind.
uint32_t place_generated(Box* b, Box* pb, bool block_mode, Box*& anon, bool is_grid, Style* style) {
    if (depends_on_height(pb)) b->flags |= box::bf_height_dep;
    if (is_grid && !(pb->flags & box::bf_abs)) pb->flags |= box::bf_grid_item;
    if (!block_mode || flow::is_out_of_flow(pb)) return box::box_add(b, pb);
    if (box::is_block_level(pb->kind)) {
        anon = nullptr;
        return box::box_add(b, pb);
    }
    if (!anon) {
        Result<Style*> as = cascade::style_anonymous(style);
        if (as.status) return as.status;
        Result<Box*> a = box::box_new(box::KIND_ANON, as.value, nullptr);
        if (a.status) return a.status;
        uint32_t st = box::box_add(b, a.value);
        if (st) return st;
        // Set only once the block is in the tree, so a failed step does not hand the caller an
        // unattached one.
        anon = a.value;
    }
    return box::box_add(anon, pb);
}

namespace {

// Appends the source's units while the target is under `limit` units; answers the status.
uint32_t append_bounded(Chain* target, const Chain* source, uint64_t limit) {
    ChainCursor cur;
    node::lauf_start(cur, source);
    for (uint64_t i = node::chain_len(source); i > 0; i--) {
        // Reaching the limit is no error: the rest is dropped and the status stays 0. With 8 code
        // points in the target and a limit of 10, a source of 5 adds 2.
        if (target->len >= limit) return 0;
        Flag f = node::chain_push(target, node::lauf_zeichen(cur));
        if (f.status) return f.status;
    }
    return 0;
}

uint32_t push_bounded(Chain* target, uint32_t u, uint64_t limit) {
    if (target->len >= limit) return 0;
    return node::chain_push(target, u).status;
}

bool ident_is(const Chain* c, const char* lower) {
    uint64_t n = __builtin_strlen(lower);
    // The lengths must agree as well, or a longer identifier that merely starts with the word
    // could pass.
    return node::chain_len(c) == n &&
           node::chain_starts_ascii_small(c, reinterpret_cast<const uint8_t*>(lower), n);
}

// attr(name): the element's attribute of that name (ASCII letters lowered), or null.
const Chain* attr_value_of(const Cv* fn, const Elem* e, const Names& names) {
    Chain* name = first_ident_arg(fn);
    uint64_t n = node::chain_len(name);
    // At most 63 code points get past this test and each takes up to four bytes, so at most 252 of
    // the 256 bytes are written.
    if (!e || n == 0 || n >= ATTR_NAME_MAX) return nullptr;
    // Names are held as WTF-8: the identifier is encoded the same way before the lookup.
    uint8_t bytes[ATTR_NAME_MAX * 4];
    uint64_t len = 0;
    ChainCursor cur;
    node::lauf_start(cur, name);
    for (uint64_t i = 0; i < n; i++) {
        uint32_t u = node::lauf_zeichen(cur);
        if (u >= 'A' && u <= 'Z') u += 0x20;
        if (u < 0x80) {
            bytes[len++] = uint8_t(u);
        } else if (u < 0x800) {
            // Two bytes, for example U+00E9 as C3 A9.
            bytes[len++] = uint8_t(0xC0 | u >> 6);
            bytes[len++] = uint8_t(0x80 | (u & 0x3F));
        } else if (u < 0x10000) {
            // Three bytes, for example U+20AC as E2 82 AC. Lone surrogates take this branch too,
            // which WTF-8 allows and UTF-8 does not.
            bytes[len++] = uint8_t(0xE0 | u >> 12);
            bytes[len++] = uint8_t(0x80 | (u >> 6 & 0x3F));
            bytes[len++] = uint8_t(0x80 | (u & 0x3F));
        } else {
            bytes[len++] = uint8_t(0xF0 | (u >> 18 & 0x07));
            bytes[len++] = uint8_t(0x80 | (u >> 12 & 0x3F));
            bytes[len++] = uint8_t(0x80 | (u >> 6 & 0x3F));
            bytes[len++] = uint8_t(0x80 | (u & 0x3F));
        }
    }
    // `names` is const here, so the lookup cannot add a name, and attr_chain answers null for id
    // 0.
    uint32_t id = names::names_find_bytes(names, bytes, len);
    return attr_chain(e, id, node::NS_NONE);
}

}  // namespace

// Later arguments are ignored. The chain returned is the one the value holds, not a copy, so
// callers should only read it.
Chain* first_ident_arg(const Cv* fn) {
    uint64_t n = cv::cv_kids_count(fn);
    for (uint64_t i = 0; i < n; i++) {
        Cv* k = cv::cv_kid(fn, i);
        if (k && k->kind == tok::IDENT) return k->value;
    }
    return nullptr;
}

uint32_t chain_append_chain(Chain* target, const Chain* source) {
    ChainCursor cur;
    node::lauf_start(cur, source);
    for (uint64_t i = node::chain_len(source); i > 0; i--) {
        Flag f = node::chain_push(target, node::lauf_zeichen(cur));
        if (f.status) return f.status;
    }
    return 0;
}

Result<Chain*> content_text(Cv* content, const Elem* e, const Names& names, uint64_t* budget) {
    Result<Chain*> r = node::chain_new();
    if (r.status || !content) return r;
    Chain* out = r.value;
    uint64_t limit = CONTENT_TEXT_MAX;
    // The smaller of the two caps applies. A spent budget makes the limit 0, which gives empty
    // text rather than a failure.
    if (budget && *budget < limit) limit = *budget;
    uint64_t n = cv::wertliste_count(content);
    for (uint64_t i = 0; i < n; i++) {
        Cv* item = cv::wertliste_at(content, i);
        if (!item) continue;
        uint32_t st = 0;
        if (item->kind == tok::DELIM) break;  // the alternative text after "/" is not shown
        if (item->kind == tok::STRING) {
            st = append_bounded(out, item->value, limit);
        } else if (item->kind == cv::FUNCTION && ident_is(item->value, "attr")) {
            st = append_bounded(out, attr_value_of(item, e, names), limit);
        } else if (item->kind == tok::IDENT) {
            // Only these two identifiers produce text; other ones add nothing.
            if (ident_is(item->value, "open-quote")) st = push_bounded(out, 0x201C, limit);
            else if (ident_is(item->value, "close-quote")) st = push_bounded(out, 0x201D, limit);
        }
        if (st) return {st, nullptr};
    }
    // The length cannot exceed `limit`, nor `limit` the budget, so this does not wrap below zero.
    // With 300 left and 500 wanted, the text stops at 300 and the budget reaches 0. Charging
    // before text-transform is exact, since that maps each code point to exactly one.
    if (budget) *budget -= out->len;
    return r;
}

// One code point in, one out: U+00DF, whose usual capital form is two letters, comes back
// unchanged.
uint32_t tt_upper(uint32_t c) {
    if (c >= 0x61 && c <= 0x7A) return c - 0x20;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    if (c == 0xFF) return 0x178;
    // This must precede the parity rules: U+0131 is odd and would otherwise become U+0130, which
    // is not its capital.
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    // In these ranges capitals are odd, so U+013A gives U+0139; in the ranges of the next line
    // they are even, so U+0101 gives U+0100.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return c % 2 == 0 ? c - 1 : c;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x178)) return c % 2 == 1 ? c - 1 : c;
    // Final sigma, U+03C2, is left alone because subtracting 0x20 would give the unassigned
    // U+03A2.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    return c;
}

uint32_t tt_lower(uint32_t c) {
    if (c >= 0x41 && c <= 0x5A) return c + 0x20;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    if (c == 0x178) return 0xFF;
    // Here U+0130 is the one the parity rule would catch, turning it into U+0131.
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149) return c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return c % 2 == 1 ? c + 1 : c;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c % 2 == 0 ? c + 1 : c;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    return c;
}

// Digits count as part of a word, so "3rd" stays as it is instead of becoming "3Rd". From U+00C0
// up everything counts except the two signs and two punctuation blocks excluded below.
bool tt_letter(uint32_t c) {
    if ((c >= 0x30 && c <= 0x39) || (c >= 0x41 && c <= 0x5A) || (c >= 0x61 && c <= 0x7A)) return true;
    if (c < 0xC0 || c == 0xD7 || c == 0xF7) return false;
    if (c >= 0x2000 && c <= 0x206F) return false;
    if (c >= 0x3000 && c <= 0x303F) return false;
    return true;
}

// Builds a new text and leaves the source untouched; a mode other than 1, 2 or 3 copies it
// unchanged. Word state starts afresh on each call, so a word split over two text nodes is treated
// as two.
Result<Text*> text_transformed(const Chain* c, uint32_t mode) {
    Result<Chain*> out = node::chain_new();
    if (out.status) return {out.status, nullptr};
    ChainCursor cur;
    node::lauf_start(cur, c);
    bool in_word = false;
    for (uint64_t i = node::chain_len(c); i > 0; i--) {
        uint32_t u = node::lauf_zeichen(cur);
        uint32_t v = u;
        if (mode == 1) {
            v = tt_upper(u);
        } else if (mode == 2) {
            v = tt_lower(u);
        } else if (mode == 3) {
            // The apostrophe continues a word, so "don't" becomes "Don't" and not "Don'T".
            bool word = tt_letter(u) || u == 0x27;
            if (word && !in_word) v = tt_upper(u);
            in_word = word;
        }
        Flag f = node::chain_push(out.value, v);
        if (f.status) return {f.status, nullptr};
    }
    return node::text_new(out.value);
}

}  // namespace build
