// The Unicode character table as the script engine uses it: the lookups are foundation's ucd
// module (class bytes, identifier bits, case mappings); this adds the one read-only copy that
// every lexer and realm of the process shares.
#pragma once
#include <cstdint>

#include "foundation/ucd.h"

namespace ucd {

// The process's table: mapped and filled on first use, then made read-only; never released.
// Null when the mapping failed (lookups then answer class 0 and the code point unchanged); a
// later call tries again.
const uint8_t* shared_table();

}  // namespace ucd
