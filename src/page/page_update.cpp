// The page update: brings the kept page up to date after scripts, hover, focus or animations
// marked elements, with the least work the collected change classes allow: nothing, a repaint
// in place with one damage rectangle, a relayout of the kept boxes, or new boxes from the kept
// Styles. It answers UPD_FULL when the page must be built from its source again.
#include "css/sel.h"
#include "paint/stack.h"
#include "layout/build.h"
#include "layout/flow_driver.h"
#include "page/page_update.h"

namespace page {

extern uint32_t relayout_moeglich;
extern double kept_w, kept_h;

uint32_t inc = 1;
uint32_t anim = 1;
uint64_t om_hits = 0;

namespace {

uint64_t upd_stat[UPD_STATS] = {};
uint32_t im_update = 0;

// The boxes and order of a running update, registered as roots: the restyle walk allocates.
struct UpdRoots {
    Box* root;
    gc::GcVec* order;
};
UpdRoots upd_roots = {};
uint32_t upd_roots_ok = 0;

bool upd_roots_auf() {
    if (upd_roots_ok) return true;
    if (gc::root_add(&upd_roots.root) != 0) return false;
    if (gc::root_add(&upd_roots.order) != 0) {
        gc::root_remove(&upd_roots.root);
        return false;
    }
    upd_roots_ok = 1;
    return true;
}

const double IDENTITY[6] = {1, 0, 0, 1, 0, 0};

void stamp_after_layout(Box* root, ImageStore* store, const Names& names) {
    box::box_stamp_transform(root, IDENTITY);
    box::box_stamp_clip(root, -box::CLIP_OPEN, -box::CLIP_OPEN, box::CLIP_OPEN, box::CLIP_OPEN);
    bilder_sammeln(root, store, names);
}

}  // namespace

bool page_marks_pending() {
    Document* doc = page_dokument();
    return relayout_moeglich && inc && doc && (doc->marks & MARK_WORK) != 0;
}

// The engine's live tracks are counted here once the animation engine exists; until then no
// build keeps one, so nothing runs.
bool page_anim_running() { return relayout_moeglich && anim && kld(K_ENGINE) != nullptr; }

void page_inc_switch(uint32_t on) { inc = (on & 0xFF) ? 1 : 0; }
void page_anim_switch(uint32_t on) { anim = (on & 0xFF) ? 1 : 0; }
bool page_inc_on() { return inc != 0; }
uint64_t page_upd_stat(uint32_t i) { return i < UPD_STATS ? upd_stat[i] : 0; }
uint64_t page_om_hits() { return om_hits; }
uint32_t page_upd_sheet() { return upd_sheets; }

uint32_t page_update(ParseRun& run, FontSet* fonts, ImageStore* store, uint64_t now, double* out_height,
                     Box** out_root, double width, double height, gc::GcVec** out_order) {
    (void)now;  // the animation time, for the engine once it exists
    // 1: entry checks, without side effects. Breaths never start an update.
    if (!relayout_moeglich || !inc || !(width == kept_w) || !(height == kept_h)) return UPD_FULL;
    Document* doc = page_dokument();
    Box* kept_root = page_wurzel();
    gc::GcMap* styles = page_kept_styles();
    Style* initial = static_cast<Style*>(kld(K_INITIAL));
    if (!doc || !kept_root || !styles || !initial) return UPD_FULL;
    if (im_update || vorrang::im_bedienen || !upd_roots_auf()) return UPD_FULL;

    // 2-4: the clock; the animation tick would mark the engine's dirty elements here.
    const uint64_t t0 = now_us();
    dmg_valid = 0;
    upd_stat[9] = 0;

    // 5: nothing marked.
    if ((doc->marks & MARK_WORK) == 0) {
        upd_stat[5] = UPD_NOTHING;
        return UPD_NOTHING;
    }
    im_update = 1;
    Names& names = driver::run_names(run);

    // 6: the restyle phase, with its scratch in this frame.
    {
        CssTokens tokens = tok::tokens_new();
        tok::tokens_init(tokens);
        CpBuf text;
        mem::cp_init(text);
        SelCtx selctx;
        sel::ctx_new(selctx, names);
        sel::ctx_init(selctx);
        selctx.hover = static_cast<Node*>(kld(K_HOVER));
        selctx.focus = static_cast<Node*>(kld(K_FOCUS));
        Winners winners;
        cascade::winner_new(winners);
        StyleEnv env;
        style_env_new(env, names, tokens, text, selctx, winners);
        env.rules = static_cast<Rule*>(kld(K_RULES));
        env.rindex = static_cast<RIndex*>(kld(K_RINDEX));
        env.styles = styles;
        env.prev_styles = styles;
        env.engine = nullptr;
        env.style_elems = static_cast<gc::GcMap*>(kld(K_STYLE_ELEMS));
        upd_rebuild = upd_relayout = upd_sheets = 0;
        upd_restyled = upd_visited = 0;
        sel::cls_cache_leeren();
        upd_walk(env, doc, initial);
        tok::tokens_free(tokens);
        mem::cp_free(text);
        sel::ctx_free(selctx);
    }

    // 7-8.
    const uint64_t t1 = now_us();
    upd_stat[0] = upd_restyled;
    upd_stat[1] = upd_visited;
    upd_stat[2] = t1 - t0;
    if (upd_sheets) {
        sheets_stale = 1;
        upd_list_clear();  // no damage walk follows: the listed elements leave the list now
        upd_stat[5] = UPD_FULL;
        im_update = 0;
        return UPD_FULL;
    }

    // 9: the least layout work the change classes allow.
    upd_stat[8] = 0;
    dmg_valid = 0;
    uint32_t result = UPD_LAID_OUT;
    upd_roots.root = kept_root;
    Box* root = kept_root;
    if (upd_rebuild) {
        build::Built b = build::build_document(doc, styles, initial, names);
        if (b.status || !b.box) {
            upd_list_clear();
            upd_stat[5] = UPD_FULL;
            upd_roots.root = nullptr;
            im_update = 0;
            return UPD_FULL;
        }
        root = upd_roots.root = b.box;
        (void)bilder_anhaengen(root, store, names);
        box::box_stamp_font(root, fonts);
        box::box_stamp_alpha(root, 1.0);
        (void)flow::layout_document(root, width, height);  // what it could not place stays where it got
        stamp_after_layout(root, store, names);
        kst(K_ROOT, root);
        upd_stat[8] = 1;
    } else if (upd_relayout) {
        Box* only = upd_layout_block(styles, root);
        upd_refresh_styles(styles, root, initial);
        upd_refresh_runs(root);
        upd_clear_intrinsic(root);
        box::box_stamp_font(root, fonts);
        box::box_stamp_alpha(root, 1.0);
        if (only && upd_relayout_block(only, root)) {
            upd_stat[10]++;
        } else {
            box::reset_box_geometry(root);
            (void)flow::layout_document(root, width, height);
        }
        stamp_after_layout(root, store, names);
    } else {
        dmg_reset();
        dmg_walk(root, nullptr, false);
        upd_refresh_styles(styles, root, initial);
        upd_refresh_runs(root);
        box::box_stamp_alpha(root, 1.0);
        box::box_stamp_transform(root, IDENTITY);
        dmg_walk(root, nullptr, false);
        dmg_backdrops(root);
        if (!dmg_spoiled) dmg_valid = 1;
        bilder_sammeln(root, store, names);
        result = UPD_REPAINTED;
    }

    // 10.
    upd_list_clear();
    const uint64_t t2 = now_us();
    upd_stat[3] = t2 - t1;

    // 11: outputs.
    if (out_height) *out_height = roll_hoehe(root, height);
    if (out_root) *out_root = root;
    upd_roots.order = nullptr;
    if (Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS); !v.status) {
        upd_roots.order = v.value;
        if (stack::paint_context(root, upd_roots.order) != 0) upd_roots.order = nullptr;
    }
    if (out_order) *out_order = upd_roots.order;

    // 12.
    const uint64_t t3 = now_us();
    upd_stat[4] = t3 - t2;
    upd_stat[5] = result;
    upd_stat[6]++;
    upd_stat[7] += t3 - t0;
    upd_roots.root = nullptr;
    upd_roots.order = nullptr;
    im_update = 0;
    return result;
}

}  // namespace page
