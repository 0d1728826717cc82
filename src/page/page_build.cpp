// The page build: a document, its sheets and the user-agent sheet become styles, a laid-out box
// tree and the paint order; the result is kept for later work on the shown page.
#include "css/cascade_decl.h"
#include "css/cssomjs.h"
#include "paint/stack.h"
#include "html/api.h"
#include "layout/build.h"
#include "layout/flow_driver.h"
#include "page/page.h"
#include "page/page_hover.h"
#include "page/page_update.h"

namespace page {

extern uint32_t relayout_moeglich;
extern uint32_t quelle_gleich;
extern double kept_w, kept_h;
extern uint64_t zeit[ZEIT_N];
extern uint64_t zahl[ZAHL_N];
extern Document* dokument_vorgabe;

uint64_t text_sheets_n = 0;  // sheets from sheet texts at the last build that parsed them
uint64_t text_sheets_ua = 0;  // of which the first is the user-agent sheet (0 or 1)
uint32_t sheets_stale = 0;    // a style element changed since: the kept sheets are not the document's
uint64_t probe = 0;
uint8_t abw_name[ABW_NAME_MAX];
uint64_t abw_name_n = 0;

void page_probe_setzen(uint64_t v) { probe = v ? 1 : 0; }
const uint8_t* page_abw_name() { return abw_name; }
uint64_t page_abw_name_n() { return abw_name_n; }

namespace {

// What a build holds while it runs: registered roots, so a collection during a breath (the serve
// hook may allocate) keeps every record of the unfinished page alive.
struct BuildRoots {
    Document* doc;
    Rule* rules;
    Rule* tail;
    RIndex* rindex;
    gc::GcMap* styles;
    Style* initial;
    gc::GcVec* sheets;
    gc::GcMap* style_elems;
    Box* root;
    gc::GcVec* order;
    Cv* sheet;
};
constexpr uint32_t BUILD_ROOTS = sizeof(BuildRoots) / sizeof(void*);
BuildRoots roots_record;
uint32_t roots_ok = 0;
uint32_t im_bau = 0;  // a build runs: page work started from inside a breath is refused

bool roots_auf() {
    if (roots_ok) return true;
    void** slot = reinterpret_cast<void**>(&roots_record);
    for (uint32_t i = 0; i < BUILD_ROOTS; i++) {
        slot[i] = nullptr;
        if (gc::root_add(&slot[i]) != 0) {
            for (uint32_t k = 0; k < i; k++) gc::root_remove(&slot[k]);
            return false;
        }
    }
    roots_ok = 1;
    return true;
}

void roots_clear() {
    void** slot = reinterpret_cast<void**>(&roots_record);
    for (uint32_t i = 0; i < BUILD_ROOTS; i++) slot[i] = nullptr;
}

void step(uint32_t n) { stelle_setzen(n); }

// The index must find every rule a full scan finds; the first element where they differ is kept
// for the report.
void probe_element(const Rule* rules, const RIndex* rindex, Node* n, SelCtx& selctx, const Names& names) {
    const uint32_t voll = cascade::kask_treffer_voll(rules, n, selctx);
    const uint32_t index = cascade::kask_treffer_index(rindex, n, selctx);
    if (voll == index) return;
    if (zahl[7]++ != 0) return;
    const Elem* e = node::node_as_elem(n);
    zahl[8] = e->name;
    zahl[9] = voll;
    zahl[10] = index;
    zahl[17] = cascade::kask_fehlschluessel(rules, n, selctx);
    zahl[18] = e->ns;
    const uint8_t* name = names::names_ptr(names, e->name);
    const uint64_t len = name ? names::names_length(names, e->name) : 0;
    abw_name_n = len < ABW_NAME_MAX ? len : ABW_NAME_MAX;
    for (uint64_t i = 0; i < abw_name_n; i++) abw_name[i] = name[i];
}

// One sheet text: decoded, parsed, collected; appended to the sheet vector when there is one.
void text_sheet(const uint8_t* bytes, uint64_t len, uint32_t origin, uint32_t& order, Names& names,
                CpBuf& scratch, CpBuf& text, const MediaState& media) {
    BuildRoots& r = roots_record;
    step(12);
    decode_bytes(bytes, len, text);
    atem_scheibe();
    step(2);
    r.sheet = sheet_whole(text);
    step(3);
    (void)add_sheet(r.sheet, origin, order, names, scratch, media, r.rules, r.tail);
    if (r.sheet && r.sheets) (void)gc::vec_push_ref(r.sheets, r.sheet);
    r.sheet = nullptr;
    zahl[2]++;
    zahl[3] += len;
    atem_scheibe();
}

}  // namespace

bool page_build(ParseRun& run, const uint8_t* html, uint64_t html_len, const uint8_t* ua, uint64_t ua_len,
                const uint8_t* const* sheets, const uint64_t* sheet_lens, uint64_t sheets_n, double width,
                double height, FontSet* fonts, ImageStore* images, Built& out) {
    out = Built{height, nullptr, nullptr, 0, 0};
    // Breaths serve input; they never start page work of their own.
    if (im_bau || vorrang::im_bedienen || !roots_auf()) return false;
    im_bau = 1;
    BuildRoots& r = roots_record;
    roots_clear();
    Names& names = driver::run_names(run);

    // 1-3: scratch, names, counters.
    CssTokens tokens = tok::tokens_new();
    CpBuf text, scratch;
    mem::cp_init(text);
    mem::cp_init(scratch);
    SelCtx selctx;
    sel::ctx_new(selctx, names);
    sel::ctx_init(selctx);
    Winners winners;
    cascade::winner_new(winners);
    for (uint64_t& z : zeit) z = 0;
    for (uint64_t& z : zahl) z = 0;

    // 4-6: slices, measurement, the kept page.
    umgebung_lesen();
    page_scheiben_an(scheibe_budget);
    step(1);
    uint64_t t0 = now_us();
    const uint64_t allocated_before = gc::stats().allocated_bytes;
    atem_zuletzt = t0;
    spur_zeile('A', t0, 0, 0);
    phase_setzen(0);
    bool keep = keep_auf();

    // 7: the document: one handed in, the kept one again (the same source), else the bytes parsed.
    gc::GcVec* kept_sheets = static_cast<gc::GcVec*>(kld(K_SHEETS));  // held by its slot until the keep
    const bool same = quelle_gleich && keep && kept_sheets;
    const bool reuse_doc = same && kld(K_DOC) && !dokument_vorgabe;
    if (dokument_vorgabe) {
        r.doc = dokument_vorgabe;
        dokument_vorgabe = nullptr;
    } else if (reuse_doc) {
        r.doc = page_dokument();
    } else if (html) {
        driver::run_text_out_bytes(run, html, html_len);
        // A tree builder limit keeps the tree built so far, which is shown as it is.
        uint32_t built = driver::run_document_build(run);
        driver::run_parse_release(run);
        if (built == driver::BUILD_OK || built == driver::BUILD_TREE_LIMIT)
            r.doc = driver::run_document(run);
    }
    uint64_t t1 = now_us();
    zeit[0] = t1 - t0;
    phase_us_setzen(0, zeit[0]);
    atem_scheibe();
    phase_setzen(1);

    // 9-11: sheets in cascade order: user agent, author texts, style elements.
    cascade::layer_reset();
    MediaState media = cascade::media_new(med_w(width), med_h(height));
    if (keep) med_notes_start();
    relayout_moeglich = 0;
    // Every kept sheet again when no style element changed since; else those from sheet texts.
    const bool all_sheets = reuse_doc && !sheets_stale;
    const bool reuse_text = same && text_sheets_n != 0 && !all_sheets;
    uint32_t order = 0;
    StyleEnv env;
    style_env_new(env, names, tokens, scratch, selctx, winners);
    // Kept sheets are parsed already; collecting them again applies the new media state.
    auto re_add = [&](uint64_t n, bool push) {
        for (uint64_t i = 0; i < n && i < gc::vec_len(kept_sheets); i++) {
            Cv* sh = gc::vec_get_ref<Cv>(kept_sheets, i);
            step(3);
            uint32_t origin = i < text_sheets_ua ? cascade::ORIGIN_UA : cascade::ORIGIN_AUTHOR;
            (void)add_sheet(sh, origin, order, names, scratch, media, r.rules, r.tail);
            if (push && sh && r.sheets) (void)gc::vec_push_ref(r.sheets, sh);
            zahl[2]++;
            atem_scheibe();
        }
    };
    if (all_sheets) {
        r.sheets = kept_sheets;
        r.style_elems = static_cast<gc::GcMap*>(kld(K_STYLE_ELEMS));
        re_add(gc::vec_len(kept_sheets), false);
    } else {
        if (Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS); !v.status) r.sheets = v.value;
        if (reuse_text) {
            re_add(text_sheets_n, true);
        } else {
            if (ua && ua_len) text_sheet(ua, ua_len, cascade::ORIGIN_UA, order, names, scratch, text, media);
            text_sheets_ua = gc::vec_len(r.sheets) > 0 ? 1 : 0;
            for (uint64_t i = 0; sheets && sheet_lens && i < sheets_n; i++)
                if (sheets[i] && sheet_lens[i])
                    text_sheet(sheets[i], sheet_lens[i], cascade::ORIGIN_AUTHOR, order, names, scratch, text, media);
            // Only sheets that parsed are in the vector; those are the ones a later build reuses.
            text_sheets_n = gc::vec_len(r.sheets);
        }
        sheets_stale = 0;
        if (Result<gc::GcMap*> m = gc::map_new(gc::MAP_KEY_REF); !m.status) r.style_elems = m.value;
    }
    const uint32_t media_id = names::names_of_bytes(names, reinterpret_cast<const uint8_t*>("media"), 5);
    for (Node* n = r.doc && !all_sheets ? next_in_order(r.doc, r.doc) : nullptr; n; n = next_in_order(n, r.doc)) {
        if (!node::elem_is(n, env.ids[N_STYLE])) continue;
        if (r.style_elems) (void)gc::map_put(r.style_elems, reinterpret_cast<uint64_t>(n), 1);
        if (!medien_fuer_schirm(node::attr_value(node::node_as_elem(n), media_id, node::NS_NONE))) continue;
        step(12);
        mem::cp_clear(text);
        for (Node* c = n->first_child; c; c = c->next_sibling)
            if (node::node_is_text(c)) node::chain_after_cpbuf(static_cast<Text*>(c)->data, text);
        atem_scheibe();
        step(2);
        // Rules a script edited (or a disabled sheet's empty list) stand in for the text they
        // were made from.
        r.sheet = cssomjs::om_fuer(n, text);
        if (r.sheet) om_hits++;
        else r.sheet = sheet_whole(text);
        step(3);
        (void)add_sheet(r.sheet, cascade::ORIGIN_AUTHOR, order, names, scratch, media, r.rules, r.tail);
        if (r.sheet && r.sheets) (void)gc::vec_push_ref(r.sheets, r.sheet);
        r.sheet = nullptr;
        zahl[2]++;
        atem_scheibe();
    }
    uint64_t t2 = now_us();
    zeit[1] = t2 - t1;
    phase_us_setzen(1, zeit[1]);
    phase_setzen(2);

    // 13-18: rule index and the style of every element.
    step(4);
    if (Result<RIndex*> ix = cascade::rindex_build(r.rules, selctx); !ix.status) r.rindex = ix.value;
    atem_scheibe();
    step(5);
    zeit[8] = now_us() - t2;
    if (Result<gc::GcMap*> m = gc::map_new(gc::MAP_KEY_REF | gc::MAP_VAL_REF); !m.status) r.styles = m.value;
    if (Result<Style*> s = cascade::style_initial(); !s.status) r.initial = s.value;
    // Hover and focus carry over to a build of the shown document; another document starts
    // without them (the old ones would keep the old tree alive).
    if (keep && r.doc && r.doc == page_dokument()) {
        selctx.hover = static_cast<Node*>(kld(K_HOVER));
        selctx.focus = static_cast<Node*>(kld(K_FOCUS));
    } else {
        selctx.hover = nullptr;
        kst(K_HOVER, nullptr);
        kst(K_FOCUS, nullptr);
    }
    env.rules = r.rules;
    env.rindex = r.rindex;
    env.styles = r.styles;
    env.style_elems = r.style_elems;
    abw_name_n = 0;
    if (r.doc && r.initial) node::node_clean(r.doc);
    for (Node* n = r.doc ? next_in_order(r.doc, r.doc) : nullptr; n && r.initial; n = next_in_order(n, r.doc)) {
        if (node::node_is_elem(n)) {
            zahl[0]++;
            if ((zahl[0] & 15) == 0 && scheibe_budget != 0 && now_us() - atem_zuletzt >= scheibe_ziel()) page_atem();
            Style* parent = r.initial;
            uint64_t v = 0;
            if (r.styles && node::node_is_elem(n->parent) && gc::map_get(r.styles, reinterpret_cast<uint64_t>(n->parent), &v))
                parent = reinterpret_cast<Style*>(v);
            if (probe && r.rindex) probe_element(r.rules, r.rindex, n, selctx, names);
            Style* s = style_elem(env, n, parent);
            if (s && r.styles) (void)gc::map_put(r.styles, reinterpret_cast<uint64_t>(n), reinterpret_cast<uint64_t>(s));
        }
        // The fresh styles answer every earlier change: no node stays marked.
        node::node_clean(n);
    }
    uint64_t t3 = now_us();
    zeit[2] = t3 - t2;
    phase_us_setzen(2, zeit[2]);
    phase_setzen(3);

    // 20-21: boxes, stamps, layout.
    atem_scheibe();
    step(6);
    if (r.doc && r.styles) {
        build::Built b = build::build_document(r.doc, r.styles, r.initial, names);
        if (!b.status) r.root = b.box;
    }
    atem_scheibe();
    zeit[3] = now_us() - t3;
    if (r.root) {
        uint64_t ts = now_us();
        step(7);
        (void)bilder_anhaengen(r.root, images, names);
        atem_scheibe();
        step(13);
        box::box_stamp_font(r.root, fonts);
        box::box_stamp_alpha(r.root, 1.0);
        atem_scheibe();
        zeit[6] = now_us() - ts;
        atem_scheibe();
        step(8);
        uint64_t tl = now_us();
        if (flow::layout_document(r.root, width, height) != 0) r.root = nullptr;
        atem_scheibe();
        zeit[4] = now_us() - tl;
    }
    if (r.root) {
        uint64_t ts = now_us();
        static const double identity[6] = {1, 0, 0, 1, 0, 0};
        box::box_stamp_transform(r.root, identity);
        box::box_stamp_clip(r.root, -box::CLIP_OPEN, -box::CLIP_OPEN, box::CLIP_OPEN, box::CLIP_OPEN);
        atem_scheibe();  // the two stamp walks, then the image walk
        step(9);
        bilder_sammeln(r.root, images, names);
        atem_scheibe();
        zeit[6] += now_us() - ts;
    }
    out.scroll_h = roll_hoehe(r.root, height);
    out.root = r.root;
    // The layout's temporaries (inline items, line vectors, a first layout's runs) are garbage now:
    // collected here, their cells take the paint order and painting instead of new pages (a long
    // document peaks a fifth lower). Not in a sliced build: a collection traces the whole page in
    // one piece (some 50 ms for the HTML Standard), the longest stretch of the load, while the
    // heap's own pacing collects anyway once the allocation calls for it.
    if (scheibe_budget == 0 && r.root &&
        gc::stats().allocated_bytes - allocated_before >= COLLECT_AFTER_LAYOUT_MIN)
        gc::collect();

    // 23-24: paint order and counts.
    uint64_t t4 = now_us();
    phase_us_setzen(3, t4 - t3);
    phase_setzen(4);
    step(10);
    if (r.root) {
        if (Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS); !v.status) {
            r.order = v.value;
            if (stack::paint_context(r.root, r.order) != 0) r.order = nullptr;
        }
    }
    out.order = r.order;
    atem_scheibe();
    zeit[5] = now_us() - t4;
    phase_us_setzen(4, zeit[5]);
    out.area_id = names::names_of_bytes(names, reinterpret_cast<const uint8_t*>("area"), 4);
    out.boxes = count_boxes(r.root);

    // 25: keep.
    if (keep && r.root) {
        kst(K_DOC, r.doc);
        kst(K_RULES, r.rules);
        kst(K_RINDEX, r.rindex);
        kst(K_STYLES, r.styles);
        kst(K_INITIAL, r.initial);
        kst(K_ROOT, r.root);
        kst(K_SHEETS, r.sheets);
        kst(K_ENGINE, nullptr);
        kst(K_KEYFRAMES, nullptr);
        kst(K_STYLE_ELEMS, r.style_elems);
        rule_flags(r.rules);
        med_notes_keep();
        relayout_moeglich = 1;
        kept_w = width;
        kept_h = height;
    }

    // 26: the last stretch.
    med_notes_stop();
    (void)messung_ende();
    summe_ziehen(false);
    bool built = r.root != nullptr;
    roots_clear();
    sel::ctx_free(selctx);
    tok::tokens_free(tokens);
    mem::cp_free(text);
    mem::cp_free(scratch);
    im_bau = 0;
    return built;
}

}  // namespace page
