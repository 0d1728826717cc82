/*
 * Reads the command line without copying it: args_of wraps the process's own argument array, and
 * the lookups walk it from index 1, past the program path. Switch values are copied into a buffer,
 * from which the number parsers can read digits.
 */
#include "shell/args.h"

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
    // Once the value is held at INT64_MAX, the next multiplication overflows again, so further
    // digits leave it there.
    if (__builtin_mul_overflow(v, int64_t(10), &r) || __builtin_add_overflow(r, int64_t(d), &r)) return INT64_MAX;
    return r;
}

}  // namespace

ArgBlock args_of(int argc, const char* const* argv) {
    uint64_t n = argc > 0 ? uint64_t(argc) : 0;
    if (n > ARGS_MAX) n = ARGS_MAX;
    return ArgBlock{n, argv};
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
        // Passes over null entries and empty values, and keeps the comparison below within the
        // text.
        if (len <= name_len) continue;
        bool same = true;
        for (uint64_t k = 0; k < name_len && same; k++) same = t[k] == name[k];
        if (!same) continue;
        mem::buf_append(out, t + name_len, len - name_len);
        return true;
    }
    return false;
}

// Signs and separators are skipped like other non-digits: "-1,5" gives 15.
int64_t zahl_von(const char* text, uint64_t len) {
    int64_t v = 0;
    for (uint64_t i = 0; i < len; i++)
        if (text[i] >= '0' && text[i] <= '9') v = push_digit(v, text[i] - '0');
    return v;
}

// "1280x720" gives 1280 and 720, while "800" sets the width and leaves the height as the caller
// had it. Later separators don't split again: "1x2x3" gives 1 and 23.
void zerlege_bxh(const char* text, uint64_t len, int64_t& width, int64_t& height) {
    int64_t w = 0, h = 0;
    bool sep = false;
    for (uint64_t i = 0; i < len; i++) {
        char c = text[i];
        if (c < '0' || c > '9') sep = true;
        else if (sep) h = push_digit(h, c - '0');
        else w = push_digit(w, c - '0');
    }
    if (w > 0) width = w;
    if (h > 0) height = h;
}

}  // namespace tamrel_app
