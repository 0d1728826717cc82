// The layout records on the collected heap and the small operations on them.
#include <cstddef>

#include "foundation/math.h"
#include "foundation/mem.h"
#include "layout/box.h"

namespace box {

namespace {

// Gives each layout record its type on the collected heap and builds, changes and resets the
// records. A constructor fetches its type id, registered on first use, and allocates through
// `make_of`; references are then stored with `gc::set`. The setters for seldom-used values go
// through `rare_make`, which attaches a side record to a box only when needed.
// `reset_box_geometry` walks a subtree on the `BoxStack` defined at the end.
uint32_t g_box_type = 0;
uint32_t g_text_box_type = 0;
uint32_t g_frag_type = 0;
uint32_t g_textrun_type = 0;
uint32_t g_item_type = 0;
uint32_t g_gsize_type = 0;
uint32_t g_layoutmemo_type = 0;
uint32_t g_boxrare_type = 0;

// Turns a byte offset into the index of an 8-byte word: `kids`, the third pointer, is at offset 16
// and so gives word 2.
constexpr uint64_t word_bit(size_t offset) { return gc::ref_bit(uint32_t(offset / 8)); }

// The references a box keeps alive; the font set and the images belong to their own stores.
constexpr uint64_t BOX_REFS = word_bit(offsetof(Box, style)) | word_bit(offsetof(Box, node)) |
                              word_bit(offsetof(Box, kids)) | word_bit(offsetof(Box, lines)) |
                              word_bit(offsetof(Box, frags)) | word_bit(offsetof(Box, runs)) |
                              word_bit(offsetof(Box, memo)) | word_bit(offsetof(Box, rare));
// `memo` lies past the end of a text box's cell, so the collector must not trace it there. The
// other references all come before `margin` and stay in the map.
constexpr uint64_t TEXT_BOX_REFS = BOX_REFS & ~word_bit(offsetof(Box, memo));
static_assert(offsetof(Box, memo) >= TEXT_BOX_BYTES, "a text box ends before the layout fields");
constexpr uint64_t RARE_REFS = word_bit(offsetof(BoxRare, grid_cols_used)) |
                               word_bit(offsetof(BoxRare, grid_rows_used)) |
                               word_bit(offsetof(BoxRare, control_text));
// The map covers the first 64 words.
static_assert(offsetof(Box, rare) < 64 * 8 && offsetof(Box, memo) < 64 * 8, "a reference map covers 64 words");
// Two to a text element: the box stays in the 320-byte cells of the heap, a text box in 128.
static_assert(sizeof(Box) <= 320, "the box record outgrew its cell");
// Eight pointers, five doubles and four 32-bit words make 120 bytes: one more 8-byte field before
// `margin` fits, a second does not.
static_assert(TEXT_BOX_BYTES <= 128, "the text box outgrew its cell");

template <class T>
Result<T*> make_of(uint32_t t) {
    // Id 0 means that registration failed, and the caller sees it as a full heap.
    if (!t) return {STATUS_NO_MEMORY, nullptr};
    return gc::make<T>(t);
}

// The slot doubles as the registered mark: while it is 0, each call tries again, so a failed heap
// start is not remembered.
uint32_t register_type(uint32_t& slot, const char* name, uint64_t size, uint64_t refs) {
    if (!slot) {
        if (!gc::heap_ready() && gc::heap_init(nullptr) != 0) return 0;
        slot = gc::type_new({name, size, refs ? uint8_t(gc::TRACE_MAP) : uint8_t(gc::TRACE_NONE), refs, nullptr});
    }
    return slot;
}

}  // namespace

uint32_t box_type() { return register_type(g_box_type, "Box", sizeof(Box), BOX_REFS); }
uint32_t text_box_type() { return register_type(g_text_box_type, "TextBox", TEXT_BOX_BYTES, TEXT_BOX_REFS); }
uint32_t frag_type() { return register_type(g_frag_type, "Frag", sizeof(Frag), word_bit(offsetof(Frag, box))); }
uint32_t textrun_type() {
    return register_type(g_textrun_type, "TextRun", sizeof(TextRun),
                         word_bit(offsetof(TextRun, text)) | word_bit(offsetof(TextRun, style)));
}
uint32_t item_type() {
    return register_type(g_item_type, "Item", sizeof(Item), word_bit(offsetof(Item, style)) | word_bit(offsetof(Item, box)));
}
uint32_t gsize_type() { return register_type(g_gsize_type, "GSize", sizeof(GSize), 0); }
uint32_t layoutmemo_type() { return register_type(g_layoutmemo_type, "LayoutMemo", sizeof(LayoutMemo), 0); }

// The result is typed `Box*` even for a text box, whose cell holds only `TEXT_BOX_BYTES`. Nothing
// from `margin` on may be touched unless `is_text` is false.
Result<Box*> box_new(int32_t kind, Style* style, Node* node) {
    // A text box is the first part of the record alone (see box.h).
    Result<Box*> r = make_of<Box>(kind == KIND_TEXT ? text_box_type() : box_type());
    if (r.status) return {r.status, nullptr};
    Box* b = r.value;
    // The vector is made before the box's references are stored, so a collection inside it finds
    // a box of nulls (the box itself is held by the native stack). A text box has no children:
    // it goes without (box_add makes one should it ever need it), a page's worth of them.
    if (kind != KIND_TEXT) {
        Result<gc::GcVec*> kids = gc::vec_new(gc::VEC_REFS);
        // The box made above is not freed here; nothing refers to it, so it is left to the
        // collector.
        if (kids.status) return {kids.status, nullptr};
        gc::set(b, &b->kids, kids.value);
    }
    gc::set(b, &b->style, style);
    gc::set(b, &b->node, node);
    b->opacity = 1;
    b->kind = kind;
    return r;
}

Result<Frag*> frag_new(Box* owner) {
    Result<Frag*> r = make_of<Frag>(frag_type());
    if (r.status) return {r.status, nullptr};
    gc::set(r.value, &r.value->box, owner);
    return r;
}

// Only the references are set; the caller fills in position, width and the range of code points.
Result<TextRun*> textrun_new(Box* text, Style* style) {
    Result<TextRun*> r = make_of<TextRun>(textrun_type());
    if (r.status) return {r.status, nullptr};
    gc::set(r.value, &r.value->text, text);
    gc::set(r.value, &r.value->style, style);
    return r;
}

Result<Item*> item_new(uint32_t kind, Style* style, Box* b) {
    Result<Item*> r = make_of<Item>(item_type());
    if (r.status) return {r.status, nullptr};
    gc::set(r.value, &r.value->style, style);
    gc::set(r.value, &r.value->box, b);
    r.value->kind = kind;
    return r;
}

Result<GSize*> gsize_new(double value) {
    Result<GSize*> r = make_of<GSize>(gsize_type());
    if (r.status) return {r.status, nullptr};
    r.value->value = value;
    return r;
}

Result<LayoutMemo*> layoutmemo_new() { return make_of<LayoutMemo>(layoutmemo_type()); }

uint32_t boxrare_type() { return register_type(g_boxrare_type, "BoxRare", sizeof(BoxRare), RARE_REFS); }

// Answers the existing record if there is one, so earlier values survive. On null the setters
// below drop their write.
BoxRare* rare_make(Box* b) {
    if (b->rare) return b->rare;
    Result<BoxRare*> r = make_of<BoxRare>(boxrare_type());
    if (r.status) return nullptr;
    // Plain words first: the record holds no reference yet.
    *r.value = RARE_NONE;
    // Attached only after the defaults are in, so `rare` never reads a matrix or clip of zeros
    // from it.
    gc::set(b, &b->rare, r.value);
    return r.value;
}

void set_static(Box* b, double x, double y) {
    // Without a record, zeros are what `rare` already reads. With one they must be written: after
    // (5, 0), a call with (0, 0) has to replace the 5.
    if (!b->rare && x == 0 && y == 0) return;
    if (BoxRare* r = rare_make(b)) {
        r->static_x = x;
        r->static_y = y;
    }
}

void set_rel(Box* b, double x, double y) {
    if (!b->rare && x == 0 && y == 0) return;
    if (BoxRare* r = rare_make(b)) {
        r->rel_x = x;
        r->rel_y = y;
    }
}

void set_clips(Box* b, const double* clip, const double* child_clip) {
    if (!b->rare) {
        // `open` stays true only if all eight numbers equal the defaults of -1e9 and 1e9. A NaN
        // compares unequal and so makes the record.
        bool open = true;
        for (uint32_t i = 0; i < 4; i++)
            open = open && clip[i] == RARE_NONE.clip[i] && child_clip[i] == RARE_NONE.child_clip[i];
        if (open) return;
    }
    if (BoxRare* r = rare_make(b)) {
        for (uint32_t i = 0; i < 4; i++) {
            r->clip[i] = clip[i];
            r->child_clip[i] = child_clip[i];
        }
    }
}

void set_matrix(Box* b, const double* m) {
    if (!b->rare) {
        // The default is the identity 1 0 0 1 0 0, so boxes outside any transform need no record.
        bool same = true;
        for (uint32_t i = 0; i < 6; i++) same = same && m[i] == RARE_NONE.matrix[i];
        if (same) return;
    }
    if (BoxRare* r = rare_make(b))
        for (uint32_t i = 0; i < 6; i++) r->matrix[i] = m[i];
}

uint32_t box_add(Box* b, Box* kid) {
    // A null box counts as out of memory, so the box of a failed constructor can be passed
    // straight in.
    if (!b) return STATUS_NO_MEMORY;
    if (!b->kids) {
        Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
        if (v.status) return v.status;
        gc::set(b, &b->kids, v.value);
    }
    return gc::vec_push_ref(b->kids, kid);
}

uint64_t box_kids(const Box* b) { return b ? gc::vec_len(b->kids) : 0; }

Box* box_kid(const Box* b, uint64_t i) { return b ? gc::vec_get_ref<Box>(b->kids, i) : nullptr; }

// A span of 0x00030002 reads as 3 columns and 2 rows; a half that is 0 reads as 1. `span` lies
// beyond a text box's cell, so `b` must not be one.
uint32_t box_colspan(const Box* b) {
    uint32_t c = b ? b->span >> 16 : 0;
    return c ? c : 1;
}

uint32_t box_rowspan(const Box* b) {
    uint32_t r = b ? b->span & 0xFFFF : 0;
    return r ? r : 1;
}

void box_set_span(Box* b, uint32_t colspan, uint32_t rowspan) {
    if (!b) return;
    // Each count must fit in 16 bits: unclamped, a colspan of 70000 would lose its high bits in
    // the shift and read back as 4464.
    if (colspan > SPAN_MAX) colspan = SPAN_MAX;
    if (rowspan > SPAN_MAX) rowspan = SPAN_MAX;
    b->span = colspan << 16 | rowspan;
}

// `trunc` goes toward zero, which is too high for negative fractions: -1.5 gives -1, then -2.
// Whole numbers such as -2 pass unchanged.
double floor_px(double v) {
    double t = math::trunc(v);
    return t > v ? t - 1 : t;
}

// Halves go up, not away from zero: 2.5 gives 3 and -2.5 gives -2.
double round_px(double v) { return floor_px(v + 0.5); }

namespace {

// Children, style, opacity, clips, matrix and cached intrinsic widths are kept; only what layout
// placed is cleared.
void reset_one(Box* b) {
    b->x = b->y = b->w = b->h = 0;
    // No record is made here, since a box without one already reads zeros.
    if (b->rare) b->rare->static_x = b->rare->static_y = b->rare->rel_x = b->rare->rel_y = 0;
    gc::set(b, &b->lines, static_cast<gc::GcVec*>(nullptr));
    gc::set(b, &b->frags, static_cast<gc::GcVec*>(nullptr));
    gc::set(b, &b->runs, static_cast<gc::GcVec*>(nullptr));
    b->flags &= ~BF_LAYOUT_RESULTS;
    // A text box's cell ends before `margin`, so the writes below would land outside it.
    if (is_text(b)) return;
    for (uint32_t i = 0; i < 4; i++) b->margin[i] = b->border[i] = b->padding[i] = 0;
    b->baseline = b->first_baseline = 0;
    b->margin_top_pair = margin_empty();
    b->margin_through_pair = margin_empty();
    b->margin_bottom_pair = margin_empty();
    // Only the modes are zeroed; the memo record stays attached for reuse.
    memo_drop(b);
}

}  // namespace

void reset_box_geometry(Box* root) {
    if (!root) return;
    BoxStack st;
    stack_init(st);
    // Tree order with a stack of pending boxes: kids pushed last to first. Without memory for the
    // stack the rest of the subtree keeps its old geometry, which the next layout overwrites.
    if (stack_push(st, root) == 0) {
        while (stack_len(st)) {
            Box* b = static_cast<Box*>(stack_pop(st));
            reset_one(b);
            // With kids A, B, C the pushes are C, B, A, so A is popped first. A failed push ends
            // only this inner loop; boxes already on the stack are still reset.
            for (uint64_t i = box_kids(b); i-- > 0;)
                if (Box* k = box_kid(b, i); k && stack_push(st, k) != 0) break;
        }
    }
    stack_free(st);
}

void stack_init(BoxStack& s) { s.buf = Buf{nullptr, 0, 0}; }

void stack_free(BoxStack& s) { mem::buf_free(s.buf); }

// Entries are 8 bytes each and `len` counts bytes. If the buffer cannot grow, the length and the
// earlier entries stay as they were.
uint32_t stack_push(BoxStack& s, const void* p) {
    if (s.buf.len + 8 > s.buf.cap &&
        !mem::block_grow(s.buf.ptr, s.buf.len, s.buf.cap, s.buf.len + 8, 4096, mem::BLOCK_LIMIT))
        return STATUS_NO_MEMORY;
    uint64_t w = reinterpret_cast<uint64_t>(p);
    __builtin_memcpy(s.buf.ptr + s.buf.len, &w, 8);
    s.buf.len += 8;
    return STATUS_OK;
}

void* stack_top(const BoxStack& s) {
    if (s.buf.len < 8) return nullptr;
    uint64_t w;
    __builtin_memcpy(&w, s.buf.ptr + s.buf.len - 8, 8);
    return reinterpret_cast<void*>(w);
}

void* stack_pop(BoxStack& s) {
    void* p = stack_top(s);
    // A stored null is a real entry (`walk_down` pushes one as the root's parent) and must be
    // taken off too, so the length is tested as well as the pointer. Callers that push nulls need
    // `stack_len` to tell one from an empty stack.
    if (p || s.buf.len >= 8) s.buf.len -= 8;
    return p;
}

}  // namespace box
