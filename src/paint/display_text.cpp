// Text commands: one per run that reaches the rows, a shadow copy before it, decorations after
// it, and the shortened runs of text-overflow: ellipsis and line-clamp.
#include "css/cascade_style.h"
#include "paint/display_build.h"
#include "paint/stack.h"
#include "html/node.h"
#include "layout/box.h"
#include "layout/flow_inline.h"
#include "text/metrics.h"

namespace display {

namespace {

constexpr uint32_t ELLIPSIS = 0x2026;

TextRun* run_at(const Box* b, uint64_t i) { return gc::vec_get_ref<TextRun>(b->runs, i); }

// A run's text box carries the opacity of the inline boxes around it, the block's included.
double run_opacity(const TextRun* run, const Box* box) { return run && run->text ? run->text->opacity : box->opacity; }

const Chain* run_chain(const TextRun* run) {
    const Box* t = run ? run->text : nullptr;
    if (!t || !node::node_is_text(t->node)) return nullptr;
    return static_cast<const Text*>(t->node)->data;
}

// The run's code points up to where they and the ellipsis still end by `limit` (+ slack), at most
// `most` of them, then the ellipsis, as a new text node, text box and run; null result when the
// run has no text node.
Result<TextRun*> shortened(TextRun* run, double limit, uint32_t most = UINT32_MAX) {
    Box* tb = run->text;
    if (!tb || !node::node_is_text(tb->node)) return {STATUS_OK, nullptr};
    Style* s = run->style;
    const double fs = s ? s->font_size : 16.0;
    const FontSet* set = tb->fontset;
    const double e = box::font_advance_fm(set, s, ELLIPSIS, fs);
    Result<Chain*> ch = node::chain_new();
    if (ch.status) return {ch.status, nullptr};
    const Chain* src = run_chain(run);
    const uint64_t len = node::chain_len(src);
    double pen = run->x;
    uint32_t kept = 0;
    for (uint32_t k = 0; k < run->count && k < most && uint64_t(run->start) + k < len; k++) {
        const uint32_t c = node::chain_at(src, uint64_t(run->start) + k);
        const double adv = box::font_advance_fm(set, s, c, fs);
        if (pen + adv + e > limit) break;
        if (node::chain_push(ch.value, c).status) return {STATUS_NO_MEMORY, nullptr};
        pen += adv;
        kept++;
    }
    if (node::chain_push(ch.value, ELLIPSIS).status) return {STATUS_NO_MEMORY, nullptr};
    Result<Text*> tx = node::text_new(ch.value);
    if (tx.status) return {tx.status, nullptr};
    // Not inserted among the parent's children: the link only lets painting find the element.
    gc::set(tx.value, &tx.value->parent, tb->node->parent);
    Result<Box*> nb = box::box_new(box::KIND_TEXT, s, tx.value);
    if (nb.status) return {nb.status, nullptr};
    nb.value->fontset = tb->fontset;
    nb.value->opacity = tb->opacity;
    Result<TextRun*> nr = box::textrun_new(nb.value, s);
    if (nr.status) return {nr.status, nullptr};
    TextRun* r = nr.value;
    r->start = 0;
    r->count = kept + 1;
    r->x = run->x;
    r->y = run->y;
    r->w = pen - run->x + e;
    return {STATUS_OK, r};
}

// Whether an inline box under the block paints its own text: a walk over the inline boxes on a
// small fixed stack, which answers yes when the nesting is deeper than it holds (the caller then
// takes the exact walk). Nothing is allocated for the common block that has none.
bool may_have_owner(const Box* block) {
    constexpr uint32_t DEPTH = 64;
    const Box* box[DEPTH];
    uint64_t next[DEPTH];
    uint32_t n = 0;
    box[n] = block, next[n] = 0, n++;
    while (n > 0) {
        const Box* b = box[n - 1];
        if (next[n - 1] >= box::box_kids(b)) {
            n--;
            continue;
        }
        const Box* k = box::box_kid(b, next[n - 1]++);
        if (!k || k->kind != box::KIND_INLINE) continue;
        if (stack::paints_own_text(k) || n == DEPTH) return true;
        box[n] = k, next[n] = 0, n++;
    }
    return false;
}

// Fills o for the block: a pre-order walk over an explicit stack numbers the inlines that paint
// their own text in tree order and notes each text box with the number of the nearest one above
// it (0 for none); then the runs, which follow the text boxes in tree order, take their text
// box's number, and each owner its first and last run.
[[nodiscard]] uint32_t owners_of(Box* block, TextOwners& o) {
    o = TextOwners{};
    o.host = block;
    if (!may_have_owner(block)) return STATUS_OK;
    Result<gc::GcVec*> st = gc::vec_new(gc::VEC_REFS);
    Result<gc::GcVec*> so = gc::vec_new(gc::VEC_WORDS);
    Result<gc::GcVec*> tt = gc::vec_new(gc::VEC_REFS);
    Result<gc::GcVec*> to = gc::vec_new(gc::VEC_WORDS);
    Result<gc::GcVec*> oi = gc::vec_new(gc::VEC_REFS);
    Result<gc::GcVec*> os = gc::vec_new(gc::VEC_WORDS);
    Result<gc::GcVec*> ro = gc::vec_new(gc::VEC_WORDS);
    if (st.status || so.status || tt.status || to.status || oi.status || os.status || ro.status)
        return STATUS_NO_MEMORY;
    // Sized once: about one text box per run, and the block's children on the walk's stack.
    const uint64_t runs = gc::vec_len(block->runs), kids = box::box_kids(block);
    if (gc::vec_reserve(st.value, kids) || gc::vec_reserve(so.value, kids) || gc::vec_reserve(tt.value, runs) ||
        gc::vec_reserve(to.value, runs) || gc::vec_reserve(ro.value, runs))
        return STATUS_NO_MEMORY;
    for (uint64_t i = box::box_kids(block); i > 0; i--)
        if (gc::vec_push_ref(st.value, box::box_kid(block, i - 1)) || gc::vec_push(so.value, 0)) return STATUS_NO_MEMORY;
    while (gc::vec_len(st.value) > 0) {
        Box* b = reinterpret_cast<Box*>(gc::vec_pop(st.value));
        uint64_t owner = gc::vec_pop(so.value);
        if (!b) continue;
        if (b->kind == box::KIND_TEXT) {
            if (gc::vec_push_ref(tt.value, b) || gc::vec_push(to.value, owner)) return STATUS_NO_MEMORY;
            continue;
        }
        if (b->kind != box::KIND_INLINE) continue;
        if (stack::paints_own_text(b)) {
            if (gc::vec_push_ref(oi.value, b) || gc::vec_push(os.value, UINT64_MAX) || gc::vec_push(os.value, 0))
                return STATUS_NO_MEMORY;
            owner = gc::vec_len(oi.value);
        }
        for (uint64_t i = box::box_kids(b); i > 0; i--)
            if (gc::vec_push_ref(st.value, box::box_kid(b, i - 1)) || gc::vec_push(so.value, owner))
                return STATUS_NO_MEMORY;
    }
    if (gc::vec_len(oi.value) == 0) return STATUS_OK;
    const uint64_t texts = gc::vec_len(tt.value);
    uint64_t c = 0;
    for (uint64_t i = 0; i < runs; i++) {
        const TextRun* r = run_at(block, i);
        uint64_t owner = 0;
        for (uint64_t k = 0; r && k < texts; k++, c++) {
            if (c >= texts) c = 0;
            if (gc::vec_get_ref<Box>(tt.value, c) == r->text) {
                owner = gc::vec_get(to.value, c);
                break;
            }
        }
        if (gc::vec_push(ro.value, owner)) return STATUS_NO_MEMORY;
        if (owner == 0) continue;
        if (gc::vec_get(os.value, 2 * (owner - 1)) == UINT64_MAX) gc::vec_set(os.value, 2 * (owner - 1), i);
        gc::vec_set(os.value, 2 * (owner - 1) + 1, i);
    }
    o.owners = ro.value;
    o.inlines = oi.value;
    o.spans = os.value;
    return STATUS_OK;
}

// The number of an owning inline (0 when it is none of the block's) with its first and last run;
// the inlines are asked for mostly in tree order, so the cursor mostly steps forward.
uint64_t span_of(TextOwners& o, const Box* only, uint64_t& first, uint64_t& last) {
    const uint64_t n = gc::vec_len(o.inlines);
    for (uint64_t k = 0; k < n; k++, o.cursor++) {
        if (o.cursor >= n) o.cursor = 0;
        if (gc::vec_get_ref<Box>(o.inlines, o.cursor) != only) continue;
        first = gc::vec_get(o.spans, 2 * o.cursor);
        last = gc::vec_get(o.spans, 2 * o.cursor + 1);
        return first == UINT64_MAX ? 0 : o.cursor + 1;
    }
    return 0;
}

// Where text-overflow: ellipsis cuts one line of runs (those from `first` on with its baseline):
// after the last code point that still leaves room for the ellipsis before `limit`, or at the
// start of a run when the ellipsis fits there, so that the text and the ellipsis together end by
// the limit. Runs before `run` are shown whole, `run` keeps `kept` code points and the ellipsis,
// later ones are hidden. run = NONE when the line fits.
struct Cut {
    static constexpr uint64_t NONE = UINT64_MAX;
    uint64_t end = 0;  // the first run of the next line
    uint64_t run = NONE;
    uint32_t kept = 0;
};

Cut line_cut(Box* box, uint64_t first, uint64_t n, double limit) {
    Cut cut;
    const double y = run_at(box, first)->y;
    bool over = false;
    cut.end = first;
    for (; cut.end < n; cut.end++) {
        const TextRun* r = run_at(box, cut.end);
        if (!r || r->y != y) break;
        over = over || (r->count > 0 && r->x + r->w > limit + 0.5);
    }
    if (!over) return cut;
    cut.run = first;
    for (uint64_t j = first; j < cut.end; j++) {
        TextRun* r = run_at(box, j);
        const Chain* src = run_chain(r);
        if (!src || r->count == 0 || !r->style) continue;
        const Style* s = r->style;
        const FontSet* set = r->text->fontset;
        const double fs = s->font_size;
        const double e = box::font_advance_fm(set, s, ELLIPSIS, fs);
        if (r->x + e <= limit) cut.run = j, cut.kept = 0;
        double pen = r->x;
        const uint64_t len = node::chain_len(src);
        for (uint32_t k = 0; k < r->count && uint64_t(r->start) + k < len; k++) {
            const double adv = box::font_advance_fm(set, s, node::chain_at(src, uint64_t(r->start) + k), fs);
            if (pen + adv + e > limit) return cut;
            pen += adv;
            cut.run = j;
            cut.kept = k + 1;
        }
    }
    return cut;
}

[[nodiscard]] uint32_t push_deco(DisplayList* list, Box* box, const TextRun* run, double y, double w, double t) {
    Result<Cmd*> cr = cmd_new(CMD_RECT);
    if (cr.status) return cr.status;
    Cmd* c = cr.value;
    gc::set(c, &c->box, box);
    c->x = run->x;
    c->y = y;
    c->w = w;
    c->h = t;
    c->color = run->style->colors[cascade::COLOR_TEXT];
    c->opacity = run_opacity(run, box);
    set_clip_inner(c, box);
    return dl_push(list, c);
}

}  // namespace

bool deko_verschmilzt(const TextRun* a, const TextRun* b) {
    if (!a || !b || a->text != b->text || a->style != b->style || a->y != b->y || !a->style) return false;
    const double g = b->x - (a->x + a->w);
    return g >= -0.5 && g <= 2 * a->style->font_size;
}

Result<TextRun*> ellipsis_run(TextRun* run, Box* box) {
    if (!run || !box || !box->style || box->style->text_overflow != 1) return {STATUS_OK, nullptr};
    const double limit = box::rare(box).child_clip[2];
    if (run->x + run->w <= limit + 0.5 || run->x >= limit) return {STATUS_OK, nullptr};
    return shortened(run, limit);
}

Result<TextRun*> clamp_ellipsis_run(TextRun* run, Box* box) {
    if (!run || !box) return {STATUS_OK, nullptr};
    const double limit = box->x + box->border[3] + box->padding[3] + box::rare(box).clamp_ellipsis_x;
    return shortened(run, limit + 0.5);
}

uint32_t emit_text(DisplayList* list, Box* box, double y0, double y1, const Box* only, TextOwners* keep) {
    if (!box) return STATUS_OK;
    uint64_t n = gc::vec_len(box->runs);
    if (n == 0) return STATUS_OK;
    const uint32_t clamp = box::rare(box).clamp_runs;
    if (clamp != 0 && clamp < n) n = clamp;
    // A kept entry is replaced only by a block that has owners: the others cost no allocation.
    TextOwners fresh;
    const bool kept = keep && keep->host == box;
    if (!kept) {
        if (uint32_t st = owners_of(box, fresh)) return st;
        if (keep && fresh.owners) *keep = fresh;
    }
    TextOwners& owners = kept ? *keep : fresh;
    const bool ellipsis = box->style && box->style->text_overflow == 1 && clamp == 0;
    const double limit = box::rare(box).child_clip[2];
    // An inline's own text: only its runs, from the start of its first run's line (where an
    // ellipsis cut is measured from).
    uint64_t from = 0, wanted = 0;
    if (only) {
        uint64_t first = 0, last = 0;
        if (!owners.owners || !(wanted = span_of(owners, only, first, last))) return STATUS_OK;
        if (last + 1 < n) n = last + 1;
        from = first;
        while (ellipsis && from > 0 && run_at(box, from - 1) && run_at(box, from) &&
               run_at(box, from - 1)->y == run_at(box, from)->y)
            from--;
    }
    Cut cut;
    cut.end = from;
    for (uint64_t i = from; i < n; i++) {
        if (ellipsis && i >= cut.end && run_at(box, i)) cut = line_cut(box, i, gc::vec_len(box->runs), limit);
        TextRun* run = run_at(box, i);
        if (!run || !run->style || run->style->visibility != 0 || run->count == 0) continue;
        if (owners.owners && gc::vec_get(owners.owners, i) != wanted) continue;
        // Under a transform the run's page rows say nothing about where its glyphs land.
        if (!box->has_transform && !zeile_im_band(run, y0, y1)) continue;
        Style* s = run->style;
        // Past the ellipsis nothing of the text shows; its decoration runs on as laid out.
        const bool hidden = ellipsis && cut.run != Cut::NONE && i > cut.run;

        if (s->has_text_shadow && !hidden) {
            Result<Cmd*> cr = cmd_new(CMD_TEXT);
            if (cr.status) return cr.status;
            Cmd* c = cr.value;
            gc::set(c, &c->style, s);
            gc::set(c, &c->box, run->text);
            gc::set(c, &c->run, run);
            c->x = s->text_shadow[0];
            c->y = s->text_shadow[1];
            c->aux1 = s->text_shadow[2];
            c->color = s->text_shadow_color;
            c->variant = VARIANT_TEXT_SHADOW;
            c->opacity = run_opacity(run, box);
            set_clip_inner(c, box);
            if (uint32_t st = dl_push(list, c)) return st;
        }

        Result<TextRun*> er{STATUS_OK, nullptr};
        if (clamp != 0 && i + 1 == clamp) er = clamp_ellipsis_run(run, box);
        // A cut run that starts at or past the edge stays whole: the clip hides it.
        else if (ellipsis && i == cut.run && run->x < limit) er = shortened(run, CLIP_NONE, cut.kept);
        if (er.status) return er.status;
        TextRun* shown = er.value ? er.value : run;
        if (!hidden) {
            Result<Cmd*> cr = cmd_new(CMD_TEXT);
            if (cr.status) return cr.status;
            Cmd* c = cr.value;
            gc::set(c, &c->style, s);
            gc::set(c, &c->box, shown->text);
            gc::set(c, &c->run, shown);
            c->color = s->colors[cascade::COLOR_TEXT];
            c->opacity = run_opacity(run, box);
            set_clip_inner(c, box);
            if (uint32_t st = dl_push(list, c)) return st;
        }

        if (s->decoration == 0) continue;
        if (i > 0 && deko_verschmilzt(run_at(box, i - 1), run)) continue;
        const TextRun* last = run;
        for (uint64_t j = i + 1; j < n && deko_verschmilzt(last, run_at(box, j)); j++) last = run_at(box, j);
        const double width = last->x + last->w - run->x;
        double t = s->font_size / 20;
        if (t < 1.0) t = 1.0;
        const double a = box::font_ascent_fm(box->fontset, s, s->font_size);
        if (s->decoration & 1)
            if (uint32_t st = push_deco(list, box, run, run->y + 1.5 * t, width, t)) return st;
        if (s->decoration & 4)
            if (uint32_t st = push_deco(list, box, run, run->y - 0.32 * a, width, t)) return st;
        if (s->decoration & 2)
            if (uint32_t st = push_deco(list, box, run, run->y - a, width, t)) return st;
    }
    return STATUS_OK;
}

}  // namespace display
