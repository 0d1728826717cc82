#include "platform/sys.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sys {

namespace {
// Folds the libc convention (-1 and errno) into the negated error number.
inline int64_t res(int64_t r) { return r < 0 ? -int64_t(errno) : r; }
}  // namespace

int64_t open(const char* path, int32_t flags, uint32_t mode) { return res(::open(path, flags, mode)); }
int64_t read(int32_t fd, void* buf, uint64_t n) { return res(::read(fd, buf, n)); }
int64_t write(int32_t fd, const void* buf, uint64_t n) { return res(::write(fd, buf, n)); }
int64_t close(int32_t fd) { return res(::close(fd)); }
int64_t lseek(int32_t fd, int64_t off, int32_t whence) { return res(::lseek(fd, off, whence)); }
int64_t mkdir(const char* path, uint32_t mode) { return res(::mkdir(path, mode)); }
int64_t rename(const char* from, const char* to) { return res(::rename(from, to)); }
int64_t unlink(const char* path) { return res(::unlink(path)); }
int64_t fsync(int32_t fd) { return res(::fsync(fd)); }
int64_t fchmod(int32_t fd, uint32_t mode) { return res(::fchmod(fd, mode)); }

int64_t fstat(int32_t fd, FileInfo& out) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return -int64_t(errno);
    out.size = st.st_size > 0 ? uint64_t(st.st_size) : 0;
    out.is_dir = S_ISDIR(st.st_mode) ? 1 : 0;
    out.is_regular = S_ISREG(st.st_mode) ? 1 : 0;
    out.is_link = S_ISLNK(st.st_mode) ? 1 : 0;
    return 0;
}

uint64_t user_home(char* out, uint64_t cap) {
    char buf[4096];
    struct passwd pw;
    struct passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) != 0 || !found || !pw.pw_dir) return 0;
    uint64_t n = 0;
    while (pw.pw_dir[n]) n++;
    if (n == 0 || n + 1 > cap) return 0;
    for (uint64_t i = 0; i <= n; i++) out[i] = pw.pw_dir[i];
    return n;
}

int64_t flock(int32_t fd, int32_t op) { return res(::flock(fd, op)); }

int64_t mmap(void* addr, uint64_t len, int32_t prot, int32_t flags, int32_t fd, int64_t off) {
    void* p = ::mmap(addr, len, prot, flags, fd, off);
    if (p == MAP_FAILED) return -int64_t(errno);
    return int64_t(reinterpret_cast<uintptr_t>(p));
}
int64_t munmap(void* addr, uint64_t len) { return res(::munmap(addr, len)); }
int64_t mremap(void* addr, uint64_t old_len, uint64_t new_len) {
    void* p = ::mremap(addr, old_len, new_len, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) return -int64_t(errno);
    return int64_t(reinterpret_cast<uintptr_t>(p));
}
int64_t mremap_to(void* addr, uint64_t old_len, uint64_t new_len, void* to) {
    void* p = ::mremap(addr, old_len, new_len, MREMAP_MAYMOVE | MREMAP_FIXED, to);
    if (p == MAP_FAILED) return -int64_t(errno);
    return int64_t(reinterpret_cast<uintptr_t>(p));
}
int64_t mprotect(void* addr, uint64_t len, int32_t prot) { return res(::mprotect(addr, len, prot)); }
int64_t madvise(void* addr, uint64_t len, int32_t advice) { return res(::madvise(addr, len, advice)); }

uint64_t now_us() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
}

uint64_t cpu_us() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
}

uint64_t now_real_s() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec < 0 ? 0 : uint64_t(ts.tv_sec);
}

int64_t clock_time(int32_t clock_id, TimeSpec& out) {
    timespec ts;
    int64_t r = res(::clock_gettime(clockid_t(clock_id), &ts));
    if (failed(r)) return r;
    out.sec = int64_t(ts.tv_sec);
    out.nsec = int64_t(ts.tv_nsec);
    return 0;
}

int64_t nanosleep_us(uint64_t us) {
    timespec ts{time_t(us / 1000000u), long(us % 1000000u) * 1000};
    return res(::nanosleep(&ts, nullptr));
}

int64_t poll(PollFd* fds, uint64_t n, int32_t timeout_ms) {
    static_assert(sizeof(PollFd) == sizeof(pollfd));
    return res(::poll(reinterpret_cast<pollfd*>(fds), nfds_t(n), timeout_ms));
}

int64_t getrandom(void* buf, uint64_t n) {
    uint64_t got = 0;
    while (got < n) {
        ssize_t r = ::getrandom(static_cast<uint8_t*>(buf) + got, n - got, 0);
        if (r < 0) {
            if (errno == EINTR) continue;
            return -int64_t(errno);
        }
        got += uint64_t(r);
    }
    return int64_t(n);
}

void exit(int32_t code) { ::_exit(code); }

int64_t socket(int32_t domain, int32_t type, int32_t protocol) { return res(::socket(domain, type, protocol)); }
int64_t connect(int32_t fd, const void* addr, uint32_t addrlen) {
    return res(::connect(fd, static_cast<const sockaddr*>(addr), addrlen));
}
int64_t bind(int32_t fd, const void* addr, uint32_t addrlen) {
    return res(::bind(fd, static_cast<const sockaddr*>(addr), addrlen));
}
int64_t listen(int32_t fd, int32_t backlog) { return res(::listen(fd, backlog)); }
int64_t accept(int32_t fd, void* addr, uint32_t* addrlen) {
    return res(::accept(fd, static_cast<sockaddr*>(addr), addrlen));
}
int64_t sendto(int32_t fd, const void* buf, uint64_t n, int32_t flags, const void* addr, uint32_t addrlen) {
    return res(::sendto(fd, buf, n, flags | MSG_NOSIGNAL, static_cast<const sockaddr*>(addr), addrlen));
}
int64_t recvfrom(int32_t fd, void* buf, uint64_t n, int32_t flags, void* addr, uint32_t* addrlen) {
    return res(::recvfrom(fd, buf, n, flags, static_cast<sockaddr*>(addr), addrlen));
}
int64_t setsockopt(int32_t fd, int32_t level, int32_t name, const void* val, uint32_t len) {
    return res(::setsockopt(fd, level, name, val, len));
}
int64_t shutdown(int32_t fd, int32_t how) { return res(::shutdown(fd, how)); }
int64_t getsockname(int32_t fd, void* addr, uint32_t* addrlen) {
    return res(::getsockname(fd, static_cast<sockaddr*>(addr), addrlen));
}

int64_t fcntl(int32_t fd, int32_t cmd, int64_t arg) { return res(::fcntl(fd, cmd, arg)); }

}  // namespace sys
