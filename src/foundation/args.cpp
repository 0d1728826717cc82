#include "foundation/args.h"

#include "platform/sys.h"

extern char** environ;

namespace tamrel_app {
namespace {

uint64_t len_of(const char* s) {
    uint64_t n = 0;
    if (s)
        while (s[n]) n++;
    return n;
}

// v * 10 + d, held at INT64_MAX instead of wrapping.
int64_t push_digit(int64_t v, int d) {
    int64_t r = 0;
    if (__builtin_mul_overflow(v, int64_t(10), &r) || __builtin_add_overflow(r, int64_t(d), &r)) return INT64_MAX;
    return r;
}

}  // namespace

ArgBlock args_of(int argc, const char* const* argv) {
    uint64_t n = argc > 0 ? uint64_t(argc) : 0;
    if (n > ARGS_MAX) n = ARGS_MAX;
    return ArgBlock{n, argv, environ};
}

bool ist_schalter(const char* text) { return text && text[0] == '-' && text[1] == '-'; }

const char* stellung(const ArgBlock& a, uint64_t n) {
    if (n == 0) return nullptr;
    uint64_t seen = 0;
    for (uint64_t i = 1; i < a.count; i++) {
        const char* t = a.args[i];
        if (!t || ist_schalter(t)) continue;
        if (++seen == n) return t;
    }
    return nullptr;
}

bool schalter(const ArgBlock& a, const char* name, uint64_t name_len, Buf& out) {
    mem::buf_clear(out);
    for (uint64_t i = 1; i < a.count; i++) {
        const char* t = a.args[i];
        uint64_t len = len_of(t);
        if (len <= name_len) continue;
        bool same = true;
        for (uint64_t k = 0; k < name_len && same; k++) same = t[k] == name[k];
        if (!same) continue;
        mem::buf_append(out, t + name_len, len - name_len);
        return true;
    }
    return false;
}

int64_t zahl_von(const char* text, uint64_t len) {
    int64_t v = 0;
    for (uint64_t i = 0; i < len; i++)
        if (text[i] >= '0' && text[i] <= '9') v = push_digit(v, text[i] - '0');
    return v;
}

bool zerlege_bxh(const char* text, uint64_t len, int64_t& width, int64_t& height) {
    int64_t v[2] = {0, 0};
    uint64_t digits[2] = {0, 0};
    uint32_t part = 0;
    for (uint64_t i = 0; i < len; i++) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            v[part] = push_digit(v[part], c - '0');
            digits[part]++;
        } else if ((c == 'x' || c == 'X') && part == 0) {
            part = 1;
        } else {
            return false;
        }
    }
    if (part != 1 || !digits[0] || !digits[1] || v[0] <= 0 || v[1] <= 0) return false;
    width = v[0];
    height = v[1];
    return true;
}

void neben_exe(const ArgBlock& a, const char* name, uint64_t name_len, Buf& out) {
    mem::buf_clear(out);
    const char* exe = a.count > 0 && a.args ? a.args[0] : nullptr;
    const uint64_t n = len_of(exe);
    uint64_t ende = 0;
    for (uint64_t i = 0; i < n; i++)
        if (exe[i] == '/' || exe[i] == '\\') ende = i + 1;
    mem::buf_append(out, exe, ende);
    mem::buf_append(out, name, name_len);
    mem::buf_push(out, 0);
}

int64_t farbe_von(const char* text, uint64_t len) {
    int64_t v = 0;
    uint32_t ziffern = 0;
    for (uint64_t i = 0; i < len; i++) {
        const char c = text[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else if (c == '#') continue;
        else return -1;
        if (++ziffern > 6) return -1;
        v = v * 16 + d;
    }
    return ziffern == 6 ? v : -1;
}

uint32_t theme_modus(const char* text, uint64_t len) {
    if (len == 0) return 0;
    char c = text[0];
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return c == 'd' ? 2 : c == 'l' ? 1 : 0;
}

SeiteFehler seite_lesen(const char* path, Buf& in, uint64_t max) {
    if (!path || !path[0]) return SEITE_FEHLT;
    const int64_t fd = sys::open(path, sys::O_RDONLY | sys::O_CLOEXEC, 0);
    if (sys::failed(fd)) {
        if (fd == -sys::ENOENT_ || fd == -sys::ENOTDIR_) return SEITE_FEHLT;
        if (fd == -sys::EACCES_) return SEITE_KEIN_RECHT;
        if (fd == -sys::EISDIR_) return SEITE_VERZEICHNIS;
        return SEITE_LESEFEHLER;
    }
    SeiteFehler f = SEITE_OK;
    sys::FileInfo fi{};
    if (sys::fstat(int32_t(fd), fi) != 0) f = SEITE_LESEFEHLER;
    else if (fi.is_dir) f = SEITE_VERZEICHNIS;
    else if (fi.is_regular && fi.size > max) f = SEITE_ZU_GROSS;
    else if (fi.is_regular) {
        mem::buf_reserve(in, in.len + fi.size + 1);
        if (in.cap < in.len + fi.size + 1) f = SEITE_LESEFEHLER;
    }
    const uint64_t start = in.len;
    while (f == SEITE_OK) {
        if (in.len - start >= max) {
            // Only a file that grew or a pipe gets here: one byte more tells whether it is over.
            uint8_t probe = 0;
            if (sys::read(int32_t(fd), &probe, 1) > 0) f = SEITE_ZU_GROSS;
            break;
        }
        uint64_t want = max - (in.len - start);
        if (want > 65536) want = 65536;
        mem::buf_reserve(in, in.len + want);
        if (in.cap < in.len + want) {
            f = SEITE_LESEFEHLER;
            break;
        }
        const int64_t r = sys::read(int32_t(fd), in.ptr + in.len, want);
        if (r < 0) f = r == -sys::EISDIR_ ? SEITE_VERZEICHNIS : SEITE_LESEFEHLER;
        if (r <= 0) break;
        in.len += uint64_t(r);
    }
    (void)sys::close(int32_t(fd));
    return f;
}

const char* seite_fehler_text(SeiteFehler f) {
    switch (f) {
        case SEITE_OK: return "the page was read";
        case SEITE_FEHLT: return "the page does not exist";
        case SEITE_VERZEICHNIS: return "the page is a directory";
        case SEITE_KEIN_RECHT: return "no permission to read the page";
        case SEITE_ZU_GROSS: return "the page is larger than 1 GiB";
        default: return "cannot read the page";
    }
}

const char* umgebung(const char* const* env, const char* name, uint64_t name_n) {
    if (!env) return nullptr;
    for (uint64_t e = 0; env[e]; e++) {
        const char* s = env[e];
        uint64_t k = 0;
        while (k < name_n && s[k] && s[k] == name[k]) k++;
        if (k == name_n && s[k] == '=') return s + k + 1;
    }
    return nullptr;
}

}  // namespace tamrel_app
