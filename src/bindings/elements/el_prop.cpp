#include "bindings/elements/elements.h"

#include "bindings/dom/dom_kanal.h"
#include "bindings/elements/el_medien.h"

namespace domjs {

namespace {

bool in(uint64_t id, uint64_t lo, uint64_t hi) { return id >= lo && id <= hi; }

bool geo_id(uint64_t id) { return in(id, 40181, 40195) || id == 40197 || id == 40152; }
bool doc_id(uint64_t id) {
    return id == 40121 || id == 40122 || in(id, 40125, 40128) || id == 40132 || id == 40151 || id == 40153;
}
bool tree_id(uint64_t id) {
    return in(id, 40103, 40115) || id == 40120 || id == 40123 || id == 40137 || id == 40157 || id == 40158 ||
           id == 40259 || id == 40260;
}

Result<uint64_t> media_family(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    return med_fn(h, realm, id, this_v, args, nt);
}

}  // namespace

Result<uint64_t> el_prop_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    (void)nt;
    Node* n = node_of(this_v);
    if (geo_id(id)) return geo_fn(h, realm, id, n, this_v, args);
    if (doc_id(id)) return doc_prop_fn(h, realm, id, n, this_v, args);
    if (!n) return el_undef(realm);
    if (tree_id(id)) return tree_prop_fn(h, realm, id, n, this_v, args);
    if (in(id, 40252, 40258)) return dialog_fn(h, realm, id, n, this_v, args);
    if (in(id, 40235, 40251)) return valid_fn(h, realm, id, n, this_v, args);
    if (in(id, 40215, 40234)) return form_fn(h, realm, id, n, this_v, args);
    if (in(id, 40207, 40214) || in(id, 40280, 40289)) return img_script_fn(h, realm, id, n, this_v, args);
    return content_set_fn(h, realm, id, n, this_v, args);
}

void elements_bind() {
    family_set(FAM_PROP, &el_prop_fn);
    family_set(FAM_MEDIA, &media_family);
    kind_schritt_setzen(&med_source_after_insert);
}

}  // namespace domjs
