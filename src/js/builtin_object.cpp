// Placeholder until the family lands: every member throws.
#include "js/builtin.h"

namespace builtin {

Result<uint64_t> object_fn(Realm* realm, uint64_t, uint64_t, Args*, uint64_t) {
    return interp::throw_error(realm, 0, "native not implemented", 22);
}

}  // namespace builtin
