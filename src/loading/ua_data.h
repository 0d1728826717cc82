// The user-agent style sheet every page is styled on top of.
#pragma once
#include "foundation/mem.h"

namespace ua_data {

constexpr uint64_t UA_BYTES = 3704;  // the built-in sheet
// Appends the built-in sheet.
void ua_bytes(Buf& out);

}  // namespace ua_data

namespace tamrel_app {

constexpr uint64_t UA_SHEET_BYTES = 3929;  // built-in sheet and the extra block
// Appends the built-in sheet and then the block of further rules.
void ua_sheet(Buf& out);

}  // namespace tamrel_app
