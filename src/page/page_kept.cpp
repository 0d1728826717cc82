// The kept page: one record per process holding the shown document with its rules, styles and
// boxes, so that later work on the shown page need not build it again; and the tree helpers.
#include "layout/flow_place.h"
#include "page/page.h"

namespace page {

uint32_t relayout_moeglich = 0;
uint32_t quelle_gleich = 0;
double kept_w = 0, kept_h = 0;
uint64_t zeit[ZEIT_N] = {};
uint64_t zahl[ZAHL_N] = {};
Document* dokument_vorgabe = nullptr;

namespace {

// The slots are registered roots for as long as the process runs.
struct KeptPage {
    void* slot[KEPT_SLOTS];
};
KeptPage kept_record;
KeptPage* kept = nullptr;
uint32_t vorgabe_root = 0;

}  // namespace

bool keep_auf() {
    if (kept) return true;
    for (uint32_t i = 0; i < KEPT_SLOTS; i++) {
        kept_record.slot[i] = nullptr;
        if (gc::root_add(&kept_record.slot[i]) != 0) {
            for (uint32_t k = 0; k < i; k++) gc::root_remove(&kept_record.slot[k]);
            return false;
        }
    }
    if (!vorgabe_root && gc::root_add(&dokument_vorgabe) == 0) vorgabe_root = 1;
    kept = &kept_record;
    return true;
}

void* kld(uint32_t i) { return kept && i < KEPT_SLOTS ? kept->slot[i] : nullptr; }
void kst(uint32_t i, void* v) {
    if (kept && i < KEPT_SLOTS) kept->slot[i] = v;
}
Document* page_dokument() { return static_cast<Document*>(kld(K_DOC)); }
Box* page_wurzel() { return static_cast<Box*>(kld(K_ROOT)); }
gc::GcMap* page_kept_styles() { return static_cast<gc::GcMap*>(kld(K_STYLES)); }

void page_forget_boxes() {
    kst(K_ROOT, nullptr);
    relayout_moeglich = 0;
}

void page_forget_build() {
    for (uint32_t i = 0; i < KEPT_SLOTS; i++) kst(i, nullptr);
    relayout_moeglich = 0;
    quelle_gleich = 0;
}

bool page_relayout_moeglich() { return relayout_moeglich != 0; }
void page_dokument_vorgeben(Document* doc) {
    (void)keep_auf();
    dokument_vorgabe = doc;
}
void page_quelle_gleich(bool same) { quelle_gleich = same ? 1 : 0; }
uint64_t page_zeit(uint32_t i) { return i < ZEIT_N ? zeit[i] : 0; }
uint64_t page_zahl(uint32_t i) { return i < ZAHL_N ? zahl[i] : 0; }

Node* next_in_order(Node* n, Node* root) {
    if (!n) return nullptr;
    if (n->first_child) return n->first_child;
    while (n && n != root) {
        if (n->next_sibling) return n->next_sibling;
        n = n->parent;
    }
    return nullptr;
}

uint64_t count_boxes(const Box* b) {
    if (!b) return 0;
    box::BoxStack st;
    box::stack_init(st);
    uint64_t n = 0;
    if (box::stack_push(st, b) == 0) {
        while (box::stack_len(st)) {
            const Box* x = static_cast<const Box*>(box::stack_pop(st));
            n++;
            for (uint64_t i = 0, k = box::box_kids(x); i < k; i++)
                if (const Box* c = box::box_kid(x, i)) (void)box::stack_push(st, c);
        }
    }
    box::stack_free(st);
    return n;
}

// The largest bottom over the subtree, each box's own bottom cut by the clip it inherits; fixed
// boxes and everything under them count 0 (they do not scroll).
double box_bottom_edge(const Box* b) {
    if (!b) return 0;
    box::BoxStack st;
    box::stack_init(st);
    double best = 0;
    if (box::stack_push(st, b) == 0) {
        while (box::stack_len(st)) {
            const Box* x = static_cast<const Box*>(box::stack_pop(st));
            if (x->style && x->style->position == flow::POSITION_FIXED) continue;
            double bottom = x->y + x->h;
            if (box::rare(x).clip[3] < bottom) bottom = box::rare(x).clip[3];
            if (bottom > best) best = bottom;
            for (uint64_t i = 0, k = box::box_kids(x); i < k; i++)
                if (const Box* c = box::box_kid(x, i)) (void)box::stack_push(st, c);
        }
    }
    box::stack_free(st);
    return best;
}

double roll_hoehe(const Box* root, double height) {
    if (!root) return height;
    double h = height;
    if (root->h > h) h = root->h;
    double e = box_bottom_edge(root);
    return e > h ? e : h;
}

}  // namespace page
