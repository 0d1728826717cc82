// Placeholder until the family lands: every member throws.
#include "js/builtin2.h"

namespace builtin2 {

Result<uint64_t> iter_next(Realm* realm, uint64_t) {
    return interp::throw_error(realm, 0, "native not implemented", 22);
}

Result<uint64_t> iter_result(Realm* realm, uint64_t, uint8_t) {
    return interp::throw_error(realm, 0, "native not implemented", 22);
}

}  // namespace builtin2
