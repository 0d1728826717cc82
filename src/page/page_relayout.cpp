// Relayout of the kept page for a new viewport: no parsing and no styling, refused whenever a
// media query noted during the build would answer differently (the Styles could change), so
// the caller builds in full. Also the media notes of a build and the running sums of step times.
#include "css/cascade_media.h"
#include "paint/stack.h"
#include "layout/build.h"
#include "layout/flow_driver.h"
#include "page/page_update.h"

namespace page {

extern uint32_t relayout_moeglich;
extern double kept_w, kept_h;
extern uint64_t zeit[ZEIT_N];
extern uint64_t zahl[ZAHL_N];

uint32_t relayout_grund = 0;
uint32_t fluss_zwang = 0;
uint64_t kept_med_bits = 0, kept_med_n = 0;
double medien_w = 0, medien_h = 0;

namespace {

uint64_t summe[ZEIT_N] = {};
uint64_t summe_n_build = 0, summe_n_relay = 0;
uint32_t im_umbruch = 0;

// The tree being relaid out, registered as a root while a breath may run a collection.
Box* relay_root = nullptr;
gc::GcVec* relay_order = nullptr;
uint32_t relay_roots_ok = 0;

bool relay_roots_auf() {
    if (relay_roots_ok) return true;
    if (gc::root_add(&relay_root) != 0) return false;
    if (gc::root_add(&relay_order) != 0) {
        gc::root_remove(&relay_root);
        return false;
    }
    relay_roots_ok = 1;
    return true;
}

bool same_size(double w, double h) {
    return kept_w > 0 && fabs_p(w - kept_w) <= 0.001 && fabs_p(h - kept_h) <= 0.001;
}

}  // namespace

uint32_t page_relayout_grund() { return relayout_grund; }
void page_fluss_zwang(bool on) { fluss_zwang = on ? 1 : 0; }
void page_medien_fenster(double w, double h) {
    medien_w = w;
    medien_h = h;
}
double med_w(double x) { return medien_w > 0 ? medien_w : x; }
double med_h(double x) { return medien_h > 0 ? medien_h : x; }

void med_notes_start() {
    gc::GcVec* v = nullptr;
    if (Result<gc::GcVec*> r = gc::vec_new(gc::VEC_REFS); !r.status) v = r.value;
    kst(K_MEDIA_NOTES, v);
    cascade::med_rec_an(v);
    kept_med_bits = 0;
    // Without a vector nothing can be compared later: more notes than the recorder keeps.
    kept_med_n = v ? 0 : cascade::med_max_noted + 1;
}

void med_notes_keep() {
    if (!kld(K_MEDIA_NOTES)) return;
    kept_med_bits = cascade::med_bits();
    kept_med_n = cascade::med_anzahl();
}

void med_notes_stop() { cascade::med_rec_aus(); }

uint64_t page_summe(uint32_t i) { return i < ZEIT_N ? summe[i] : 0; }
uint64_t page_summe_n_build() { return summe_n_build; }
uint64_t page_summe_n_relay() { return summe_n_relay; }
void page_summe_null() {
    for (uint64_t& s : summe) s = 0;
    summe_n_build = summe_n_relay = 0;
}
void summe_ziehen(bool relayout) {
    for (uint32_t i = 0; i < ZEIT_N; i++) summe[i] += zeit[i];
    if (relayout) summe_n_relay++;
    else summe_n_build++;
}

bool page_relayout(ParseRun& run, FontSet* fonts, ImageStore* images, double w, double h, Built& out) {
    for (uint64_t& z : zeit) z = 0;
    relayout_grund = 1;
    // A breath serves input; it never starts a relayout of its own.
    if (!relayout_moeglich || im_umbruch || vorrang::im_bedienen) return false;
    relayout_grund = 2;
    Document* doc = page_dokument();
    gc::GcMap* styles = page_kept_styles();
    Style* initial = static_cast<Style*>(kld(K_INITIAL));
    if (!doc || !styles || !initial) return false;
    relayout_grund = 3;
    const bool same = same_size(w, h);
    if (!same) {
        MediaState media = cascade::media_new(med_w(w), med_h(h));
        if (!cascade::med_gleich(static_cast<gc::GcVec*>(kld(K_MEDIA_NOTES)), kept_med_bits, kept_med_n, media))
            return false;
    }
    relayout_grund = 4;
    if (!relay_roots_auf()) return false;
    im_umbruch = 1;
    Names& names = driver::run_names(run);
    uint64_t t0 = now_us();
    umgebung_lesen();
    page_scheiben_an(scheibe_budget);
    atem_zuletzt = now_us();
    spur_zeile('A', atem_zuletzt, 3, 0);
    phase_setzen(3);
    spur_zeile('F', now_us(), 3, 0);
    stelle_setzen(6);

    relay_root = page_wurzel();
    const bool kept_root = relay_root != nullptr;
    if (!relay_root) {
        build::Built b = build::build_document(doc, styles, initial, names);
        if (!b.status) relay_root = b.box;
    }
    page_atem();
    stelle_setzen(8);
    zeit[3] = now_us() - t0;
    if (!relay_root) {
        (void)messung_ende();
        atem_zuletzt = 0;
        im_umbruch = 0;
        return false;
    }

    relayout_grund = 5;
    uint64_t ts = now_us();
    (void)bilder_anhaengen(relay_root, images, names);
    box::box_stamp_font(relay_root, fonts);
    box::box_stamp_alpha(relay_root, 1.0);
    zeit[6] = now_us() - ts;
    page_atem();

    uint64_t tl = now_us();
    bool lay = true;
    const bool forced = fluss_zwang != 0;
    if (fluss_zwang) {
        fluss_zwang = 0;
    } else if (kept_root && same) {
        lay = false;
        kept_w = w;
        kept_h = h;
    }
    if (lay) {
        if (kept_root) box::reset_box_geometry(relay_root);
        // A forced relayout (a load's image round, a new viewport) lays the whole page out again:
        // the old layout's runs and line boxes are garbage now; collected first, the page never
        // holds two layouts at once.
        if (kept_root && forced && gc::stats().live_bytes >= COLLECT_AFTER_LAYOUT_MIN) {
            page_atem();  // the collection is a stretch of its own
            gc::collect();
            page_atem();
        }
        if (flow::layout_document(relay_root, w, h) == 0) {
            kept_w = w;
            kept_h = h;
        } else {
            // A half laid-out tree must not be measured as if it were the old one.
            kept_w = 0;
        }
    }
    zeit[4] = now_us() - tl;
    ts = now_us();
    static const double identity[6] = {1, 0, 0, 1, 0, 0};
    box::box_stamp_transform(relay_root, identity);
    box::box_stamp_clip(relay_root, -box::CLIP_OPEN, -box::CLIP_OPEN, box::CLIP_OPEN, box::CLIP_OPEN);
    bilder_sammeln(relay_root, images, names);
    zeit[6] += now_us() - ts;

    out.scroll_h = roll_hoehe(relay_root, h);
    out.root = relay_root;
    page_atem();
    uint64_t tp = now_us();
    relay_order = nullptr;
    if (Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS); !v.status) {
        relay_order = v.value;
        if (stack::paint_context(relay_root, relay_order) != 0) relay_order = nullptr;
    }
    out.order = relay_order;
    zeit[5] = now_us() - tp;
    out.area_id = names::names_of_bytes(names, reinterpret_cast<const uint8_t*>("area"), 4);
    out.boxes = count_boxes(relay_root);
    kst(K_ROOT, relay_root);
    zahl[0] = 0;

    (void)messung_ende();
    atem_zuletzt = 0;
    relay_root = nullptr;
    relay_order = nullptr;
    summe_ziehen(true);
    im_umbruch = 0;
    return true;
}

}  // namespace page
