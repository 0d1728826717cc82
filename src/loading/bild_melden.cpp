#include "loading/bild_melden.h"

#include "bindings/elements/el_medien.h"
#include "bindings/events/rahmen.h"
#include "bindings/script/script.h"
#include "html/api.h"
#include "loading/bilder.h"
#include "loading/images.h"

namespace tamrel_app {

namespace {

// What the last call saw: while none of it changed, no element can have a new source to report.
struct Gesehen {
    uint64_t setups;  // the machine's document set-ups
    const Document* doc;
    uint64_t strukt;
    uint64_t attrs;
    uint64_t bilder;
    uint64_t wrappers;
    uint64_t offen;  // elements left unreported by the last call
};
Gesehen g_gesehen{};

struct Lauf {
    ScriptMachine& m;
    ImageStore& s;
    uint32_t id_src;
    uint32_t id_loading;
    uint32_t id_srcset;
    Buf text;
    Buf key;
    Buf body;
    uint64_t reports;
    uint64_t listed;  // sources listed as pending for the fetch
    uint64_t open;    // elements still unreported
};

// One element: 1 when it was reported (or needs no report), 0 when its source is still pending.
bool melden(Lauf& l, Elem* e, bool may_list) {
    domjs::DomHost& h = l.m.host;
    if (!domjs::ist_bild(e) || !domjs::bild_hat_quelle(h, e) || domjs::bild_berichtet(h, e)) return true;
    // Without src, the first candidate of srcset (its address up to the first blank).
    if (!images::attr_text(e, l.id_src, l.text) || l.text.len == 0) {
        if (!images::attr_text(e, l.id_srcset, l.body)) return true;
        uint64_t a = 0;
        while (a < l.body.len && (l.body.ptr[a] <= ' ' || l.body.ptr[a] == ',')) a++;
        uint64_t b = a;
        while (b < l.body.len && l.body.ptr[b] > ' ') b++;
        while (b > a && l.body.ptr[b - 1] == ',') b--;
        l.text.len = 0;
        mem::buf_append(l.text, l.body.ptr + a, b - a);
        if (l.text.len == 0) return true;
    }
    uint8_t ok = 0;
    uint64_t w = 0, hh = 0;
    if (images::img_resolve(l.s, l.text.ptr, l.text.len, l.key)) {
        int64_t i = images::img_store_find(l.s, l.key.ptr, l.key.len);
        if (i < 0) {
            l.body.len = 0;
            if (images::img_store_count(l.s) >= IMG_STORE_MAX) {
                // A full store takes no further image: the element's load fails, and is not tried
                // again at every turn.
            } else if (images::data_url_bytes(l.key.ptr, l.key.len, l.body)) {
                i = images::img_store_add(l.s, l.key.ptr, l.key.len, l.body.ptr, l.body.len);
            } else if (images::is_lazy(e, l.id_loading)) {
                // A lazy image loads when the layout brings it near the view (and lists it): until
                // then it is neither fetched here nor counted as waiting.
                return true;
            } else if (may_list) {
                images::pending_add(l.s, l.key.ptr, l.key.len);
                l.listed++;
                return false;
            } else {
                return false;
            }
        }
        if (i >= 0 && l.s.decoded[i] != IMG_NONE) {
            w = images::img_width(l.s, i);
            hh = images::img_height(l.s, i);
            ok = w > 0 && hh > 0;
        }
    }
    Result<uint8_t> r = domjs::bild_gemeldet(h, l.m.realm, e, ok, w, hh);
    if (r.ok() && r.value) l.reports++;
    return true;
}

// Every image element of the document and of the scripts' wrappers, once each pass.
void durchgang(Lauf& l, bool may_list) {
    uint64_t steps = 0;
    for (Node* n = l.m.document; n && steps < BILD_MELDEN_MAX; n = api::dom_next(n, l.m.document), steps++)
        if (domjs::ist_bild(n) && !melden(l, static_cast<Elem*>(n), may_list)) l.open++;
    uint64_t pos = 0, key = 0, value = 0;
    while (steps < BILD_MELDEN_MAX && gc::map_next(l.m.host.wrappers, &pos, &key, &value)) {
        steps++;
        Node* n = reinterpret_cast<Node*>(key);
        // Those of the document were met above.
        if (!domjs::ist_bild(n) || domjs::im_dokument(l.m.host, n)) continue;
        if (!melden(l, static_cast<Elem*>(n), may_list)) l.open++;
    }
}

}  // namespace

uint64_t bilder_melden(ScriptMachine& m, ImageStore& s, HttpClient* client, const uint8_t* page_url, uint64_t url_n) {
    if (!m.realm || !m.host_live || !m.document || !m.names) return 0;
    domjs::DomHost& h = m.host;
    const Gesehen now{m.documents,
                      m.document,
                      h.struct_count,
                      api::attr_epoch,
                      images::img_store_count(s),
                      gc::map_count(h.wrappers),
                      0};
    if (now.setups == g_gesehen.setups && now.doc == g_gesehen.doc && now.strukt == g_gesehen.strukt &&
        now.attrs == g_gesehen.attrs && now.bilder == g_gesehen.bilder && now.wrappers == g_gesehen.wrappers &&
        g_gesehen.offen == 0)
        return 0;
    Lauf l{m,  s,  names::names_find_bytes(*m.names, reinterpret_cast<const uint8_t*>("src"), 3),
           names::names_find_bytes(*m.names, reinterpret_cast<const uint8_t*>("loading"), 7),
           names::names_find_bytes(*m.names, reinterpret_cast<const uint8_t*>("srcset"), 6),
           {}, {}, {}, 0, 0, 0};
    mem::buf_init(l.text);
    mem::buf_init(l.key);
    mem::buf_init(l.body);
    durchgang(l, true);
    if (l.listed > 0) {
        (void)hole_bilder(client, page_url, url_n, s);
        l.open = 0;
        durchgang(l, false);
    }
    mem::buf_free(l.text);
    mem::buf_free(l.key);
    mem::buf_free(l.body);
    g_gesehen = now;
    g_gesehen.bilder = images::img_store_count(s);
    g_gesehen.offen = l.open;
    return l.reports;
}

}  // namespace tamrel_app
