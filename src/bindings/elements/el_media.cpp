#include "bindings/elements/elements.h"

namespace domjs {

Result<uint64_t> med_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    (void)h;
    (void)id;
    (void)this_v;
    (void)args;
    (void)nt;
    return el_undef(realm);
}

}  // namespace domjs
