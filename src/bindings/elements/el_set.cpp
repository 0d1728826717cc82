#include "bindings/elements/elements.h"

namespace domjs {

Result<uint64_t> content_set_fn(DomHost& h, Realm* realm, uint64_t id, Node* n, uint64_t this_v, Args* args) {
    (void)h;
    (void)id;
    (void)n;
    (void)this_v;
    (void)args;
    return el_undef(realm);
}

}  // namespace domjs
