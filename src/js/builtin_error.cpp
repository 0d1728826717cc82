// Placeholder until the family lands: every member throws.
#include "js/builtin.h"

namespace builtin {

Result<uint64_t> error_ctor(Realm* realm, uint64_t, uint64_t, Args*, uint64_t) {
    // 22 counts the message's characters without the terminating null, so it has to change
    // together with the text.
    return interp::throw_error(realm, 0, "native not implemented", 22);
}

Result<uint64_t> error_to_string(Realm* realm, uint64_t) {
    // Returned as is, so a nonzero status from the throw itself still reaches the caller.
    return interp::throw_error(realm, 0, "native not implemented", 22);
}

Result<uint64_t> symbol_fn(Realm* realm, uint64_t, uint64_t, Args*, uint64_t) {
    return interp::throw_error(realm, 0, "native not implemented", 22);
}

}  // namespace builtin
