// The system interface: the POSIX-style calls every subsystem is written against.
// Each answers the call's result, or the negated error number (-4095 to -1) on failure.
#pragma once
#include <cstdint>

namespace sys {

// A result from -4095 to -1 is a failure.
inline bool failed(int64_t r) { return r < 0 && r >= -4095; }

// Files. Paths are NUL-terminated.
int64_t open(const char* path, int32_t flags, uint32_t mode);
int64_t read(int32_t fd, void* buf, uint64_t n);
int64_t write(int32_t fd, const void* buf, uint64_t n);
int64_t close(int32_t fd);
int64_t lseek(int32_t fd, int64_t off, int32_t whence);
int64_t mkdir(const char* path, uint32_t mode);
int64_t rename(const char* from, const char* to);
int64_t unlink(const char* path);
// Flushes a file's (or a directory's) data to the device.
int64_t fsync(int32_t fd);
int64_t fchmod(int32_t fd, uint32_t mode);
// What fstat says of an open file: its size and whether it is a directory or a regular file.
struct FileInfo {
    uint64_t size;
    uint32_t is_dir;
    uint32_t is_regular;
    uint32_t is_link;  // only from a descriptor opened with O_PATH | O_NOFOLLOW
};
int64_t fstat(int32_t fd, FileInfo& out);
// An advisory lock on the whole file (LOCK_EX, LOCK_NB, LOCK_UN), held by the open file description.
int64_t flock(int32_t fd, int32_t op);

// The home folder the password database gives the user running the process, copied with its NUL
// into out; its length, 0 when there is none or it does not fit.
uint64_t user_home(char* out, uint64_t cap);

// Memory. mmap answers the address as an integer, or a failure code.
int64_t mmap(void* addr, uint64_t len, int32_t prot, int32_t flags, int32_t fd, int64_t off);
int64_t munmap(void* addr, uint64_t len);
// Grows or shrinks a mapping, moving it when it cannot stay (the old range is gone either way);
// answers the new address as an integer, or a failure code (the old mapping then stays).
int64_t mremap(void* addr, uint64_t old_len, uint64_t new_len);
// Moves a mapping onto [to, to + new_len), replacing whatever is mapped there; answers `to` as an
// integer, or a failure code (then the old mapping stays and the target range is untouched).
int64_t mremap_to(void* addr, uint64_t old_len, uint64_t new_len, void* to);
int64_t mprotect(void* addr, uint64_t len, int32_t prot);
// Advice on a range of pages (MADV_*); callers treat a refused advice as no advice, except
// MADV_DONTNEED, whose success means the pages are given back and read as zero.
int64_t madvise(void* addr, uint64_t len, int32_t advice);

// Time: the monotonic clock in microseconds.
uint64_t now_us();
// The calling thread's processor time (user and system) in microseconds: what a piece of work
// cost, without the time the thread waited for a processor on a loaded machine.
uint64_t cpu_us();
// The real-time clock in whole seconds since 1970 (for records that outlive the process's clock).
uint64_t now_real_s();
// clock_gettime on a clock by its id: CLOCK_REAL (0) is the wall clock that dates are read from.
struct TimeSpec {
    int64_t sec;
    int64_t nsec;
};
constexpr int32_t CLOCK_REAL = 0;
int64_t clock_time(int32_t clock_id, TimeSpec& out);
int64_t nanosleep_us(uint64_t us);

struct PollFd {
    int32_t fd;
    int16_t events;
    int16_t revents;
};
int64_t poll(PollFd* fds, uint64_t n, int32_t timeout_ms);

// Fills buf with n random bytes from the operating system; answers n or a failure.
int64_t getrandom(void* buf, uint64_t n);

[[noreturn]] void exit(int32_t code);

// Sockets.
int64_t socket(int32_t domain, int32_t type, int32_t protocol);
int64_t connect(int32_t fd, const void* addr, uint32_t addrlen);
int64_t bind(int32_t fd, const void* addr, uint32_t addrlen);
int64_t listen(int32_t fd, int32_t backlog);
int64_t accept(int32_t fd, void* addr, uint32_t* addrlen);
int64_t sendto(int32_t fd, const void* buf, uint64_t n, int32_t flags, const void* addr, uint32_t addrlen);
int64_t recvfrom(int32_t fd, void* buf, uint64_t n, int32_t flags, void* addr, uint32_t* addrlen);
int64_t setsockopt(int32_t fd, int32_t level, int32_t name, const void* val, uint32_t len);
int64_t shutdown(int32_t fd, int32_t how);
int64_t getsockname(int32_t fd, void* addr, uint32_t* addrlen);
// File status flags (F_GETFL, F_SETFL with O_NONBLOCK) of a descriptor.
int64_t fcntl(int32_t fd, int32_t cmd, int64_t arg);

// The constants the callers pass, fixed here so no other module needs the C headers.
constexpr int32_t O_RDONLY = 0;
constexpr int32_t O_WRONLY = 1;
constexpr int32_t O_RDWR = 2;
constexpr int32_t O_CREAT = 0100;
constexpr int32_t O_EXCL = 0200;
constexpr int32_t O_TRUNC = 01000;
constexpr int32_t O_APPEND = 02000;
constexpr int32_t O_NONBLOCK = 04000;
constexpr int32_t O_CLOEXEC = 02000000;
constexpr int32_t O_DIRECTORY = 0200000;
constexpr int32_t O_NOFOLLOW = 0400000;
constexpr int32_t O_PATH = 010000000;
constexpr int64_t ERR_INTR = -4;  // a call cut short by a signal
constexpr int32_t LOCK_EX = 2;
constexpr int32_t LOCK_NB = 4;
constexpr int32_t LOCK_UN = 8;
constexpr int32_t SEEK_SET_ = 0;
constexpr int32_t SEEK_CUR_ = 1;
constexpr int32_t SEEK_END_ = 2;
constexpr int32_t PROT_NONE = 0;
constexpr int32_t PROT_READ = 1;
constexpr int32_t PROT_WRITE = 2;
constexpr int32_t PROT_EXEC = 4;
constexpr int32_t MAP_PRIVATE = 0x02;
constexpr int32_t MAP_ANONYMOUS = 0x20;
constexpr int32_t MADV_DONTNEED = 4;
constexpr int32_t MADV_HUGEPAGE = 14;
constexpr int32_t MADV_POPULATE_WRITE = 23;
constexpr int16_t POLLIN = 0x001;
constexpr int16_t POLLOUT = 0x004;
constexpr int16_t POLLERR = 0x008;
constexpr int16_t POLLHUP = 0x010;
constexpr int32_t AF_INET = 2;
constexpr int32_t AF_INET6 = 10;
constexpr int32_t SOCK_STREAM = 1;
constexpr int32_t SOCK_DGRAM = 2;
constexpr int32_t EAGAIN_ = 11;
constexpr int32_t EINTR_ = 4;
constexpr int32_t EINPROGRESS_ = 115;
constexpr int32_t ECONNREFUSED_ = 111;
constexpr int32_t ETIMEDOUT_ = 110;
constexpr int32_t EHOSTUNREACH_ = 113;
constexpr int32_t ENETUNREACH_ = 101;
constexpr int32_t EISCONN_ = 106;
constexpr int32_t EALREADY_ = 114;
constexpr int32_t AF_UNIX_ = 1;
constexpr int32_t SOCK_NONBLOCK_ = 04000;
constexpr int32_t SOL_SOCKET_ = 1;
constexpr int32_t SO_REUSEADDR_ = 2;
constexpr int32_t SO_RCVTIMEO_ = 20;
constexpr int32_t SO_SNDTIMEO_ = 21;
constexpr int32_t IPPROTO_TCP_ = 6;
constexpr int32_t TCP_NODELAY_ = 1;
constexpr int32_t MSG_DONTWAIT_ = 0x40;
constexpr int32_t MSG_NOSIGNAL_ = 0x4000;
constexpr int32_t SHUT_WR_ = 1;
constexpr int32_t F_GETFL_ = 3;
constexpr int32_t F_SETFL_ = 4;
constexpr int32_t ENOENT_ = 2;
constexpr int32_t EEXIST_ = 17;
constexpr int32_t EACCES_ = 13;
constexpr int32_t ENOTDIR_ = 20;
constexpr int32_t EISDIR_ = 21;
constexpr int32_t ENODEV_ = 19;
constexpr int32_t ELOOP_ = 40;

}  // namespace sys
