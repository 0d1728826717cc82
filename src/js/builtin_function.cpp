// Placeholder until the family lands: every member throws.
#include "js/builtin.h"

namespace builtin {

Result<uint64_t> function_fn(Realm* realm, uint64_t, uint64_t, Args*) {
    return interp::throw_error(realm, 0, "native not implemented", 22);
}

}  // namespace builtin
