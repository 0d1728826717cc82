// Box-tree building: the walk over the node tree, box kinds and flags, block mode and anonymous
// blocks, and the late-block repair.
#include "layout/build.h"

#include "foundation/mem.h"
#include "layout/flow_driver.h"
#include "layout/flow_length.h"

namespace build {

using box::bf_abs;
using box::bf_bfc;
using box::bf_block_kids;
using box::bf_br;
using box::bf_float;
using box::bf_flex;
using box::bf_grid;
using box::bf_grid_item;
using box::bf_height_dep;
using box::bf_item;
using box::bf_table;

// A stored value of zero counts as no entry, so a missing map, a null node, an absent key and a
// null style all lead to `fallback`. The walk passes the parent's style there, which is how an
// element without an entry comes to share it.
Style* style_of(gc::GcMap* styles, const Node* e, Style* fallback) {
    uint64_t v = 0;
    if (styles && e && gc::map_get(styles, reinterpret_cast<uint64_t>(e), &v) && v) return reinterpret_cast<Style*>(v);
    return fallback;
}

Chain* attr_chain(const Elem* e, uint32_t name, uint32_t ns) {
    if (!e || name == 0) return nullptr;
    Attr* a = node::attr_find(e, name, ns);
    return a ? a->value : nullptr;
}

bool name_is(const Names& names, uint32_t id, const char* lower) {
    // Ids run from 1 up to and including `names.count`, and 0 means no name, hence `>` rather than
    // `>=`.
    if (id == 0 || id > names.count) return false;
    uint64_t n = __builtin_strlen(lower);
    return names.lengths[id] == n && mem::mem_eq(names.pool.ptr + names.starts[id], lower, n);
}

bool is_abs_style(const Style* s) { return s && (s->position == 2 || s->position == 3); }
// Absolute positioning wins over floating, so start_node sets at most one of bf_abs and bf_float
// on a box.
bool is_float_style(const Style* s) { return s && s->float_ != 0 && !is_abs_style(s); }

// Both flags turn inline-level kinds into block-level ones, but they differ for tables: an
// inline-table becomes KIND_TABLE when only blockified and KIND_BLOCK as a flex or grid item.
// start_node still sets bf_table from the display value, so the kind alone does not tell whether a
// box is a table. A null style counts as block.
int32_t box_kind_in(const Style* s, bool blockified, bool in_fg) {
    switch (s ? s->display : DISPLAY_BLOCK) {
        case DISPLAY_INLINE: return blockified || in_fg ? box::KIND_BLOCK : box::KIND_INLINE;
        case DISPLAY_INLINE_BLOCK: return blockified || in_fg ? box::KIND_BLOCK : box::KIND_ATOMIC;
        case DISPLAY_FLEX: return box::KIND_FLEX;
        case DISPLAY_INLINE_FLEX: return blockified || in_fg ? box::KIND_FLEX : box::KIND_ATOMIC;
        case DISPLAY_GRID: return box::KIND_GRID;
        case DISPLAY_TABLE: return in_fg ? box::KIND_BLOCK : box::KIND_TABLE;
        case DISPLAY_INLINE_TABLE: return in_fg ? box::KIND_BLOCK : blockified ? box::KIND_TABLE : box::KIND_ATOMIC;
        case DISPLAY_INLINE_GRID: return blockified || in_fg ? box::KIND_GRID : box::KIND_ATOMIC;
        // List items, rows, cells, captions and the other table parts end here as plain blocks.
        // DISPLAY_NONE would too, so has_block_children and start_node rule it out before asking.
        default: return box::KIND_BLOCK;
    }
}

bool bfc_for(const Style* s, int32_t kind, bool blockified, bool force, bool in_fg) {
    if (force || blockified || in_fg) return true;
    if (kind == box::KIND_ATOMIC || kind == box::KIND_FLEX || kind == box::KIND_GRID || kind == box::KIND_TABLE)
        return true;
    // Table cells and captions hold their floats and keep their children's margins, as inline-blocks do.
    if (s && (s->display == DISPLAY_TABLE_CELL || s->display == DISPLAY_TABLE_CAPTION)) return true;
    return s && (s->overflow != 0 || s->flow_root != 0);
}

// Looks only at the direct element children, before their boxes exist, so that attach can sort
// from the first child on. It cannot foresee an inline child that turns into a block because of
// its own content; attach and fix_spaete_bloecke handle that later. Flex and grid containers
// answer true even when empty.
bool has_block_children(const Elem* e, gc::GcMap* styles, Style* style, bool is_fg) {
    if (is_fg) return true;
    for (Node* c = e ? e->first_child : nullptr; c; c = c->next_sibling) {
        if (c->kind != node::KIND_ELEM) continue;
        const Style* cs = style_of(styles, c, style);
        // Out-of-flow children fit beside either sort of content, so a container with only text
        // and a float stays in inline mode.
        if (!cs || cs->display == DISPLAY_NONE || is_abs_style(cs) || is_float_style(cs)) continue;
        if (box::is_block_level(box_kind_in(cs, false, false))) return true;
    }
    return false;
}

// An empty chain answers true, so an empty text node is treated as blank. U+00A0 is not among the
// five accepted code points and makes a text non-blank.
bool chain_all_space(const Chain* c) {
    ChainCursor cur;
    node::lauf_start(cur, c);
    for (uint64_t i = node::chain_len(c); i > 0; i--) {
        uint32_t u = node::lauf_zeichen(cur);
        if (u != 0x20 && u != 0x09 && u != 0x0A && u != 0x0D && u != 0x0C) return false;
    }
    return true;
}

bool is_br(const Node* n, const Names& names) { return name_is(names, node::elem_name(n), "br"); }

namespace {

bool style_depends_on_height(const Style* s) {
    if (!s) return false;
    const uint32_t sizes[3] = {box::SLOT_H, box::SLOT_MIN_H, box::SLOT_MAX_H};
    for (uint32_t slot : sizes)
        if (box::unit_is_pct(s->units[slot]) || s->units[slot] == box::UNIT_STRETCH) return true;
    // The inset slots are tested unevenly: the first matters only as a percentage, the one two
    // places further on with any unit except auto.
    if (box::unit_is_pct(s->units[box::SLOT_INSET])) return true;
    return s->units[box::SLOT_INSET + 2] != box::UNIT_AUTO;
}

}  // namespace

// Flex and grid containers count whatever their own sizes say. Testing bf_height_dep as well is
// what carries the answer upwards: attach sets it on the parent, which then answers true to its
// own parent.
bool depends_on_height(const Box* b) {
    if (b->flags & (bf_height_dep | bf_flex | bf_grid)) return true;
    return style_depends_on_height(b->style);
}

namespace {

bool is_blank_text_box(const Box* k) {
    return k->kind == box::KIND_TEXT && node::node_is_text(k->node) && chain_all_space(static_cast<const Text*>(k->node)->data);
}

// The new block is added to `b` while still empty, so it is already part of the tree when the
// caller starts to fill it.
Result<Box*> open_anon(Box* b, Style* style) {
    Result<Style*> s = cascade::style_anonymous(style);
    if (s.status) return {s.status, nullptr};
    Result<Box*> a = box::box_new(box::KIND_ANON, s.value, nullptr);
    if (a.status) return a;
    uint32_t st = box::box_add(b, a.value);
    if (st) return {st, nullptr};
    return a;
}

// The kind, flags and span of an element's box; the decisions of building one node.
struct Start {
    uint32_t status;
    Box* box;
    bool descend;  // the children are still to be built
};

uint32_t read_span(const Elem* e, Names& names, const char* attr) {
    uint32_t id = names::names_of_bytes(names, reinterpret_cast<const uint8_t*>(attr), __builtin_strlen(attr));
    double v = 0;
    if (id == 0 || !chain_num(attr_chain(e, id, node::NS_NONE), v) || v < 1) return 1;
    // The cap is tested before the conversion because a double too large for uint32_t has no
    // defined result. 70000 gives 65535 and 2.7 gives 2, while 0.5 has already become 1 above.
    return v >= SPAN_ATTR_MAX ? SPAN_ATTR_MAX : uint32_t(v);
}

// Floats and inline-level boxes with their own formatting context are laid out by a nested call
// each, so a page that nests them without end would run the layout out of native stack. Below this
// many of them, further ones are built as plain inline boxes: the content still shows.
constexpr uint32_t NESTED_LAYOUT_MAX = 1000;

bool nests_layout(const Box* b) { return b && (b->kind == box::KIND_ATOMIC || (b->flags & bf_float)); }

// Decides one node without building its children. Status 0 with a null box means that the node
// gets no box, as with display none or a node that is neither text nor element. `force_bfc`
// concerns this box alone, since the walk passes false for descendants. `plain` takes away float
// and atomic treatment but leaves absolute positioning alone.
Start start_node(Node* n, gc::GcMap* styles, Style* parent_style, Names& names, bool force_bfc, bool in_fg,
                 bool plain = false) {
    if (node::node_is_text(n)) {
        Text* t = static_cast<Text*>(n);
        Node* for_node = t;
        if (parent_style && parent_style->text_transform != 0) {
            Result<Text*> tt = text_transformed(t->data, parent_style->text_transform);
            if (tt.status) return {tt.status, nullptr, false};
            // The transformed copy is not put into the element's child list; its parent pointer
            // alone lets code climb from the box's node to the element. The document's own text
            // stays unchanged.
            gc::set(tt.value, &tt.value->parent, t->parent);
            for_node = tt.value;
        }
        Result<Box*> b = box::box_new(box::KIND_TEXT, parent_style, for_node);
        return {b.status, b.value, false};
    }
    if (!node::node_is_elem(n)) return {0, nullptr, false};
    Elem* e = static_cast<Elem*>(n);
    Style* s = style_of(styles, e, parent_style);
    if (!s || s->display == DISPLAY_NONE) return {0, nullptr, false};
    bool abs = is_abs_style(s);
    bool flt = is_float_style(s) && !plain;
    // In plain mode `flt` is already false, so an element styled as a float is built as an
    // ordinary in-flow box.
    bool blockified = abs || flt;
    int32_t kind = box_kind_in(s, blockified, in_fg);
    if (plain && kind == box::KIND_ATOMIC) kind = box::KIND_INLINE;
    Result<Box*> r = box::box_new(kind, s, e);
    if (r.status) return {r.status, nullptr, false};
    Box* b = r.value;
    uint32_t f = 0;
    if (abs) f |= bf_abs;
    if (flt) f |= bf_float;
    if (bfc_for(s, kind, blockified, force_bfc, in_fg)) f |= bf_bfc;
    uint32_t d = s->display;
    if (d == DISPLAY_FLEX || d == DISPLAY_INLINE_FLEX) f |= bf_flex;
    if (d == DISPLAY_GRID || d == DISPLAY_INLINE_GRID) f |= bf_grid;
    if (d == DISPLAY_TABLE || d == DISPLAY_INLINE_TABLE) f |= bf_table;
    if (in_fg && !abs) f |= bf_item;
    b->flags |= f;
    if (d == DISPLAY_TABLE_CELL) box::box_set_span(b, read_span(e, names, "colspan"), read_span(e, names, "rowspan"));
    if (is_br(e, names)) {
        // A br is an inline leaf whatever its display says, and because it does not descend, DOM
        // children under it get no boxes.
        b->kind = box::KIND_INLINE;
        b->flags |= bf_br;
        return {0, b, false};
    }
    if (replaced_attach(b, e, names)) {
        // Replaced content is atomic whatever the display says: an inline replaced element
        // lays out like an inline-block, never as an inline box around children it lacks.
        if (b->kind == box::KIND_INLINE) {
            b->kind = box::KIND_ATOMIC;
            b->flags |= bf_bfc;
        }
        return {0, b, false};
    }
    return {0, b, true};
}

// One element whose children are being built.
struct Frame {
    Box* box;
    Elem* elem;
    Style* style;
    Node* cursor;  // next DOM child
    Box* anon;     // the open anonymous block, or null
    uint32_t stage;
    uint32_t nest;  // boxes of this walk, this one included, that nest a layout call (nests_layout)
    bool block_mode;
    bool fg;
    bool grid;
};
constexpr uint32_t STAGE_BEFORE = 0, STAGE_KIDS = 1, STAGE_AFTER = 2, STAGE_FINISH = 3;

void frame_begin(Frame& f, Box* b, Elem* e, gc::GcMap* styles, Style* s) {
    f.box = b;
    f.elem = e;
    f.style = s;
    f.cursor = e ? e->first_child : nullptr;
    f.anon = nullptr;
    f.stage = STAGE_BEFORE;
    // The kind is not enough by itself: an inline-flex or inline-grid box in running text is
    // KIND_ATOMIC, and only the flag shows that its children are items.
    f.grid = b->kind == box::KIND_GRID || (b->flags & bf_grid);
    f.fg = f.grid || b->kind == box::KIND_FLEX || (b->flags & bf_flex);
    // The mode is settled before the first child or ::before box is placed. The pseudo-elements
    // are asked too, because a block ::before next to plain text already calls for anonymous
    // blocks.
    f.block_mode = has_block_children(e, styles, s, f.fg) || (s && pseudo_blocky(s->before, f.fg)) ||
                   (s && pseudo_blocky(s->after, f.fg));
    if (f.block_mode) b->flags |= bf_block_kids;
}

// A leaf is attached as soon as it is made, a container only after its own frame has finished. By
// then its flags cover everything below it, so bf_height_dep climbs one ancestor per attach.
uint32_t attach(Frame& f, Box* k) {
    Box* b = f.box;
    if (depends_on_height(k)) b->flags |= bf_height_dep;
    if (f.grid && !(k->flags & bf_abs)) k->flags |= bf_grid_item;
    uint32_t st;
    // In inline mode children go in as they come; a block among them is sorted out by
    // fix_spaete_bloecke when the frame finishes.
    if (!f.block_mode) {
        st = box::box_add(b, k);
    } else if (flow::is_out_of_flow(k)) {
        // `f.anon` stays open here, so the text before and after a float shares one anonymous
        // block.
        st = box::box_add(b, k);
    } else if (box::is_block_level(k->kind)) {
        // A block ends the current inline run; without this, later text would land in the
        // anonymous block in front of it.
        f.anon = nullptr;
        st = box::box_add(b, k);
    } else if (is_blank_text_box(k)) {
        st = f.anon ? box::box_add(f.anon, k) : 0;
    } else {
        if (!f.anon) {
            Result<Box*> a = open_anon(b, f.style);
            if (a.status) return a.status;
            f.anon = a.value;
        }
        st = box::box_add(f.anon, k);
    }
    if (st) return st;
    // An in-flow block turns an inline parent into a block, and this repeats upwards. Take span >
    // i > div with span and i inline: attaching the div makes i a block, and attaching i then
    // makes span one, although span's frame began in inline mode.
    if (b->kind == box::KIND_INLINE && box::is_block_level(k->kind) && !flow::is_out_of_flow(k)) {
        b->kind = box::KIND_BLOCK;
        b->flags |= bf_block_kids;
    }
    return 0;
}

// Blank text between blocks, where `attach` would drop its box: no box is made for it (on a page of
// many blocks these would be half of all boxes made). What attaching it would leave behind stays.
bool blank_text_dropped(Frame& f, const Node* n) {
    // With an anonymous block open, the space may separate two inline boxes and has to be kept.
    if (!f.block_mode || f.anon || !node::node_is_text(n)) return false;
    if (f.style && f.style->text_transform != 0) return false;  // a transform may turn spaces into others
    if (!chain_all_space(static_cast<const Text*>(n)->data)) return false;
    // The skipped text box would have carried this same style, and attach would have tested it, so
    // the flag is set by hand to get the same result.
    if (style_depends_on_height(f.style)) f.box->flags |= bf_height_dep;
    return true;
}

uint32_t generated(Frame& f, Style* ps, uint32_t flag, Names& names, uint64_t& budget) {
    Result<Box*> pb = pseudo_box(ps, f.elem, names, f.fg, &budget);
    if (pb.status) return pb.status;
    pb.value->flags |= flag;
    // `f.anon` goes in by reference: an anonymous block opened for an inline ::before stays open
    // for the text that follows, and an inline ::after can join the last open one.
    return place_generated(f.box, pb.value, f.block_mode, f.anon, f.grid, f.style);
}

// The late-block repair comes first because it may replace the child list that fix_table_boxes is
// then given. In block mode the children were already sorted as they were placed.
uint32_t finish(Frame& f) {
    if (!f.block_mode) {
        uint32_t st = fix_spaete_bloecke(f.box, f.style);
        if (st) return st;
    }
    return fix_table_boxes(f.box);
}

// Frames live in page memory; the boxes they build are kept reachable through `keep`, a
// collected vector held by the native stack, until they are attached to their parents.
struct Walk {
    Buf frames;
    gc::GcVec* keep;
    uint64_t budget;  // code points of generated text still allowed
};

// The pointer holds only until the next walk_push, which may move the buffer, so run_children
// fetches it again on each turn.
Frame* walk_top(Walk& w) {
    return w.frames.len ? reinterpret_cast<Frame*>(w.frames.ptr + w.frames.len - sizeof(Frame)) : nullptr;
}

uint32_t walk_push(Walk& w, Box* b, Elem* e, gc::GcMap* styles, Style* s) {
    if (w.frames.len + sizeof(Frame) > w.frames.cap &&
        !mem::block_grow(w.frames.ptr, w.frames.len, w.frames.cap, w.frames.len + sizeof(Frame), 4096,
                         mem::BLOCK_LIMIT))
        return STATUS_NO_MEMORY;
    // `keep` has one entry per frame in the same order, so a single pop matches the removal of a
    // frame.
    uint32_t st = gc::vec_push_ref(w.keep, b);
    if (st) return st;
    Frame* f = reinterpret_cast<Frame*>(w.frames.ptr + w.frames.len);
    w.frames.len += sizeof(Frame);
    frame_begin(*f, b, e, styles, s);
    // `len` already includes the new frame, so only a length above one frame means that `f - 1`
    // exists.
    const Frame* parent = w.frames.len > sizeof(Frame) ? f - 1 : nullptr;
    f->nest = (parent ? parent->nest : 0) + (nests_layout(b) ? 1 : 0);
    return 0;
}

// Builds the children of `b` (made for element e with Style s) and of every box below it.
uint32_t run_children(Box* b, Elem* e, gc::GcMap* styles, Style* s, Names& names) {
    Result<gc::GcVec*> keep = gc::vec_new(gc::VEC_REFS);
    if (keep.status) return keep.status;
    Walk w{Buf{nullptr, 0, 0}, keep.value, CONTENT_BUDGET};
    uint32_t st = walk_push(w, b, e, styles, s);
    while (st == 0 && w.frames.len) {
        // Everything built so far hangs from `keep` or the document: a breath may collect.
        flow::fl_atem();
        Frame* f = walk_top(w);
        if (f->stage == STAGE_BEFORE) {
            f->stage = STAGE_KIDS;
            if (f->style && f->style->before) st = generated(*f, f->style->before, box::bf_before, names, w.budget);
            continue;
        }
        if (f->stage == STAGE_KIDS) {
            Node* n = f->cursor;
            if (!n) {
                f->stage = STAGE_AFTER;
                continue;
            }
            // The cursor moves on before the child is handled, because walk_push may move the
            // frames and leave `f` dangling.
            f->cursor = n->next_sibling;
            if (blank_text_dropped(*f, n)) continue;
            // The limit looks at the parent's count: under a parent at 999 a nesting box is still
            // made normally and reaches 1000, and its own children are then built plain.
            Start c = start_node(n, styles, f->style, names, false, f->fg, f->nest >= NESTED_LAYOUT_MAX);
            if (c.status) {
                st = c.status;
            } else if (c.box && c.descend) {
                st = walk_push(w, c.box, static_cast<Elem*>(n), styles, c.box->style);
            } else if (c.box) {
                st = attach(*f, c.box);
            }
            continue;
        }
        if (f->stage == STAGE_AFTER) {
            f->stage = STAGE_FINISH;
            if (f->style && f->style->after) st = generated(*f, f->style->after, box::bf_after, names, w.budget);
            continue;
        }
        st = finish(*f);
        if (st) break;
        Box* done = f->box;
        // The frame is removed first so that walk_top yields the parent, but the `keep` entry goes
        // only after attach, so `done` stays reachable in between. The outermost frame has no
        // parent, and its box stays with the caller.
        w.frames.len -= sizeof(Frame);
        if (Frame* parent = walk_top(w)) st = attach(*parent, done);
        (void)gc::vec_pop(w.keep);
    }
    // Success and failure both pass through here, so the frame buffer is released either way.
    mem::buf_free(w.frames);
    return st;
}

}  // namespace

uint32_t build_children(Box* b, Elem* e, gc::GcMap* styles, Style* style, Names& names) {
    if (!b) return 0;
    return run_children(b, e, styles, style, names);
}

Built build_node_in(Node* n, gc::GcMap* styles, Style* parent_style, Names& names, bool force_bfc, bool in_fg) {
    Start s = start_node(n, styles, parent_style, names, force_bfc, in_fg);
    if (s.status) return {s.status, nullptr};
    if (s.box && s.descend) {
        uint32_t st = run_children(s.box, static_cast<Elem*>(n), styles, s.box->style, names);
        if (st) return {st, nullptr};
    }
    return {0, s.box};
}

Built build_node(Node* n, gc::GcMap* styles, Style* parent_style, Names& names, bool force_bfc) {
    return build_node_in(n, styles, parent_style, names, force_bfc, false);
}

Built build_subtree(Node* n, gc::GcMap* styles, Style* parent_style, Names& names) {
    return build_node_in(n, styles, parent_style, names, true, false);
}

Built build_document(Document* doc, gc::GcMap* styles, Style* fallback, Names& names) {
    Node* n = doc ? doc->first_child : nullptr;
    while (n && n->kind != node::KIND_ELEM) n = n->next_sibling;
    if (!n) return {0, nullptr};
    Elem* e = static_cast<Elem*>(n);
    Style* s = style_of(styles, e, fallback);
    // An undisplayed root gives status 0 and no box, which callers must tell apart from a failed
    // allocation.
    if (!s || s->display == DISPLAY_NONE) return {0, nullptr};
    Result<Box*> r = box::box_new(box::KIND_BLOCK, s, e);
    if (r.status) return {r.status, nullptr};
    r.value->flags = bf_bfc;
    uint32_t st = build_children(r.value, e, styles, s, names);
    if (st) return {st, nullptr};
    return {0, r.value};
}

// Repairs a box that was filled in inline mode but ended up with an in-flow block child. The
// children "a", block, blank text, "b" become anon("a"), block, anon("b"). Without a block nothing
// changes; with blocks but no inline-level child, only the flag and the kind are set.
uint32_t fix_spaete_bloecke(Box* b, Style* style) {
    uint64_t n = box::box_kids(b);
    bool block = false, inl = false;
    for (uint64_t i = 0; i < n; i++) {
        Box* k = box::box_kid(b, i);
        if (flow::is_out_of_flow(k)) continue;
        if (box::is_block_level(k->kind)) block = true;
        if (box::is_inline_level(k->kind)) inl = true;
    }
    if (!block) return 0;
    b->flags |= bf_block_kids;
    if (b->kind == box::KIND_INLINE) b->kind = box::KIND_BLOCK;
    if (!inl) return 0;
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (v.status) return v.status;
    // `old` and `n` keep describing the previous list while box_add fills the new one through `b`.
    gc::GcVec* old = b->kids;
    gc::set(b, &b->kids, v.value);
    Box* anon = nullptr;
    for (uint64_t i = 0; i < n; i++) {
        Box* k = gc::vec_get_ref<Box>(old, i);
        uint32_t st = 0;
        if (flow::is_out_of_flow(k)) {
            st = box::box_add(b, k);
        } else if (box::is_block_level(k->kind)) {
            anon = nullptr;
            st = box::box_add(b, k);
        } else if (is_blank_text_box(k) && !anon) {
            // The blank text is simply not carried over, matching what attach does in block mode.
            continue;
        } else {
            if (!anon) {
                Result<Box*> a = open_anon(b, style);
                if (a.status) return a.status;
                anon = a.value;
            }
            st = box::box_add(anon, k);
        }
        // After a failure `b` holds a partly filled list; the status travels up and the build
        // functions return no tree.
        if (st) return st;
    }
    return 0;
}

}  // namespace build
