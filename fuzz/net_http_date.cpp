// Arbitrary bytes as an HTTP date and as a Strict-Transport-Security value.
#include <cstdint>
#include <cstdlib>

#include "http/hsts.h"
#include "http/httpstate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 12) return 0;
    (void)httpstate::http_date(data, size);
    StsDirectives d;
    (void)hsts::sts_parse(data, size, d);
    if (d.ok && d.max_age == 0 && size == 0) abort();
    return 0;
}
