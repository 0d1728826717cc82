// Parses arbitrary bytes (one code point each) as a selector list, then matches every valid list
// against every node of a small fixed document in both code-point compare modes (which must
// agree) and computes its rule-index keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "css/cv.h"
#include "css/sel.h"
#include "css/tok.h"
#include "foundation/mem.h"
#include "foundation/names.h"
#include "html/driver.h"
#include "html/node.h"
#include "foundation/gc.h"

namespace {

// Parses the input as a selector list and tries it on a fixed page with form controls, disabled
// groups, foreign content and attributes in mixed case. The names, selector context and document
// are built on the first call and kept for later inputs. Each node is then matched against the
// whole list three times, and differing answers abort. A rejected list is not an error: the run
// just frees its buffers and ends.
const char DOC[] =
    "<!DOCTYPE html><div id=a class='x y' title=Hi lang=en-GB><p class=X>t<span></span></p>"
    "<select><option>1<optgroup disabled><option selected>2</optgroup></select>"
    "<fieldset disabled><legend><input placeholder=p></legend><input checked></fieldset>"
    "<svg><foreignObject viewBox=v></foreignObject></svg><a href=h><b></b></a></div>";

struct World {
    Names names;
    CpBuf scratch;
    SelCtx ctx;
    Node* doc;  // a root slot of the collector
};

World* world() {
    static World* w = nullptr;
    if (w) return w;
    if (gc::heap_init(nullptr) != STATUS_OK) abort();
    w = new World{};
    // The names come first because the selector context is built over them, and the parser run is
    // given the same table so that document and selectors share their atoms.
    names::names_new(w->names);
    if (!names::names_init(w->names)) abort();
    sel::ctx_new(w->ctx, w->names);
    sel::ctx_init(w->ctx);
    if (gc::root_add(&w->doc) != STATUS_OK) abort();
    static ParseRun* run = new ParseRun;  // kept for the process, as the page's run is
    driver::run_new(*run);
    if (!driver::run_init(*run)) abort();
    driver::run_set_names(*run, &w->names);
    // sizeof counts the terminating zero, which must not reach the parser as text, hence the minus
    // one.
    driver::run_text_out_bytes(*run, reinterpret_cast<const uint8_t*>(DOC), sizeof DOC - 1);
    if (driver::run_document_build(*run) != driver::BUILD_OK) abort();
    // The document goes into the rooted slot before the run lets go of its tree, so it stays
    // reachable.
    w->doc = driver::run_document(*run);
    driver::run_tree_release(*run);
    return w;
}

// selfast is shared with the matcher, so it is set back to 0 before the answers are compared. The
// second match repeats the first after elem_schluessel has computed the node's keys, to show that
// this step leaves the answer alone.
void check_node(World& w, const Sel* list, Node* n) {
    uint32_t keys[SEL_CUR_MAX];
    sel::selfast = 0;
    bool fast = sel::sel_matches(list, n, w.ctx);
    (void)sel::elem_schluessel(n, w.ctx, keys);
    bool cached = sel::sel_matches(list, n, w.ctx);
    sel::selfast = 1;
    bool slow = sel::sel_matches(list, n, w.ctx);
    sel::selfast = 0;
    if (fast != slow || fast != cached) abort();
    // A list matches when at least one member does, so a selector that matches alone must make the
    // whole list match.
    for (const Sel* s = list; s; s = s->next)
        if (sel::sel_matches_one(s, n, w.ctx) && !fast) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = *world();
    CpBuf text{nullptr, 0, 0};
    for (size_t i = 0; i < size; i++) mem::cp_push(text, data[i]);
    CssTokens t = tok::tokens_new();
    tok::tokens_init(t);
    tok::tokenize(t, text);
    CvParser p;
    cv::parser_new(p, t);
    Result<Cv*> list = cv::parse_component_value_list(p);
    if (list.status == STATUS_OK) {
        Result<Sel*> r = sel::sel_parse(list.value, w.names, w.scratch);
        if (r.status == STATUS_OK && r.value) {
            const Sel* s = r.value;
            sel::ctx_set_hover(w.ctx, w.doc->first_child);
            // Preorder walk without a stack: go down first, otherwise climb to the nearest node
            // with a next sibling. Climbing past the document leaves k null, which ends the loop.
            Node* k = w.doc;
            while (k) {
                check_node(w, s, k);
                if (k->first_child) {
                    k = k->first_child;
                    continue;
                }
                while (k && !k->next_sibling) k = k->parent;
                if (k) k = k->next_sibling;
            }
            for (const Sel* one = s; one; one = one->next) {
                uint32_t key = 0;
                (void)sel::sel_schluessel(one, w.ctx, key);
                for (uint32_t i = 0; i < sel::sel_is_n(one); i++) (void)sel::sel_is_schluessel(one, i, w.ctx, key);
                (void)sel::sel_typ_xatom(one);
                (void)sel::sel_restart(one);
                // Treats PE_OTHER as the highest pseudo value, so new ones have to be numbered
                // below it.
                if (one->pseudo > sel::PE_OTHER) abort();
            }
        }
    }
    tok::tokens_free(t);
    mem::cp_free(text);
    return 0;
}
