/*
 * Turns the locale found in the environment into a language tag, a weighted accept string and a
 * short list, all kept in the one record L. lang_detect_posix fills L.env, lang_detect_block picks
 * the variable that counts, lang_set_system normalises its value, and neu_rechnen derives the rest
 * and publishes it to langslot. Setting a system tag republishes only after lang_ready(true);
 * before that, neu_rechnen has to be called for the slot to change.
 */
#include "shell/lang.h"

#include "platform/sys.h"
#include "loading/langslot.h"

namespace lang {
namespace {

constexpr uint64_t ENV_MAX = 32768;

struct LanguageState {
    uint8_t ready;
    uint8_t system_tag[16];
    uint64_t system_len;
    uint8_t tag[16];
    uint64_t tag_len;
    uint8_t accept[96];
    uint64_t accept_len;
    uint8_t pool[64];
    uint64_t starts[4];
    uint64_t lens[4];
    uint64_t count;
    uint8_t env[ENV_MAX];
};
LanguageState L{};

// The texts lie back to back in the pool, so a new one starts where the last ends. A fifth text,
// or one that would pass 64 bytes, is dropped without a sign.
void liste_dazu(const uint8_t* t, uint64_t n) {
    const uint64_t at = L.count ? L.starts[L.count - 1] + L.lens[L.count - 1] : 0;
    if (L.count >= 4 || at + n > 64) return;
    for (uint64_t i = 0; i < n; i++) L.pool[at + i] = t[i];
    L.starts[L.count] = at;
    L.lens[L.count] = n;
    L.count++;
}

void acc_dazu(const uint8_t* t, uint64_t n, uint32_t weight) {
    if (L.accept_len > 0 && L.accept_len < 96) L.accept[L.accept_len++] = ',';
    if (L.accept_len + n + 6 > 96) return;
    for (uint64_t i = 0; i < n; i++) L.accept[L.accept_len++] = t[i];
    // Weight 10 is full preference and gets no suffix; 9 becomes ";q=0.9", so a smaller weight has
    // to be a single digit.
    if (weight < 10) {
        static const char q[] = ";q=0.";
        for (uint64_t i = 0; q[i]; i++) L.accept[L.accept_len++] = uint8_t(q[i]);
        L.accept[L.accept_len++] = uint8_t('0' + weight);
    }
}

void dazu(const uint8_t* t, uint64_t n, uint32_t weight) {
    liste_dazu(t, n);
    acc_dazu(t, n, weight);
}

bool alnum(uint8_t c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }

}  // namespace

bool lang_detect_block(const uint8_t* env, uint64_t n) {
    static const struct {
        const char* name;
        uint64_t len;
        int prio;
    } names[] = {{"LC_ALL=", 7, 3}, {"LC_MESSAGES=", 12, 2}, {"LANG=", 5, 1}};
    int best = 0;
    uint64_t vs = 0, vn = 0;
    for (uint64_t i = 0; i < n;) {
        uint64_t end = i;
        while (end < n && env[end]) end++;
        for (const auto& nm : names) {
            // The length test keeps the comparison inside the entry, and demanding a higher rank
            // lets the first of two equal names win.
            if (i + nm.len > end || nm.prio <= best) continue;
            bool same = true;
            for (uint64_t k = 0; k < nm.len && same; k++) same = env[i + k] == uint8_t(nm.name[k]);
            // An empty value does not count: "LC_ALL=" beside "LANG=de_DE" leaves LANG to decide.
            if (same && end > i + nm.len) {
                best = nm.prio;
                vs = i + nm.len;
                vn = end - vs;
            }
        }
        i = end + 1;
    }
    if (!best) return false;
    lang_set_system(env + vs, vn);
    return L.system_len > 0;
}

bool lang_detect_posix() {
    const int64_t fd = sys::open("/proc/self/environ", sys::O_RDONLY | sys::O_CLOEXEC, 0);
    if (sys::failed(fd)) return false;
    uint64_t got = 0;
    // One read may return only part of the environment, so reading goes on until the end, an
    // error, 64 reads or a full buffer.
    for (int reads = 0; reads < 64 && got < ENV_MAX; reads++) {
        const int64_t r = sys::read(int32_t(fd), L.env + got, ENV_MAX - got);
        if (r <= 0) break;
        got += uint64_t(r);
    }
    (void)sys::close(int32_t(fd));
    return got > 0 && lang_detect_block(L.env, got);
}

void lang_set_system(const uint8_t* t, uint64_t n) {
    L.system_len = 0;
    bool region = false;
    for (uint64_t i = 0; i < n && L.system_len < 15; i++) {
        const uint8_t c = t[i];
        if (c == '_' || c == '-') {
            if (region) break;
            region = true;
            L.system_tag[L.system_len++] = '-';
        } else if (alnum(c)) {
            const bool letter = c > '9';
            // Letters go to lower case before the separator and to upper case after it: "DE_de"
            // gives "de-DE".
            L.system_tag[L.system_len++] = letter ? (region ? uint8_t(c & ~0x20) : uint8_t(c | 0x20)) : c;
        } else {
            break;  // zero, ".", "@" and anything else end the name
        }
    }
    if (L.system_len && L.system_tag[L.system_len - 1] == '-') L.system_len--;
    auto is = [](const char* w) {
        uint64_t k = 0;
        for (; w[k]; k++)
            if (k >= L.system_len || (L.system_tag[k] | 0x20) != uint8_t(w[k])) return false;
        return k == L.system_len;
    };
    if (is("c") || is("posix")) L.system_len = 0;
    if (L.ready) neu_rechnen();
}

void lang_ready(bool on) { L.ready = on ? 1 : 0; }

const uint8_t* system_tag(uint64_t* len) {
    *len = L.system_len;
    return L.system_tag;
}

void neu_rechnen() {
    if (L.system_len >= 2) {
        for (uint64_t i = 0; i < L.system_len; i++) L.tag[i] = L.system_tag[i];
        L.tag_len = L.system_len;
    } else {
        L.tag[0] = 'e', L.tag[1] = 'n', L.tag_len = 2;
    }
    L.accept_len = 0;
    L.count = 0;
    uint64_t base = 0;
    while (base < L.tag_len && L.tag[base] != '-') base++;
    // "de-DE" yields "de-DE,de;q=0.9,en;q=0.8" and three list entries; "en-US" yields
    // "en-US,en;q=0.9", since its base is already the "en" fallback.
    dazu(L.tag, L.tag_len, 10);
    if (base > 0 && base < L.tag_len) dazu(L.tag, base, 9);
    if (!(base == 2 && L.tag[0] == 'e' && L.tag[1] == 'n')) dazu(reinterpret_cast<const uint8_t*>("en"), 2, 8);
    langslot::langslot_set(L.tag, L.tag_len, L.accept, L.accept_len);
    for (uint64_t i = 0; i < L.count; i++) (void)langslot::langslot_list_push(L.pool + L.starts[i], L.lens[i]);
}

}  // namespace lang
