/*
 * Fills a buffer with random bytes from the system call or, failing that, the device file, and
 * reports which source delivered.
 */
#include "shell/zufall.h"

#include "platform/sys.h"

namespace zufall {

namespace {
uint32_t g_versagen = 0;
constexpr uint32_t SYSTEM_READS = 4;
}  // namespace

uint32_t random_source(void* p, uint64_t n) {
    if (n == 0) return 1;
    if (g_versagen) return 0;
    // A short draw is not continued: each try fills the whole area again from its start, and only
    // a full count succeeds.
    for (uint32_t i = 0; i < SYSTEM_READS; i++)
        if (sys::getrandom(p, n) == int64_t(n)) return 1;
    int64_t fd = sys::open("/dev/urandom", sys::O_RDONLY | sys::O_CLOEXEC, 0);
    if (sys::failed(fd)) return 0;
    uint64_t got = 0;
    while (got < n) {
        int64_t r = sys::read(int32_t(fd), static_cast<uint8_t*>(p) + got, n - got);
        if (r == -sys::EINTR_) continue;
        if (r <= 0) break;
        got += uint64_t(r);
    }
    (void)sys::close(int32_t(fd));
    return got == n ? 2 : 0;
}

void zufall_versagen(uint32_t on) { g_versagen = on; }

}  // namespace zufall
