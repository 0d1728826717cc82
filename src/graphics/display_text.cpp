// Text commands: one per run that reaches the rows, a shadow copy before it, decorations after
// it, and the shortened runs of text-overflow: ellipsis and line-clamp.
#include "css/cascade_style.h"
#include "graphics/display_build.h"
#include "html/node.h"
#include "layout/box.h"
#include "layout/flow_inline.h"
#include "text/metrics.h"

namespace display {

namespace {

constexpr uint32_t ELLIPSIS = 0x2026;

TextRun* run_at(const Box* b, uint64_t i) { return gc::vec_get_ref<TextRun>(b->runs, i); }

const Chain* run_chain(const TextRun* run) {
    const Box* t = run ? run->text : nullptr;
    if (!t || !node::node_is_text(t->node)) return nullptr;
    return static_cast<const Text*>(t->node)->data;
}

// The run's code points up to where they and the ellipsis still end by `limit` (+ slack), then
// the ellipsis, as a new text node, text box and run; null result when the run has no text node.
Result<TextRun*> shortened(TextRun* run, double limit) {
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
    for (uint32_t k = 0; k < run->count && uint64_t(run->start) + k < len; k++) {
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
    c->opacity = box->opacity;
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

uint32_t emit_text(DisplayList* list, Box* box, double y0, double y1) {
    if (!box) return STATUS_OK;
    uint64_t n = gc::vec_len(box->runs);
    if (n == 0) return STATUS_OK;
    if (box->clamp_runs != 0 && box->clamp_runs < n) n = box->clamp_runs;
    for (uint64_t i = 0; i < n; i++) {
        TextRun* run = run_at(box, i);
        if (!run || !run->style || run->style->visibility != 0 || run->count == 0) continue;
        // Under a transform the run's page rows say nothing about where its glyphs land.
        if (!box->has_transform && !zeile_im_band(run, y0, y1)) continue;
        Style* s = run->style;

        if (s->has_text_shadow) {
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
            c->opacity = box->opacity;
            set_clip_inner(c, box);
            if (uint32_t st = dl_push(list, c)) return st;
        }

        Result<TextRun*> er = box->clamp_runs != 0 && i + 1 == box->clamp_runs ? clamp_ellipsis_run(run, box)
                                                                               : ellipsis_run(run, box);
        if (er.status) return er.status;
        TextRun* shown = er.value ? er.value : run;
        {
            Result<Cmd*> cr = cmd_new(CMD_TEXT);
            if (cr.status) return cr.status;
            Cmd* c = cr.value;
            gc::set(c, &c->style, s);
            gc::set(c, &c->box, shown->text);
            gc::set(c, &c->run, shown);
            c->color = s->colors[cascade::COLOR_TEXT];
            c->opacity = box->opacity;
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
