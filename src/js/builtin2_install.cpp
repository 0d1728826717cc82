// Placeholder until the installers land.
#include "js/builtin2.h"

namespace builtin2 {

uint32_t install2(Realm*) { return STATUS_OK; }

}  // namespace builtin2
