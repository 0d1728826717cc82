// Placeholder until the family lands: every member throws.
#include "js/builtin2.h"

namespace builtin2 {

Result<uint64_t> reflect_fn(Realm* realm, uint64_t, Args*) {
    return interp::throw_error(realm, 0, "native not implemented", 22);
}

}  // namespace builtin2
