// Strings of UTF-16 code units, two bytes each: unit blocks shared by runs, in-place appends while a string is
// being built, the FNV-1a hash, comparison, concatenation, slicing and searching.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "js/front/ast.h"
#include "js/front/lex.h"
#include "js/value/val.h"
#include "js/value/val_heap.h"

namespace val {

// A string's length and start fit their 32-bit fields: no string or block passes STR_MAX_LEN.
static_assert(STR_MAX_LEN < uint64_t(1) << 32, "lengths and offs fit 32 bits");

namespace {

[[gnu::always_inline]] inline Result<JsStr*> str_with_units(Units* u, uint64_t len, uint64_t off = 0) {
    Result<JsStr*> r = make_rec<JsStr>(&Types::str);
    if (!r.ok()) return r;
    // Every word is written: a string's cell is handed out unzeroed (a filled type).
    r.value->tag = TAG_STRING;
    gc::set(r.value, &r.value->units, u);
    r.value->len = len;
    r.value->hash = 0;
    r.value->off = off;
    return r;
}

// Room for `extra` more units at the end of s, copying first when s no longer covers its block
// (or the room in front of it would carry the block past the largest one).
uint32_t str_room(JsStr* s, uint64_t extra) {
    if (extra > STR_MAX_LEN || s->len > STR_MAX_LEN - extra) return STATUS_NO_MEMORY;
    if (!str_am_ende(s) || s->off > STR_MAX_LEN - s->len - extra) {
        uint32_t st = str_vereinzeln(s);
        if (st != STATUS_OK) return st;
    }
    Result<Units*> r = units_room(s->units, s->off + s->len + extra);
    if (!r.ok()) return r.status;
    if (r.value != s->units) gc::set(s, &s->units, r.value);
    return STATUS_OK;
}

// A new string of the units c(0) .. c(n - 1).
template <class F>
Result<JsStr*> str_build(uint64_t n, F c) {
    Units* u = nullptr;
    if (n > 0) {
        Result<Units*> b = units_alloc(n);
        if (!b.ok()) return {b.status, nullptr};
        u = b.value;
        Unit* slot = units_slots(u);
        for (uint64_t i = 0; i < n; i++) slot[i] = Unit(c(i));
        u->len = n;
    }
    return str_with_units(u, n);
}

}  // namespace

Result<Units*> units_alloc(uint64_t cap) {
    if (cap > STR_MAX_LEN) return {STATUS_NO_MEMORY, nullptr};
    // Whole words, so that the block's end stays aligned for the heap.
    const uint64_t bytes = sizeof(Units) + ((cap * sizeof(Unit) + 7) & ~uint64_t(7));
    Result<void*> r = gc::alloc_sized(g_types.units, bytes);
    if (!r.ok() || r.value == nullptr) return {STATUS_NO_MEMORY, nullptr};
    auto* u = static_cast<Units*>(r.value);
    u->len = 0;  // the cell comes unzeroed (a filled type)
    u->cap = cap;
    return {STATUS_OK, u};
}

namespace {

// u's units copied into a new block of ncap units (at least their count).
Result<Units*> units_move(Units* u, uint64_t ncap) {
    Result<Units*> r = units_alloc(ncap);
    if (!r.ok()) return r;
    uint64_t len = units_len(u);
    if (len) __builtin_memcpy(units_slots(r.value), units_slots(u), len * sizeof(Unit));
    r.value->len = len;
    return r;
}

// The room for a concatenation of `extra` units onto the end of u's block, n in all. An addition
// of a quarter of what is there or more gets exactly what it needs: such a result is mostly a
// finished string (a label and its field), which doubling would leave half empty for its life.
// A smaller one doubles the block, as for a string built by repeated appends. Copies stay linear
// in the units added either way: an exact growth copies at most four times what it adds. A long
// result gets a sixteenth more, so that the short tail that often follows (a script's closing
// call) lands in place instead of doubling a large block.
[[gnu::always_inline]] inline Result<Units*> units_room_concat(Units* u, uint64_t n, uint64_t extra) {
    if (units_cap(u) >= n) return {STATUS_OK, u};  // the common case, without units_room's call
    if (extra * 4 < units_len(u)) return units_room(u, n);
    if (n > STR_MAX_LEN) return {STATUS_NO_MEMORY, nullptr};
    uint64_t ncap = n * sizeof(Unit) > gc::SMALL_MAX ? n + n / 16 : n;
    return units_move(u, ncap < STR_MAX_LEN ? ncap : STR_MAX_LEN);
}

}  // namespace

Result<Units*> units_room(Units* u, uint64_t n) {
    uint64_t cap = units_cap(u);
    if (cap >= n) return {STATUS_OK, u};
    if (n > STR_MAX_LEN) return {STATUS_NO_MEMORY, nullptr};
    uint64_t ncap = cap * 2 < 8 ? 8 : cap * 2;
    while (ncap < n) ncap *= 2;
    if (ncap > STR_MAX_LEN) ncap = STR_MAX_LEN;
    return units_move(u, ncap);
}

uint32_t str_reserve(JsStr* s, uint64_t extra) {
    const Units* u = s->units;
    if (u != nullptr && u->len == s->off + s->len && u->cap - u->len >= extra) return STATUS_OK;
    if (extra > STR_MAX_LEN || s->len > STR_MAX_LEN - extra) return STATUS_NO_MEMORY;
    // Exactly the room asked for: the caller knows the final length.
    Result<Units*> r = units_alloc(s->len + extra);
    if (!r.ok()) return r.status;
    if (s->len) __builtin_memcpy(units_slots(r.value), str_units(s), s->len * sizeof(Unit));
    r.value->len = s->len;
    gc::set(s, &s->units, r.value);
    s->off = 0;
    return STATUS_OK;
}

Result<Units*> units_exact(uint64_t n) {
    Result<Units*> r = units_alloc(n < 1 ? 1 : n);
    if (r.ok()) r.value->len = 0;
    return r;
}

Result<JsStr*> str_new(Realm* realm) {
    (void)realm;
    return str_with_units(nullptr, 0);
}

uint32_t str_vereinzeln(JsStr* s) {
    Result<Units*> r = units_alloc(s->len + 8 < STR_MAX_LEN ? s->len + 8 : STR_MAX_LEN);
    if (!r.ok()) return r.status;
    if (s->len) mem::mem_copy(units_slots(r.value), str_units(s), s->len * sizeof(Unit));
    r.value->len = s->len;
    gc::set(s, &s->units, r.value);
    s->off = 0;
    return STATUS_OK;
}

uint32_t str_push(JsStr* s, uint32_t unit) {
    Units* u = s->units;
    // The common case: s ends its block and the block has room.
    if (u == nullptr || u->len != s->off + s->len || u->len >= u->cap) {
        uint32_t st = str_room(s, 1);
        if (st != STATUS_OK) return st;
    }
    units_slots(s->units)[s->off + s->len] = Unit(unit);
    s->len++;
    s->units->len = s->off + s->len;
    s->hash = 0;
    return STATUS_OK;
}

uint32_t str_append(JsStr* dst, Value src) {
    const JsStr* from = as_str(src);
    uint64_t n = from ? from->len : 0;
    if (n == 0) return STATUS_OK;
    const Units* u = dst->units;
    if (u == nullptr || u->len != dst->off + dst->len || u->cap - u->len < n) {
        uint32_t st = str_room(dst, n);
        if (st != STATUS_OK) return st;
    }
    // Read after the growth: from may be dst itself, whose first n units stay where they were.
    Unit* to = units_slots(dst->units) + dst->off + dst->len;
    const Unit* in = str_units(from);
    units_copy(to, in, n);
    dst->len += n;
    dst->units->len = dst->off + dst->len;
    dst->hash = 0;
    return STATUS_OK;
}

uint32_t str_append_times(JsStr* dst, Value src, uint64_t count) {
    const JsStr* from = as_str(src);
    uint64_t n = from ? from->len : 0;
    if (n == 0 || count == 0) return STATUS_OK;
    uint64_t total;
    if (__builtin_mul_overflow(n, count, &total) || total > STR_MAX_LEN) return STATUS_NO_MEMORY;
    uint32_t st = str_room(dst, total);
    if (st != STATUS_OK) return st;
    Unit* out = units_slots(dst->units) + dst->off + dst->len;
    units_copy(out, str_units(from), n);
    // Each round copies everything written so far: log2(count) copies.
    for (uint64_t done = n; done < total;) {
        uint64_t m = done < total - done ? done : total - done;
        units_copy(out + done, out, m);
        done += m;
    }
    dst->len += total;
    dst->units->len = dst->off + dst->len;
    dst->hash = 0;
    return STATUS_OK;
}

uint32_t str_append_range(JsStr* dst, Value src, uint64_t start, uint64_t end) {
    const JsStr* from = as_str(src);
    const uint64_t len = from ? from->len : 0;
    if (end > len) end = len;
    if (start >= end) return STATUS_OK;
    const uint64_t n = end - start;
    // The common case (dst ends its block, which has room) without str_room's call, as in
    // str_append; the pieces between matches are mostly short, so no library call either.
    const Units* u = dst->units;
    if (u == nullptr || u->len != dst->off + dst->len || u->cap - u->len < n) {
        uint32_t st = str_room(dst, n);
        if (st != STATUS_OK) return st;
    }
    // Read after the growth, as str_append does. The ranges never overlap, even in a shared
    // block: the source lies below its block's len, where dst writes.
    units_copy(units_slots(dst->units) + dst->off + dst->len, str_units(from) + start, n);
    dst->len += n;
    dst->units->len = dst->off + dst->len;
    dst->hash = 0;
    return STATUS_OK;
}

uint64_t str_hash(Value v) {
    JsStr* s = as_str(v);
    if (!s) return 0;
    if (s->hash) return s->hash;
    uint64_t h = STR_HASH_BASIS;
    const Unit* u = s->len ? str_units(s) : nullptr;
    for (uint64_t i = 0; i < s->len; i++) h = (h ^ u[i]) * STR_HASH_PRIME;
    if (h == 0) h = 1;
    s->hash = h;
    return h;
}

bool str_equal(Value a, Value b) {
    if (a == b) return true;
    const JsStr* x = as_str(a);
    const JsStr* y = as_str(b);
    if (!x || !y || x->len != y->len) return false;
    if (x->hash && y->hash && x->hash != y->hash) return false;
    if (x->len == 0) return true;
    const Unit* p = str_units(x);
    const Unit* q = str_units(y);
    if (p == q) return true;
    // Short strings (names, typeof texts, single units) compare in line rather than through a call.
    if (x->len <= 8) {
        for (uint64_t i = 0; i < x->len; i++)
            if (p[i] != q[i]) return false;
        return true;
    }
    return __builtin_memcmp(p, q, x->len * sizeof(Unit)) == 0;
}

int32_t str_compare(Value a, Value b) {
    const JsStr* x = as_str(a);
    const JsStr* y = as_str(b);
    uint64_t nx = x ? x->len : 0, ny = y ? y->len : 0;
    uint64_t n = nx < ny ? nx : ny;
    if (n) {
        const Unit* p = str_units(x);
        const Unit* q = str_units(y);
        for (uint64_t i = 0; i < n; i++)
            if (p[i] != q[i]) return p[i] < q[i] ? -1 : 1;
    }
    return nx < ny ? -1 : nx > ny ? 1 : 0;
}

// Byte length up to which a fresh concatenation gets room past its end.
constexpr uint64_t CONCAT_SLACK_MAX = 256;
// Parts of up to this many units are joined in line (units_copy's moves, no library call).
constexpr uint64_t CONCAT_INLINE_MAX = 32;

namespace {

[[gnu::noinline]] Result<JsStr*> str_concat_rest(Realm* realm, JsStr* left, JsStr* right);

// A unit block of length 0 from the next free cell of the small class that holds cap units (at
// most CONCAT_SLACK_MAX bytes of them), null when that class has none ready. Its capacity is the
// whole cell: the rounding up to the class's size is room the block has anyway.
[[gnu::always_inline]] inline Units* units_cell(uint64_t cap) {
    const uint64_t bytes = sizeof(Units) + ((cap * sizeof(Unit) + 7) & ~uint64_t(7));
    const uint32_t t = g_types.units;
    if (t >= gc::MAX_TYPES) return nullptr;
    const uint16_t k = gc::heap.sized[t][gc::size_classes.of[(bytes + 15) / 16]];
    if (k == 0) return nullptr;
    auto* c = reinterpret_cast<gc::AllocFast*>(gc::heap.classes + (k - 1u) * gc::ALLOC_CLASS_BYTES);
    auto* u = static_cast<Units*>(gc::alloc_fast(c));
    if (u == nullptr) return nullptr;
    u->len = 0;
    u->cap = (c->cell - sizeof(Units)) / sizeof(Unit);
    return u;
}

// The string class's next free cell, null when its taken word has none left or a collection
// phase runs (so that the record's unit reference is stored by the barrier's plain path).
[[gnu::always_inline]] inline JsStr* str_cell() {
    gc::AllocFast* c = g_types.str < gc::MAX_TYPES ? gc::heap.fixed[g_types.str] : nullptr;
    if (c == nullptr || c->free_bits == 0 || gc::heap.marking != 0) return nullptr;
    void* p = gc::alloc_fast(c);
#if GC_INLINE_ALLOC
    if (p == nullptr) __builtin_unreachable();  // a cell of a word with free bits
#endif
    return static_cast<JsStr*>(p);
}

// A fresh record r of n units in block u, from unit off.
[[gnu::always_inline]] inline JsStr* str_fill(JsStr* r, Units* u, uint64_t n, uint64_t off = 0) {
    r->tag = TAG_STRING;
    gc::set(r, &r->units, u);
    r->len = n;
    r->hash = 0;
    r->off = off;
    return r;
}

// The word of s's length and off: the length itself when s starts at its block's first unit,
// else 2^32 or more.
[[gnu::always_inline]] inline uint64_t len_word(const JsStr* s) {
    uint64_t w;
    __builtin_memcpy(&w, reinterpret_cast<const char*>(s) + STR_LEN_WORD, sizeof w);
    return w;
}

// The common cases of a concatenation in line and without a frame. Both need a right part of 1 to
// CONCAT_INLINE_MAX units and a left part that is not empty ((na - 1) | (nb - 1) wraps for an
// empty one and stays below the power-of-two maximum only when both do), each starting at its
// block's first unit (read as whole words, parts with an off are past the maximum too).
//
// Onto the end of left's block, when left ends it and it has room: the block with the right part
// written past left's units, else null with nothing changed.
[[gnu::always_inline]] inline Units* concat_am_ende(JsStr* left, JsStr* right) {
    const uint64_t na = len_word(left), nb = len_word(right), n = na + nb;
    Units* u = left->units;
    // No block holds more than STR_MAX_LEN units, so the room bounds the sum too.
    if (((na - 1) | (nb - 1)) >= STR_MAX_LEN || nb > CONCAT_INLINE_MAX || u->len != na || u->cap < n) return nullptr;
    Unit* to = units_slots(u) + na;
    const Unit* from = units_slots(right->units);
    if (nb == 1) to[0] = from[0];
    else units_copy(to, from, nb);
    u->len = n;
    return u;
}

// Into a fresh block with half again the result's length as room for a tail, for a short left
// part that no longer ends its block (a literal or label another result extended): whether the
// case applies, tested before going out of line for it, and the block holding both parts, else
// null with nothing taken.
[[gnu::always_inline]] inline bool frisch_passt(const JsStr* left, const JsStr* right) {
    const uint64_t na = len_word(left), nb = len_word(right);
    return ((na - 1) | (nb - 1)) < CONCAT_INLINE_MAX && left->units->len != na;
}
[[gnu::always_inline]] inline Units* concat_frisch(JsStr* left, JsStr* right) {
    const uint64_t na = left->len, nb = right->len, n = na + nb;
    Units* f = units_cell(n < 8 ? 8 : n + n / 2);
    if (f == nullptr) return nullptr;
    Unit* to = units_slots(f);
    const Unit* from = units_slots(right->units);  // both start at their blocks' first units here
    units_copy(to, units_slots(left->units), na);
    if (nb == 1) to[na] = from[0];
    else units_copy(to + na, from, nb);
    f->len = n;
    return f;
}

// The record of a result in block u, made out of line when the string class has no free cell (it
// may collect: u is held by the caller's frame or registers, which the collector scans).
[[gnu::noinline]] Result<JsStr*> str_on_block(Units* u, uint64_t n, uint64_t off) { return str_with_units(u, n, off); }

[[gnu::noinline]] uint64_t nach_on_block(Units* u, uint64_t n, uint64_t off, uint64_t* out) {
    Result<JsStr*> r = str_with_units(u, n, off);
    if (!r.ok()) return 0;
    *out = as_value(r.value);
    return 1;
}

[[gnu::noinline]] Result<JsStr*> str_concat_frisch(Realm* realm, JsStr* left, JsStr* right) {
    Units* f = concat_frisch(left, right);
    if (f == nullptr) return str_concat_rest(realm, left, right);
    JsStr* r = str_cell();
    if (r == nullptr) return str_on_block(f, f->len, 0);
    return {STATUS_OK, str_fill(r, f, f->len)};
}

// str_concat_nach past its first two cases.
[[gnu::noinline]] uint64_t nach_rest(Realm* realm, JsStr* left, JsStr* right, uint64_t* out) {
    Result<JsStr*> r = str_concat_rest(realm, left, right);
    if (!r.ok()) return 0;
    *out = as_value(r.value);
    return 1;
}

// str_concat_nach past its first case.
[[gnu::noinline]] uint64_t nach_frisch(Realm* realm, JsStr* left, JsStr* right, uint64_t* out) {
    Units* f = concat_frisch(left, right);
    if (f == nullptr) return nach_rest(realm, left, right, out);
    JsStr* r = str_cell();
    if (r == nullptr) return nach_on_block(f, f->len, 0, out);
    *out = as_value(str_fill(r, f, f->len));
    return 1;
}

}  // namespace

Result<JsStr*> str_concat(Realm* realm, JsStr* left, JsStr* right) {
    if (__builtin_expect(left != nullptr && right != nullptr, 1)) {
        if (Units* u = concat_am_ende(left, right)) {
            JsStr* r = str_cell();
            if (r == nullptr) return str_on_block(u, u->len, 0);
            return {STATUS_OK, str_fill(r, u, u->len)};
        }
        if (frisch_passt(left, right)) return str_concat_frisch(realm, left, right);
    }
    return str_concat_rest(realm, left, right);
}

uint64_t str_concat_nach(Realm* realm, JsStr* left, JsStr* right, uint64_t* out) {
    if (Units* u = concat_am_ende(left, right)) {
        JsStr* r = str_cell();
        if (r == nullptr) return nach_on_block(u, u->len, 0, out);
        *out = as_value(str_fill(r, u, u->len));
        return 1;
    }
    if (frisch_passt(left, right)) return nach_frisch(realm, left, right, out);
    return nach_rest(realm, left, right, out);
}

namespace {

// Whether s starts at its block's lowest written unit with room for n more in front of it.
[[gnu::always_inline]] inline bool front_room(const JsStr* s, uint64_t n) {
    return s->off >= UNITS_FRONT_MARK + n && units_front(s->units) == s->off;
}

// A fresh block holding left's units and then right's, with `front` units of room before them
// (past the mark) and `back` after, as far as the largest block allows; null when memory is
// short. *off is where left's units begin.
Units* units_two_sided(const JsStr* left, const JsStr* right, uint64_t front, uint64_t back, uint64_t* off) {
    const uint64_t na = left->len, nb = right->len, n = na + nb;
    uint64_t spare = STR_MAX_LEN - UNITS_FRONT_MARK - n;
    if (front > spare) front = spare;
    spare -= front;
    if (back > spare) back = spare;
    Result<Units*> u = units_alloc(UNITS_FRONT_MARK + front + n + back);
    if (!u.ok()) return nullptr;
    const uint64_t at = UNITS_FRONT_MARK + front;
    units_copy(units_slots(u.value) + at, str_units(left), na);
    units_copy(units_slots(u.value) + at + na, str_units(right), nb);
    units_set_front(u.value, at);
    u.value->len = at + n;
    *off = at;
    return u.value;
}

Result<JsStr*> str_concat_rest(Realm* realm, JsStr* left, JsStr* right) {
    uint64_t na = left ? left->len : 0, nb = right ? right->len : 0;
    if (nb > STR_MAX_LEN || na > STR_MAX_LEN - nb) return {STATUS_NO_MEMORY, nullptr};
    // An empty side answers the other string itself: no caller appends to a concatenation's result
    // in place.
    if (nb == 0 && left != nullptr) return {STATUS_OK, left};
    if (na == 0 && right != nullptr) return {STATUS_OK, right};
    if (na + nb == 0) return str_new(realm);
    // Both sides have units from here on.
    const uint64_t n = na + nb;
    const bool left_ends = str_am_ende(left);
    const bool left_room = left_ends && left->units->cap >= left->units->len + nb;
    // Right owns room in front of it: left's units go there, and the result shares right's block
    // (right keeps its own start, so its content stays). Of two ways in place the one copying less.
    if (front_room(right, na) && (na <= nb || !left_room)) {
        Units* u = right->units;
        const uint64_t off = right->off - na;
        // Below right's units, so no overlap even when left is right.
        units_copy(units_slots(u) + off, str_units(left), na);
        units_set_front(u, off);
        return str_with_units(u, n, off);
    }
    // A short text in front of a long string (s = 'x' + s) goes into a block with room in front,
    // so that the next one lands in place: a thirty-second of the result the first time (and as
    // much past its end, for a builder that also appends), as much as the result once right has
    // used up room of its own (a loop of such joins), which keeps the copies linear in the units
    // joined. A longer left part copies as before: each copy is then at most 33 times the units
    // it adds.
    const bool in_front = na * 32 < nb && nb > CONCAT_INLINE_MAX && n <= STR_MAX_LEN - UNITS_FRONT_MARK;
    if (in_front && !left_room) {
        const bool again = right->off >= UNITS_FRONT_MARK && units_front(right->units) == right->off;
        const uint64_t front = again ? n : 2 + n / 32;
        const uint64_t back = again && str_am_ende(right) ? n / 4 : n / 32;
        uint64_t off = 0;
        Units* u = units_two_sided(left, right, front, back, &off);
        if (u == nullptr) return {STATUS_NO_MEMORY, nullptr};
        return str_with_units(u, n, off);
    }
    if (left_ends && left->off <= STR_MAX_LEN - n) {
        // The result extends left's block; left keeps its own length, so its content stays. The
        // result's record is made last, as below: its block is a root while it is made.
        const uint64_t end = left->off + na;
        Result<Units*> u = units_room_concat(left->units, end + nb, nb);
        if (!u.ok()) return {u.status, nullptr};
        if (u.value != left->units) gc::set(left, &left->units, u.value);
        // Right never overlaps the room past end. A short part (a character, a field) is copied
        // in line rather than through a call; one unit, the commonest, by itself.
        Unit* to = units_slots(u.value) + end;
        const Unit* from = str_units(right);
        if (nb == 1) to[0] = from[0];
        else units_copy(to, from, nb);
        u.value->len = end + nb;
        return str_with_units(u.value, n, left->off);
    }
    // A fresh block, both sides copied straight in. Left is a shared text here (a literal, a
    // label): the result is mostly the head of a longer one ('key ' + k + ' in node'), so a short
    // one gets half again its length, and the next part lands in place instead of copying it all.
    Result<Units*> u = units_alloc(n < 8 ? 8 : n * sizeof(Unit) <= CONCAT_SLACK_MAX ? n + n / 2 : n);
    if (!u.ok()) return {u.status, nullptr};
    Unit* to = units_slots(u.value);
    units_copy(to, str_units(left), na);
    units_copy(to + na, str_units(right), nb);
    u.value->len = n;
    return str_with_units(u.value, n);
}

}  // namespace

Result<JsStr*> str_slice(Realm* realm, Value v, uint64_t start, uint64_t end) {
    const JsStr* s = as_str(v);
    if (!s) return str_new(realm);
    if (end > s->len) end = s->len;
    if (start >= end) return str_new(realm);
    // A long prefix shares the block instead of copying it (a short one copies, so that it does
    // not keep a large block alive).
    if (start == 0 && end >= 32 && end * 2 >= units_cap(s->units)) return str_with_units(s->units, end, s->off);
    Result<Units*> u = units_alloc(end - start);
    if (!u.ok()) return {u.status, nullptr};
    units_copy(units_slots(u.value), str_units(s) + start, end - start);
    u.value->len = end - start;
    return str_with_units(u.value, end - start);
}

Result<JsStr*> str_prefix(Realm* realm, Value v, uint64_t n) {
    const JsStr* s = as_str(v);
    if (!s || n == 0) return str_new(realm);
    if (n > s->len) n = s->len;
    // A run of the block from s's start: appends go past the end of s, and a string that does not
    // end its block copies before it grows, so the shared units never change.
    return str_with_units(s->units, n, s->off);
}

namespace {

// The first unit u at or past from in the n units at p, -1 if none: sixteen units a step.
int64_t unit_index_of(const Unit* p, uint64_t n, uint64_t from, Unit u) {
    uint64_t i = from;
#if defined(__SSE2__)
    const __m128i want = _mm_set1_epi16(int16_t(u));
    for (; i + 16 <= n; i += 16) {
        const __m128i lo = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), want);
        const __m128i hi = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8)), want);
        // The saturating pack keeps each unit's all-ones or zero as one byte.
        const uint32_t mask = uint32_t(_mm_movemask_epi8(_mm_packs_epi16(lo, hi)));
        if (mask != 0) return int64_t(i + uint64_t(__builtin_ctz(mask)));
    }
    if (i + 8 <= n) {
        const __m128i eq = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), want);
        const uint32_t mask = uint32_t(_mm_movemask_epi8(eq));
        if (mask != 0) return int64_t(i + (uint64_t(__builtin_ctz(mask)) >> 1));
        i += 8;
    }
#endif
    for (; i < n; i++)
        if (p[i] == u) return int64_t(i);
    return -1;
}

}  // namespace

int64_t str_index_of(Value haystack, Value needle, uint64_t from) {
    const JsStr* h = as_str(haystack);
    const JsStr* n = as_str(needle);
    if (!h || !n) return -1;
    if (n->len > h->len) return -1;
    if (n->len == 0) return int64_t(from < h->len ? from : h->len);
    const Unit* hu = str_units(h);
    const Unit* nu = str_units(n);
    const uint64_t m = n->len, last = h->len - m;
    if (from > last) return -1;
    if (m == 1) return unit_index_of(hu, h->len, from, nu[0]);
    // Long patterns take Knuth-Morris-Pratt: a hostile pattern costs O(len(h) + len(n)), not their
    // product. The border table lives outside the collected heap; without room the plain search runs.
    uint32_t* border = m > 16 ? static_cast<uint32_t*>(mem::heap_alloc(m * sizeof(uint32_t))) : nullptr;
    if (border != nullptr) {
        for (uint64_t i = 1, b = 0; i < m; i++) {
            while (b > 0 && nu[i] != nu[b]) b = border[b - 1];
            if (nu[i] == nu[b]) b++;
            border[i] = uint32_t(b);
        }
        int64_t hit = -1;
        for (uint64_t i = from, q = 0; i < h->len; i++) {
            while (q > 0 && hu[i] != nu[q]) q = border[q - 1];
            if (hu[i] == nu[q]) q++;
            if (q == m) {
                hit = int64_t(i + 1 - m);
                break;
            }
        }
        mem::heap_free(border, m * sizeof(uint32_t));
        return hit;
    }
    uint64_t i = from;
#if defined(__SSE2__)
    // Eight units at a time for the first unit of the pattern; each candidate is then compared
    // in full. A block is read only while it lies inside the haystack.
    const __m128i first = _mm_set1_epi16(int16_t(nu[0]));
    for (; i + 8 <= h->len; i += 8) {
        const __m128i blk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hu + i));
        uint32_t mask = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi16(blk, first)));
        while (mask != 0) {
            const uint64_t k = i + (uint64_t(__builtin_ctz(mask)) >> 1);
            if (k > last) return -1;
            uint64_t j = 1;
            while (j < m && hu[k + j] == nu[j]) j++;
            if (j == m) return int64_t(k);
            mask &= mask - 1;  // both bytes of the unit
            mask &= mask - 1;
        }
    }
#endif
    for (; i <= last; i++) {
        if (hu[i] != nu[0]) continue;
        uint64_t j = 1;
        while (j < m && hu[i + j] == nu[j]) j++;
        if (j == m) return int64_t(i);
    }
    return -1;
}

Result<JsStr*> str_from_ascii(Realm* realm, const uint8_t* bytes, uint64_t count) {
    (void)realm;
    return str_build(count, [bytes](uint64_t i) { return uint64_t(bytes[i]); });
}

Result<JsStr*> str_from_units(Realm* realm, const CpBuf& units, uint64_t start, uint64_t count) {
    (void)realm;
    // The units inside the buffer are narrowed in one straight loop; those past its end read as 0.
    const uint64_t have = start < units.len ? (units.len - start < count ? units.len - start : count) : 0;
    if (count == 0) return str_with_units(nullptr, 0);
    Result<Units*> u = units_alloc(count);
    if (!u.ok()) return {u.status, nullptr};
    Unit* slot = units_slots(u.value);
    const uint32_t* src = units.ptr + start;
    for (uint64_t i = 0; i < have; i++) slot[i] = Unit(src[i]);
    for (uint64_t i = have; i < count; i++) slot[i] = 0;
    u.value->len = count;
    return str_with_units(u.value, count);
}

Result<JsStr*> str_from_utf16(Realm* realm, const Unit* units, uint64_t count) {
    (void)realm;
    if (count == 0) return str_with_units(nullptr, 0);
    Result<Units*> u = units_alloc(count);
    if (!u.ok()) return {u.status, nullptr};
    mem::mem_copy(units_slots(u.value), units, count * sizeof(Unit));
    u.value->len = count;
    return str_with_units(u.value, count);
}

Result<JsStr*> str_from_ast(Realm* realm, uint32_t offset, uint64_t length) {
    if (length > STR_MAX_LEN) return {STATUS_NO_MEMORY, nullptr};
    uint64_t key = (length << 32) | offset;
    uint64_t hit = 0;
    if (gc::map_get(realm->ast_strings, key, &hit)) return {STATUS_OK, reinterpret_cast<JsStr*>(hit)};
    const AstStore* st = realm->ast;
    // The pool's elements are read in place (page memory: a collection does not move them); those
    // past its end read as 0.
    const uint32_t* src = nullptr;
    uint64_t avail = 0;
    if (st && offset < st->str_pool.len) {
        src = st->str_pool.ptr + offset;
        avail = st->str_pool.len - offset < length ? st->str_pool.len - offset : length;
    }
    // The pool holds a character written directly above U+FFFF as one element: it becomes a
    // surrogate pair here, since a unit slot holds UTF-16.
    uint64_t n = length;
    for (uint64_t i = 0; i < avail; i++) n += src[i] > 0xFFFF;
    Units* u = nullptr;
    if (n > 0) {
        Result<Units*> b = units_alloc(n);
        if (!b.ok()) return {b.status, nullptr};
        u = b.value;
        Unit* out = units_slots(u);
        uint64_t o = 0;
        for (uint64_t i = 0; i < avail; i++) {
            uint32_t c = src[i];
            if (c > 0xFFFF) {
                c -= 0x10000;
                out[o++] = Unit(0xD800 + ((c >> 10) & 0x3FF));
                out[o++] = Unit(0xDC00 + (c & 0x3FF));
            } else {
                out[o++] = Unit(c);
            }
        }
        for (; o < n; o++) out[o] = 0;
        u->len = n;
    }
    Result<JsStr*> r = str_with_units(u, n);
    if (!r.ok()) return r;
    (void)str_hash(as_value(r.value));  // literals are compared often (typeof tests, switch cases)
    uint32_t s = gc::map_put(realm->ast_strings, key, as_value(r.value));
    if (s != STATUS_OK) return {s, nullptr};
    return r;
}

Result<JsStr*> str_of_name(Realm* realm, uint32_t name_id) {
    const JsNames* t = realm->names;
    uint64_t n = t ? lex::names_len(*t, name_id) : 0;
    return str_build(n, [t, name_id](uint64_t i) { return uint64_t(lex::names_at(*t, name_id, i)); });
}

namespace {

const char* const CACHED_TEXTS[STR_TEXT_COUNT] = {"undefined", "null",   "true",   "false",  "object",  "boolean",
                                                  "number",    "bigint", "string", "symbol", "function"};

// A string of the n units c(0) .. c(n - 1) for the realm's cache: its block keeps one unit past
// the end (see STR_UNIT_CACHE), so it is never extended in place.
template <class F>
Result<JsStr*> cached_build(uint64_t n, F c) {
    Result<Units*> b = units_alloc(n + 1);
    if (!b.ok()) return {b.status, nullptr};
    Unit* slot = units_slots(b.value);
    for (uint64_t i = 0; i < n; i++) slot[i] = Unit(c(i));
    slot[n] = 0;
    b.value->len = n + 1;
    Result<JsStr*> r = str_with_units(b.value, n);
    // Hashed once, so that comparisons with a string of another text can stop at the hashes.
    if (r.ok()) (void)str_hash(as_value(r.value));
    return r;
}

// Slot i of the realm's cache, made by make() the first time.
template <class F>
Result<JsStr*> cached(Realm* realm, uint64_t i, F make) {
    gc::GcVec* v = realm->small_strs;
    JsStr* hit = gc::vec_get_ref<JsStr>(v, i);
    if (hit != nullptr) return {STATUS_OK, hit};
    Result<JsStr*> r = make();
    if (r.ok() && i < gc::vec_len(v)) gc::vec_set(v, i, as_value(r.value));
    return r;
}

// The two digit units of 0 to 99, the tens in the low half: one store puts both in place.
struct DigitUnits {
    uint32_t of[100];
};
constexpr DigitUnits make_digit_units() {
    DigitUnits t = {};
    for (uint32_t i = 0; i < 100; i++) t.of[i] = uint32_t('0' + i / 10) | uint32_t('0' + i % 10) << 16;
    return t;
}
constexpr DigitUnits DIGIT_UNITS = make_digit_units();
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the tens unit is the pair's low half");

// Decimal digits of m (at most 20) as units into the end of buf; answers the index of the first.
// Two digits a division: a key or an index of six digits takes three.
[[gnu::always_inline]] inline uint64_t decimal(uint64_t m, Unit* buf, uint64_t end) {
    while (m >= 100) {
        const uint64_t q = m / 100;
        end -= 2;
        __builtin_memcpy(buf + end, &DIGIT_UNITS.of[m - q * 100], 4);
        m = q;
    }
    if (m >= 10) {
        end -= 2;
        __builtin_memcpy(buf + end, &DIGIT_UNITS.of[m], 4);
    } else {
        buf[--end] = Unit('0' + m);
    }
    return end;
}

}  // namespace

Result<JsStr*> str_of_unit(Realm* realm, uint32_t unit) {
    const Unit u = Unit(unit);
    if (u >= STR_UNIT_CACHE) return str_build(1, [u](uint64_t) { return uint64_t(u); });
    return cached(realm, u, [u] { return cached_build(1, [u](uint64_t) { return uint64_t(u); }); });
}

Result<JsStr*> str_of_text(Realm* realm, uint32_t which) {
    if (which >= STR_TEXT_COUNT) return str_new(realm);
    const char* t = CACHED_TEXTS[which];
    return cached(realm, STR_UNIT_CACHE + which, [t] {
        return cached_build(__builtin_strlen(t), [t](uint64_t i) { return uint64_t(uint8_t(t[i])); });
    });
}

Result<JsStr*> str_of_int(Realm* realm, int64_t i) {
    constexpr uint64_t END = 24;
    Unit buf[END];
    const uint64_t m = i < 0 ? uint64_t(0) - uint64_t(i) : uint64_t(i);
    uint64_t at = decimal(m, buf, END);
    if (i >= 0 && m < STR_INT_CACHE) {
        return cached(realm, STR_UNIT_CACHE + STR_TEXT_COUNT + m, [&buf, at] {
            return cached_build(END - at, [&buf, at](uint64_t k) { return uint64_t(buf[at + k]); });
        });
    }
    if (i < 0) buf[--at] = '-';
    const uint64_t n = END - at;
    Result<Units*> u = units_alloc(n);
    if (!u.ok()) return {u.status, nullptr};
    units_copy(units_slots(u.value), buf + at, n);
    u.value->len = n;
    return str_with_units(u.value, n);
}

Result<JsStr*> str_concat_int(Realm* realm, JsStr* left, int64_t i) {
    const uint64_t na = left ? left->len : 0;
    if (na == 0) return str_of_int(realm, i);
    // The digits as units, so that both parts go in by the same short copies.
    constexpr uint64_t END = 24;
    Unit buf[END];
    const uint64_t m = i < 0 ? uint64_t(0) - uint64_t(i) : uint64_t(i);
    uint64_t at = decimal(m, buf, END);
    if (i < 0) buf[--at] = '-';
    const uint64_t nb = END - at, n = na + nb;
    if (na > STR_MAX_LEN - nb) return {STATUS_NO_MEMORY, nullptr};
    // As str_concat: onto the end of left's block when left ends it (left keeps its length), else
    // a block of the exact size (the whole cell of its class, when a short left part and the
    // digits are taken in line).
    Units* lu = left->units;
    Units* u = lu;
    const uint64_t end = left->off + na;
    uint64_t off = left->off;
    if (lu->len != end || lu->cap < end + nb) {
        u = lu->len != end && na <= CONCAT_INLINE_MAX ? units_cell(n) : nullptr;
        if (u != nullptr) {
            units_copy(units_slots(u), str_units(left), na);
            off = 0;
        } else {
            const bool extend = lu->len == end && left->off <= STR_MAX_LEN - n;
            Result<Units*> g = extend ? units_room_concat(lu, end + nb, nb) : units_alloc(n < 8 ? 8 : n);
            if (!g.ok()) return {g.status, nullptr};
            u = g.value;
            if (!extend) {
                units_copy(units_slots(u), str_units(left), na);
                off = 0;
            } else if (u != lu) {
                gc::set(left, &left->units, u);
            }
        }
    }
    units_copy(units_slots(u) + off + na, buf + at, nb);
    u->len = off + n;
    JsStr* r = str_cell();
    if (r == nullptr) return str_with_units(u, n, off);
    return {STATUS_OK, str_fill(r, u, n, off)};
}

}  // namespace val
