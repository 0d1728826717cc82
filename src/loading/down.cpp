/*
 * Saves downloads as new files without overwriting existing ones. dl_save runs the whole path:
 * dl_open creates the folders and claims a free name, dl_write stores the bytes, and dl_close
 * keeps the file or removes it after a failure. Names and paths travel as pointer and length;
 * copy_in cuts them at the buffer's limit, and pfad makes the terminated copy the system calls
 * need. dl_report words the message about a saved file.
 */
#include "loading/down.h"

#include "foundation/args.h"
#include "platform/sys.h"

namespace down {

namespace {

// A path for the system: copied into a zeroed buffer, cut at 4,095 bytes.
void pfad(char (&buf)[PATH_CAP], const char* p, uint64_t n) {
    // Zeroing the whole buffer supplies the terminator, since the copy leaves at least the last
    // byte untouched.
    for (uint64_t i = 0; i < PATH_CAP; i++) buf[i] = 0;
    for (uint64_t i = 0; i < n && i < PATH_CAP - 1; i++) buf[i] = p[i];
}

// The name must be a single path component: a slash, "." or ".." would lead out of the folder, and
// a zero byte would end the path early. Names such as "a..b" pass.
bool name_safe(const char* name, uint64_t n) {
    if (n == 0 || (n == 1 && name[0] == '.') || (n == 2 && name[0] == '.' && name[1] == '.')) return false;
    for (uint64_t i = 0; i < n; i++)
        if (name[i] == '/' || name[i] == 0) return false;
    return true;
}

}  // namespace

// Answers the new write position, so calls can be chained, and writes no terminator. From position
// 3 with limit 8, ten bytes are cut to five and the answer is 8.
uint64_t copy_in(char* out, uint64_t pos, const char* bytes, uint64_t count, uint64_t limit) {
    for (uint64_t i = 0; i < count && pos < limit; i++) out[pos++] = bytes[i];
    return pos;
}

// Tests by opening for reading, so a path that exists but cannot be read counts as absent.
// O_NONBLOCK keeps the open from hanging on a pipe without a writer.
uint8_t dl_exists(const char* path, uint64_t n) {
    char p[PATH_CAP];
    pfad(p, path, n);
    const int64_t fd = sys::open(p, sys::O_RDONLY | sys::O_CLOEXEC | sys::O_NONBLOCK, 0);
    if (sys::failed(fd)) return 0;
    (void)sys::close(int32_t(fd));
    return 1;
}

// Only the shared folder is tested for existence. The other two choices may not exist yet; dl_open
// creates them when a file is saved.
uint64_t dl_default_dir(const char* const* env, char* out, uint64_t cap) {
    if (cap == 0) return 0;
    static const char sdcard[] = "/sdcard/Download";
    static const char rel[] = "./downloads";
    uint64_t w = 0;
    const char* home = tamrel_app::umgebung(env, "HOME", 4);
    uint64_t hl = 0;
    while (home && home[hl]) hl++;
    if (dl_exists(sdcard, 16)) {
        w = copy_in(out, 0, sdcard, 16, cap - 1);
    } else if (hl > 0 && hl + 11 < cap) {
        // The condition leaves room for the ten bytes of "/Downloads" and the terminator, so this
        // path is never cut.
        w = copy_in(out, 0, home, hl, cap - 1);
        w = copy_in(out, w, "/Downloads", 10, cap - 1);
    } else {
        w = copy_in(out, 0, rel, 11, cap - 1);
    }
    out[w] = 0;
    return w;
}

uint8_t dl_mkdirs(const char* path, uint64_t n) {
    char p[PATH_CAP];
    pfad(p, path, n);
    if (n > PATH_CAP - 1) n = PATH_CAP - 1;
    // Cuts the path at each slash and at its end: "/a/b" makes "/a", then "/a/b". Starting at 1
    // skips a leading slash, which would otherwise give an empty path.
    for (uint64_t i = 1; i <= n; i++) {
        if (i != n && p[i] != '/') continue;
        const char keep = p[i];
        p[i] = 0;
        const int64_t r = sys::mkdir(p, DIR_MODE);
        // mkdir may fail with another error on a folder that is already there, for instance under
        // a read-only parent, so an existing path is accepted too.
        if (sys::failed(r) && r != -sys::EEXIST_ && !dl_exists(p, i)) return 0;
        p[i] = keep;
    }
    return 1;
}

// Adds a slash only where the folder lacks one; an empty folder leaves the bare name. A result too
// long for cap is cut but still terminated.
uint64_t dl_join(const char* folder, uint64_t folder_n, const char* name, uint64_t name_n, char* out, uint64_t cap) {
    if (cap == 0) return 0;
    uint64_t w = copy_in(out, 0, folder, folder_n, cap - 1);
    if (folder_n && folder[folder_n - 1] != '/') w = copy_in(out, w, "/", 1, cap - 1);
    w = copy_in(out, w, name, name_n, cap - 1);
    out[w] = 0;
    return w;
}

// Takes what follows the last dot, in lower case: "Bild.JPG" gives "jpg", "a.tar.gz" gives "gz".
// Answers 0 without a dot, with nothing after it, or beyond EXT_MAX. out gets no terminator.
uint64_t ext_of(const char* name, uint64_t n, char* out) {
    uint64_t dot = n;
    for (uint64_t i = n; i > 0; i--)
        if (name[i - 1] == '.') {
            dot = i - 1;
            break;
        }
    if (dot == n) return 0;
    uint64_t len = n - dot - 1;
    if (len == 0 || len > EXT_MAX) return 0;
    for (uint64_t i = 0; i < len; i++) {
        char c = name[dot + 1 + i];
        out[i] = c >= 'A' && c <= 'Z' ? char(c + 0x20) : c;
    }
    return len;
}

// Puts the number before the extension: "Bild.JPG" with k = 2 becomes "Bild (2).jpg". The result
// is not terminated, and 0 means it did not fit.
uint64_t numbered(const char* name, uint64_t name_n, uint32_t k, char* out, uint64_t cap) {
    char ext[EXT_CAP];
    const uint64_t el = ext_of(name, name_n, ext);
    const uint64_t stem = el ? name_n - el - 1 : name_n;
    if (stem + 4 >= cap) return 0;
    uint64_t w = copy_in(out, 0, name, stem, cap);
    w = copy_in(out, w, " (", 2, cap);
    char digits[8];
    uint64_t nd = 0;
    // Digits come out last first, 12 as '2' then '1', so the next loop writes them backwards. The
    // nd test lets 0 still yield one digit.
    for (uint32_t v = k; nd < 8 && (v || nd == 0); v /= 10) digits[nd++] = char('0' + v % 10);
    for (uint64_t i = nd; i > 0 && w < cap; i--) out[w++] = digits[i - 1];
    if (w >= cap) return 0;
    out[w++] = ')';
    if (el && w + 1 + el < cap) {
        out[w++] = '.';
        w = copy_in(out, w, ext, el, cap);
    }
    return w;
}

int64_t dl_open(const char* folder, uint64_t folder_n, const char* name, uint64_t name_n, char* out, uint64_t cap,
                uint64_t* out_n) {
    *out_n = 0;
    // Checked before dl_mkdirs, so a refused name leaves no new folders behind.
    if (cap == 0 || !name_safe(name, name_n)) return -1;
    if (!dl_mkdirs(folder, folder_n)) return -1;
    if (name_n > NAME_CAP) name_n = NAME_CAP;
    char cand[NAME_CAP];
    uint64_t cn = copy_in(cand, 0, name, name_n, NAME_CAP);
    for (uint32_t attempt = 1; attempt <= NUMMER_MAX; attempt++) {
        if (attempt > 1) {
            cn = numbered(name, name_n, attempt, cand, NAME_CAP);
            if (cn == 0) return -1;
        }
        const uint64_t len = dl_join(folder, folder_n, cand, cn, out, cap);
        char p[PATH_CAP];
        pfad(p, out, len);
        // O_EXCL tests and creates in one step, so a file that appears in the meantime is not
        // overwritten. Any failure, not just a taken name, moves on to the next number.
        const int64_t fd = sys::open(p, sys::O_WRONLY | sys::O_CREAT | sys::O_EXCL | sys::O_CLOEXEC, FILE_MODE);
        if (!sys::failed(fd)) {
            *out_n = len;
            return fd;
        }
    }
    return -1;
}

// A write may take only part: if 6 of 10 bytes go out, the next call starts at offset 6 with 4.
// Interruptions are counted over the whole call, and a result of 0 counts as failure, since
// repeating it might never end.
uint8_t dl_write(int64_t fd, const uint8_t* data, uint64_t data_n) {
    uint64_t done = 0;
    uint32_t interrupted = 0;
    while (done < data_n) {
        const int64_t r = sys::write(int32_t(fd), data + done, data_n - done);
        if (r == -sys::EINTR_ && ++interrupted < WRITE_RETRIES) continue;
        if (r <= 0) return 0;
        done += uint64_t(r);
    }
    return 1;
}

uint8_t dl_close(int64_t fd, const char* path, uint64_t path_n, uint8_t keep) {
    // A write error may show up only at close, so a failed close also discards the file.
    bool ok = keep && !sys::failed(sys::close(int32_t(fd)));
    if (!keep) (void)sys::close(int32_t(fd));
    if (!ok) {
        // A partial file would look like a finished download.
        char p[PATH_CAP];
        pfad(p, path, path_n);
        (void)sys::unlink(p);
    }
    return ok ? 1 : 0;
}

uint8_t dl_save(const char* folder, uint64_t folder_n, const char* name, uint64_t name_n, const uint8_t* data,
                uint64_t data_n, char* out, uint64_t cap, uint64_t* out_n) {
    uint64_t len = 0;
    const int64_t fd = dl_open(folder, folder_n, name, name_n, out, cap, &len);
    *out_n = 0;
    if (fd < 0) return 0;
    const uint8_t ok = dl_write(fd, data, data_n);
    if (!dl_close(fd, out, len, ok)) {
        // The path is emptied because its file has just been removed.
        out[0] = 0;
        return 0;
    }
    *out_n = len;
    return 1;
}

// risky only adds the closing hint; the name is written exactly as passed in.
void dl_report(Buf& out, const char* name, uint64_t name_n, const char* path, uint64_t path_n, uint64_t size,
               uint32_t risky) {
    mem::buf_append(out, "Datei ", 6);
    mem::buf_append(out, name, name_n);
    mem::buf_append(out, " gespeichert unter ", 19);
    mem::buf_append(out, path, path_n);
    mem::buf_append(out, ", ", 2);
    mem::buf_push_dec(out, size);
    mem::buf_append(out, " Oktett\n", 8);
    if (risky) {
        static const char hint[] = "Hinweis: die Endung war ausfuehrbar und wurde entschaerft (.download)\n";
        mem::buf_append(out, hint, sizeof hint - 1);
    }
}

}  // namespace down
