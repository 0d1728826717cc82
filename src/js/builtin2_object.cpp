// Placeholder until the family lands: every member throws.
#include "js/builtin2.h"

namespace builtin2 {

Result<uint64_t> object2_fn(Realm* realm, uint64_t, uint64_t, Args*, uint64_t) {
    return interp::throw_error(realm, 0, "native not implemented", 22);
}

}  // namespace builtin2
