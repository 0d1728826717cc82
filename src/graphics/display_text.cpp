// Text commands: one per run that reaches the rows, a shadow copy before it, decorations after
// it, and the shortened runs of text-overflow: ellipsis and line-clamp.
#include "css/cascade_style.h"
#include "graphics/display_build.h"
#include "graphics/stack.h"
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

// The inline boxes that paint their own text own the runs inside them: for each text box under
// a block, in tree order, the nearest such inline above it (null for none). Both vectors stay
// null when the block holds no such inline, the common case.
struct Owners {
    gc::GcVec* texts = nullptr;
    gc::GcVec* owners = nullptr;
    uint64_t cursor = 0;
};

[[nodiscard]] uint32_t owners_of(Box* block, Owners& o) {
    bool inlines = false;
    for (uint64_t i = 0; i < box::box_kids(block) && !inlines; i++) {
        const Box* k = box::box_kid(block, i);
        inlines = k && k->kind == box::KIND_INLINE;
    }
    if (!inlines) return STATUS_OK;
    Result<gc::GcVec*> st = gc::vec_new(gc::VEC_REFS);
    Result<gc::GcVec*> so = gc::vec_new(gc::VEC_REFS);
    Result<gc::GcVec*> tt = gc::vec_new(gc::VEC_REFS);
    Result<gc::GcVec*> to = gc::vec_new(gc::VEC_REFS);
    if (st.status || so.status || tt.status || to.status) return STATUS_NO_MEMORY;
    // A pre-order walk over an explicit stack: inline boxes are descended, text boxes noted.
    for (uint64_t i = box::box_kids(block); i > 0; i--)
        if (gc::vec_push_ref(st.value, box::box_kid(block, i - 1)) || gc::vec_push_ref(so.value, static_cast<Box*>(nullptr)))
            return STATUS_NO_MEMORY;
    bool any = false;
    while (gc::vec_len(st.value) > 0) {
        Box* b = reinterpret_cast<Box*>(gc::vec_pop(st.value));
        Box* owner = reinterpret_cast<Box*>(gc::vec_pop(so.value));
        if (!b) continue;
        if (b->kind == box::KIND_TEXT) {
            if (gc::vec_push_ref(tt.value, b) || gc::vec_push_ref(to.value, owner)) return STATUS_NO_MEMORY;
            continue;
        }
        if (b->kind != box::KIND_INLINE) continue;
        if (stack::paints_own_text(b)) {
            owner = b;
            any = true;
        }
        for (uint64_t i = box::box_kids(b); i > 0; i--)
            if (gc::vec_push_ref(st.value, box::box_kid(b, i - 1)) || gc::vec_push_ref(so.value, owner))
                return STATUS_NO_MEMORY;
    }
    if (any) {
        o.texts = tt.value;
        o.owners = to.value;
    }
    return STATUS_OK;
}

// The owner of a run's text box; runs come in tree order, so the cursor mostly steps forward.
const Box* owner_of(Owners& o, const Box* text) {
    const uint64_t n = gc::vec_len(o.texts);
    for (uint64_t k = 0; k < n; k++) {
        if (o.cursor >= n) o.cursor = 0;
        if (gc::vec_get_ref<Box>(o.texts, o.cursor) == text) return gc::vec_get_ref<Box>(o.owners, o.cursor);
        o.cursor++;
    }
    return nullptr;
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
    const double limit = box->child_clip[2];
    if (run->x + run->w <= limit + 0.5 || run->x >= limit) return {STATUS_OK, nullptr};
    return shortened(run, limit);
}

Result<TextRun*> clamp_ellipsis_run(TextRun* run, Box* box) {
    if (!run || !box) return {STATUS_OK, nullptr};
    const double limit = box->x + box->border[3] + box->padding[3] + box->clamp_ellipsis_x;
    return shortened(run, limit + 0.5);
}

uint32_t emit_text(DisplayList* list, Box* box, double y0, double y1, const Box* only) {
    if (!box) return STATUS_OK;
    uint64_t n = gc::vec_len(box->runs);
    if (n == 0) return STATUS_OK;
    if (box->clamp_runs != 0 && box->clamp_runs < n) n = box->clamp_runs;
    Owners owners;
    if (uint32_t st = owners_of(box, owners)) return st;
    if (only && !owners.texts) return STATUS_OK;
    const bool ellipsis = box->style && box->style->text_overflow == 1 && box->clamp_runs == 0;
    const double limit = box->child_clip[2];
    Cut cut;
    for (uint64_t i = 0; i < n; i++) {
        if (ellipsis && i >= cut.end && run_at(box, i)) cut = line_cut(box, i, n, limit);
        TextRun* run = run_at(box, i);
        if (!run || !run->style || run->style->visibility != 0 || run->count == 0) continue;
        if (owners.texts && owner_of(owners, run->text) != only) continue;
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
        if (box->clamp_runs != 0 && i + 1 == box->clamp_runs) er = clamp_ellipsis_run(run, box);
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
