#include "profile/storage.h"

#include "platform/sys.h"
#include "profile/sync.h"

namespace storage {
namespace {

constexpr char MAGIC[] = "TAMREL-ABLAGE 1 ";  // the check looks at the first 15 bytes
constexpr uint64_t MAGIC_CHECK = 15;
constexpr char TRAILER[] = "\nENDE ";
constexpr uint64_t TRAILER_LEN = 6;
constexpr char TMP_SUFFIX[] = ".neu";
constexpr char ASIDE_SUFFIX[] = ".defekt";
constexpr uint64_t SUFFIX_ROOM = 8;  // the longer of the two suffixes with its zero byte

uint64_t store_generation = 0;
bool generation_seen = false;  // no copy seen yet: the first one sets the counter whatever it says

uint64_t c_len(const char* s) {
    uint64_t n = 0;
    while (s[n] != 0) n++;
    return n;
}

// path + suffix into out (room for PATH_CAP + SUFFIX_ROOM bytes).
void with_suffix(const char* path, const char* suffix, char* out) {
    uint64_t n = c_len(path), k = c_len(suffix);
    mem::mem_copy(out, path, n);
    mem::mem_copy(out + n, suffix, k + 1);
}

// Generations compare as serial numbers (RFC 1982): the counter may wrap, and the save after a
// copy claiming 2^64 - 1 (generation 0) is still the newer one.
bool newer(uint64_t a, uint64_t b) { return int64_t(a - b) > 0; }

void raise_gen(uint64_t g) {
    if (!generation_seen || newer(g, store_generation)) store_generation = g;
    generation_seen = true;
}

// Moves a file that is not a usable copy out of the way, so that it neither shadows the good copy
// nor gets lost before someone could look at it.
void set_aside(const char* path) {
    char aside[PATH_CAP + SUFFIX_ROOM];
    with_suffix(path, ASIDE_SUFFIX, aside);
    (void)sys::rename(path, aside);  // a file that cannot be moved is overwritten by a later save
}

// The folder a path lies in, for flushing the folder after a rename.
int32_t open_folder_of(const char* path) {
    char dir[PATH_CAP + SUFFIX_ROOM];
    uint64_t n = c_len(path), cut = n;
    while (cut > 0 && path[cut - 1] != '/') cut--;
    if (cut == 0) {
        dir[0] = '.';
        dir[1] = 0;
    } else {
        if (cut > 1) cut--;  // keep "/" for the root folder
        mem::mem_copy(dir, path, cut);
        dir[cut] = 0;
    }
    int64_t fd = sys::open(dir, sys::O_RDONLY | sys::O_DIRECTORY | sys::O_CLOEXEC, 0);
    return sys::failed(fd) ? -1 : int32_t(fd);
}

// Faults a large buffer's pages in with one call: one fault at a time costs more than reading
// the file itself.
void prefault(Buf& b) {
    constexpr uint64_t FROM = 64 * 1024;
    if (b.cap >= FROM && (reinterpret_cast<uintptr_t>(b.ptr) & (mem::PAGE - 1)) == 0)
        (void)sys::madvise(b.ptr, b.cap & ~(mem::PAGE - 1), sys::MADV_POPULATE_WRITE);  // only a speed-up
}

// 0 missing, unreadable or not a regular file, 1 read, 2 present but larger than any store file
// can be. Only a regular file is read: the open neither waits on a FIFO nor follows a link.
uint8_t read_file_state(const char* path, Buf& out) {
    out.len = 0;
    int64_t fd = sys::open(path, sys::O_RDONLY | sys::O_CLOEXEC | sys::O_NONBLOCK | sys::O_NOFOLLOW, 0);
    if (sys::failed(fd)) return 0;
    sys::FileInfo info{};
    uint8_t state = 0;
    if (!sys::failed(sys::fstat(int32_t(fd), info)) && info.is_regular) {
        if (info.size > FILE_MAX) {
            state = 2;
        } else {
            state = 1;
            mem::buf_reserve(out, info.size + 1);
            prefault(out);
            for (;;) {
                if (out.len == out.cap) mem::buf_grow(out, out.len + 1);
                if (out.len == out.cap || out.len > FILE_MAX) {
                    state = out.len > FILE_MAX ? 2 : 0;
                    break;
                }
                int64_t r = sys::read(int32_t(fd), out.ptr + out.len, out.cap - out.len);
                if (r == sys::ERR_INTR) continue;
                if (sys::failed(r)) {
                    state = 0;
                    break;
                }
                if (r == 0) break;
                out.len += uint64_t(r);
            }
        }
    }
    (void)sys::close(int32_t(fd));
    if (state != 1) out.len = 0;
    return state;
}

}  // namespace

uint64_t storage_gen() { return store_generation; }
void storage_gen_reset(uint64_t g) {
    store_generation = g;
    generation_seen = g != 0;
}

uint64_t build_path(const uint8_t* base, uint64_t base_len, uint8_t digit, char* out, uint64_t cap) {
    if (base_len + 3 >= cap) return 0;
    mem::mem_copy(out, base, base_len);
    out[base_len] = '.';
    out[base_len + 1] = char(digit);
    out[base_len + 2] = 0;
    // A zero byte inside the base would name another file.
    for (uint64_t i = 0; i < base_len; i++)
        if (base[i] == 0) return 0;
    return base_len + 2;
}

uint8_t read_number(const Buf& img, uint64_t& pos, uint64_t& value) {
    while (pos < img.len && img.ptr[pos] == ' ') pos++;
    uint64_t v = 0, start = pos;
    bool over = false;
    while (pos < img.len && img.ptr[pos] >= '0' && img.ptr[pos] <= '9') {
        over = over || __builtin_mul_overflow(v, 10, &v) || __builtin_add_overflow(v, uint64_t(img.ptr[pos] - '0'), &v);
        pos++;
    }
    value = v;
    return pos > start && !over ? 1 : 0;  // a number past 2^64 - 1 is no number of ours
}

uint8_t read_header(const Buf& img, uint64_t& gen, uint64_t& rev, uint64_t& body_start) {
    if (img.len < MIN_FILE || !mem::mem_eq(img.ptr, MAGIC, MAGIC_CHECK)) return 0;
    uint64_t pos = MAGIC_CHECK;
    if (!read_number(img, pos, gen) || !read_number(img, pos, rev)) return 0;
    while (pos < img.len && img.ptr[pos] != '\n') pos++;
    if (pos >= img.len) return 0;
    body_start = pos + 1;
    return 1;
}

uint64_t end_of(const Buf& img) {
    if (img.len < TRAILER_LEN + 2) return 0;
    for (uint64_t p = img.len - TRAILER_LEN; p >= 1; p--)
        if (mem::mem_eq(img.ptr + p, TRAILER, TRAILER_LEN)) return p;
    return 0;
}

uint8_t check_end(const Buf& img, uint64_t body_start) {
    uint64_t e = end_of(img);
    if (e <= body_start) return 0;
    uint64_t pos = e + TRAILER_LEN, n = 0;
    if (!read_number(img, pos, n)) return 0;
    return n == e - body_start ? 1 : 0;
}

uint8_t check_image(const Buf& img, uint64_t& gen, uint64_t& rev, uint64_t& body_start, uint64_t& body_end) {
    if (!read_header(img, gen, rev, body_start) || !check_end(img, body_start)) return 0;
    body_end = end_of(img);
    return 1;
}

uint8_t load_image(RecordStore& s, const Buf& img, uint64_t& gen) {
    uint64_t rev = 0, b = 0, e = 0;
    if (!check_image(img, gen, rev, b, e)) return 0;
    if (!recsync::json_to_record(s, img.ptr + b, e - b)) return 0;
    s.rev = rev;
    s.dirty = 0;
    return 1;
}

void build_head(const RecordStore& s, uint64_t gen, Buf& out) {
    mem::buf_append(out, MAGIC, sizeof MAGIC - 1);
    mem::buf_push_dec(out, gen);
    mem::buf_push(out, ' ');
    mem::buf_push_dec(out, s.rev);
    mem::buf_push(out, '\n');
}

void build_tail(uint64_t body_len, Buf& out) {
    mem::buf_append(out, TRAILER, TRAILER_LEN);
    mem::buf_push_dec(out, body_len);
    mem::buf_push(out, '\n');
}

void build_image(const RecordStore& s, uint64_t gen, Buf& out) {
    Buf body{};
    recsync::record_to_json(s, body);
    out.len = 0;
    mem::buf_reserve(out, body.len + 80);
    build_head(s, gen, out);
    mem::buf_append(out, body.ptr, body.len);
    build_tail(body.len, out);
    mem::buf_free(body);
}

uint8_t read_file(const char* path, Buf& out) { return read_file_state(path, out) == 1 ? 1 : 0; }

uint8_t pruefen(const char* path, uint64_t& gen) {
    Buf img{};
    uint64_t rev = 0, b = 0, e = 0;
    uint8_t ok = read_file(path, img) && check_image(img, gen, rev, b, e);
    mem::buf_free(img);
    return ok;
}

uint8_t read_in(RecordStore& s, const char* path) {
    Buf img{};
    uint64_t gen = 0;
    uint8_t ok = read_file(path, img) && load_image(s, img, gen);
    mem::buf_free(img);
    if (ok) raise_gen(gen);
    return ok;
}

// Writes the chunks one after another into path + ".neu" (mode 0600), flushes it to the device,
// renames it over path and flushes the folder; 1 when all of it succeeded.
uint8_t write_chunks_atomic(const char* path, const Chunk* chunks, uint64_t count) {
    if (c_len(path) >= PATH_CAP) return 0;
    char tmp[PATH_CAP + SUFFIX_ROOM];
    with_suffix(path, TMP_SUFFIX, tmp);
    // A temporary file left by a cut-off save (or anything else put in its place, a link
    // included) goes first, so that the copy is always a new file of this process's own.
    (void)sys::unlink(tmp);
    int64_t fd = sys::open(tmp, sys::O_WRONLY | sys::O_CREAT | sys::O_EXCL | sys::O_CLOEXEC | sys::O_NOFOLLOW, 0600);
    if (sys::failed(fd)) return 0;
    uint8_t ok = !sys::failed(sys::fchmod(int32_t(fd), 0600));  // whatever the umask left of the mode
    for (uint64_t i = 0; ok && i < count; i++) ok = mem::write_all(int32_t(fd), chunks[i].ptr, chunks[i].len);
    if (ok) ok = !sys::failed(sys::fsync(int32_t(fd)));
    if (sys::failed(sys::close(int32_t(fd)))) ok = 0;
    if (ok && sys::failed(sys::rename(tmp, path))) ok = 0;
    if (!ok) {
        (void)sys::unlink(tmp);  // nothing to keep of a copy that is not whole
        return 0;
    }
    int32_t dir = open_folder_of(path);
    if (dir < 0) return 0;
    ok = !sys::failed(sys::fsync(dir));
    (void)sys::close(dir);
    return ok;
}

uint8_t write_file_atomic(const char* path, const uint8_t* bytes, uint64_t n) {
    Chunk one{bytes, n};
    return write_chunks_atomic(path, &one, 1);
}

uint8_t storage_save(RecordStore& s, const uint8_t* base, uint64_t base_len) {
    char p1[PATH_CAP], p2[PATH_CAP];
    if (!build_path(base, base_len, '1', p1, PATH_CAP) || !build_path(base, base_len, '2', p2, PATH_CAP)) {
        store_generation++;
        return 0;
    }
    uint8_t target = 0;
    if (s.file_slot == 1) {
        target = 2;
    } else if (s.file_slot == 2) {
        target = 1;
    } else {
        // Nothing of this store was loaded or saved yet in this process: look at what lies on disk,
        // so that the newest valid copy is never the one written over.
        uint64_t g1 = 0, g2 = 0;
        uint8_t v1 = pruefen(p1, g1), v2 = pruefen(p2, g2);
        if (v1) raise_gen(g1);
        if (v2) raise_gen(g2);
        if (v1 && v2) target = newer(g2, g1) ? 1 : 2;
        else if (v1) target = 2;
        else if (v2) target = 1;
    }
    store_generation++;
    uint64_t gen = store_generation;
    if (target == 0) target = (gen & 1) ? 2 : 1;
    // The body is written from its own buffer, between a header and a trailer built beside it.
    Buf body{}, head{}, tail{};
    recsync::record_to_json(s, body);
    build_head(s, gen, head);
    build_tail(body.len, tail);
    Chunk chunks[3] = {{head.ptr, head.len}, {body.ptr, body.len}, {tail.ptr, tail.len}};
    const bool built = body.len > 0 && head.len > 0 && tail.len > 0;
    uint8_t ok = built && write_chunks_atomic(target == 1 ? p1 : p2, chunks, 3);
    // A slot that cannot take a file (a directory in its place, say) would stop every save: the
    // copy goes to the other slot, whose older content it replaces whole or not at all.
    if (built && !ok && write_chunks_atomic(target == 1 ? p2 : p1, chunks, 3)) {
        ok = 1;
        target = target == 1 ? 2 : 1;
    }
    mem::buf_free(body);
    mem::buf_free(head);
    mem::buf_free(tail);
    if (ok) s.file_slot = target;
    return ok;
}

uint8_t storage_load(RecordStore& s, const uint8_t* base, uint64_t base_len) {
    char path[2][PATH_CAP];
    if (!build_path(base, base_len, '1', path[0], PATH_CAP) || !build_path(base, base_len, '2', path[1], PATH_CAP))
        return 0;
    Buf img[2] = {};
    uint8_t state[2], valid[2] = {0, 0}, bad[2] = {0, 0};
    uint64_t gen[2] = {0, 0}, rev[2] = {0, 0}, b[2] = {0, 0}, e[2] = {0, 0};
    for (int k = 0; k < 2; k++) {
        state[k] = read_file_state(path[k], img[k]);
        if (state[k] == 1) valid[k] = check_image(img[k], gen[k], rev[k], b[k], e[k]);
        bad[k] = state[k] != 0 && !valid[k];
        // Later saves must be newer than every copy on disk, readable or not.
        if (valid[k]) raise_gen(gen[k]);
    }
    // Newest first; ".1" when the generations are equal.
    int order[2] = {0, 1};
    if (valid[1] && (!valid[0] || newer(gen[1], gen[0]))) {
        order[0] = 1;
        order[1] = 0;
    }
    uint8_t loaded = 0;
    for (int k : order) {
        if (!valid[k]) continue;
        if (recsync::json_to_record(s, img[k].ptr + b[k], e[k] - b[k])) {
            s.rev = rev[k];
            s.dirty = 0;
            s.file_slot = uint8_t(k + 1);
            loaded = 1;
            break;
        }
        bad[k] = 1;  // a whole file whose body does not read: the older copy is tried next
    }
    if (!loaded) {
        s.file_slot = 0;
        if (bad[0] || bad[1]) store::record_clear(s);  // garbage on disk loads as an empty store
    }
    for (int k = 0; k < 2; k++) {
        if (bad[k]) set_aside(path[k]);
        mem::buf_free(img[k]);
    }
    return loaded;
}

}  // namespace storage
