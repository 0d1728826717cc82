// The compile driver: decides on a body's first run whether and how it becomes bytecode.
#include "js/bc.h"

namespace bc {

Result<uint32_t> bc_compile_body(val::Realm* realm, BcState& st, AstStore& ast, uint32_t body, uint32_t start,
                                 uint32_t count, uint8_t strict, uint8_t program, uint32_t fn_node) {
    (void)realm; (void)st; (void)ast; (void)body; (void)start; (void)count; (void)strict; (void)program;
    (void)fn_node;
    return {STATUS_OK, ENTRY_REFUSED};
}

}  // namespace bc
