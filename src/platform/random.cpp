#include "platform/random.h"

#include "platform/sys.h"

namespace rng {

uint64_t random_source(uint8_t* buf, uint64_t len) {
    uint64_t got = 0;
    for (int call = 0; call < 64 && got < len; call++) {
        int64_t r = sys::getrandom(buf + got, len - got);
        if (sys::failed(r)) {
            if (r == -4) continue;  // interrupted
            break;
        }
        got += uint64_t(r);
    }
    if (got >= len) return SOURCE_GETRANDOM;
    int64_t fd = sys::open("/dev/urandom", sys::O_RDONLY | sys::O_CLOEXEC, 0);
    if (sys::failed(fd)) return SOURCE_NONE;
    got = 0;
    for (int call = 0; call < 1024 && got < len; call++) {
        int64_t r = sys::read(int32_t(fd), buf + got, len - got);
        if (sys::failed(r) || r == 0) {
            if (r == -4) continue;
            break;
        }
        got += uint64_t(r);
    }
    (void)sys::close(int32_t(fd));
    return got >= len ? SOURCE_URANDOM : SOURCE_NONE;
}

}  // namespace rng
