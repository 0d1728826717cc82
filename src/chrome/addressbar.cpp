#include "chrome/addressbar.h"

#include "net/idn.h"

namespace addressbar {
namespace {

constexpr char HEX[] = "0123456789ABCDEF";

// Bytes that stand unescaped in a search. All others become percent escapes, byte by byte, so a
// UTF-8 "é" turns into "%C3%A9".
bool plain(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '.';
}

}  // namespace

uint64_t bar_zu_adresse(const uint8_t* text, uint64_t n, uint8_t* out, uint64_t cap, const uint8_t* vorlage,
                        uint64_t vorlage_n) {
    bool scheme = false, dot = false, blank = false;
    for (uint64_t i = 0; i < n; i++) {
        if (text[i] == ':' && i + 2 < n && text[i + 1] == '/') scheme = true;
        if (text[i] == '.') dot = true;
        if (text[i] == ' ') blank = true;
    }
    if (scheme) {
        if (n > cap) return 0;
        mem::mem_copy(out, text, n);
        return n;
    }
    // A dot without a blank suggests a host name: "example.org" gets the scheme, while "what is
    // 3.5" is searched for.
    if (dot && !blank) {
        static const char https[] = "https://";
        // Subtracting after the first test keeps the sum n + 8 from overflowing.
        if (n > cap || cap - n < 8) return 0;
        mem::mem_copy(out, https, 8);
        mem::mem_copy(out + 8, text, n);
        return n + 8;
    }
    if (!vorlage || vorlage_n == 0) {
        vorlage = reinterpret_cast<const uint8_t*>(intern::SUCHE_VORGABE);
        vorlage_n = sizeof intern::SUCHE_VORGABE - 1;
    }
    uint64_t at = vorlage_n, rest = 0;  // the words' place and the template's bytes after it
    // Only the first "%s" counts. In "x?q=%s&l=1" at is 4 and rest is 10 - 4 - 2 = 4, the length
    // of "&l=1".
    for (uint64_t i = 0; i + 1 < vorlage_n; i++)
        if (vorlage[i] == '%' && vorlage[i + 1] == 's') {
            at = i;
            rest = vorlage_n - i - 2;
            break;
        }
    if (cap < at || cap - at < rest) return 0;
    mem::mem_copy(out, vorlage, at);
    uint64_t len = at;
    for (uint64_t i = 0; i < n; i++) {
        // Keeps room for a whole three-byte escape and the template's tail, so a cut never splits
        // an escape or loses the tail.
        if (len + 3 + rest >= cap) break;
        const uint8_t c = text[i];
        if (plain(c)) {
            out[len++] = c;
        } else {
            out[len++] = '%';
            out[len++] = uint8_t(HEX[c >> 4]);
            out[len++] = uint8_t(HEX[c & 15]);
        }
    }
    mem::mem_copy(out + len, vorlage + vorlage_n - rest, rest);
    return len + rest;
}

uint32_t bar_render(const Url& u, const Psl* psl, const ConnStatus& st, Buf& scratch, BarView& view) {
    view = BarView{};
    if (u.host_len == 0) return 0;
    static const uint8_t https[] = {'h', 't', 't', 'p', 's'};
    // All four conditions must hold; the scheme alone never earns the mark.
    view.secure = url::ci_equal(u.scheme, u.scheme_len, https, 5) && st.verified && st.withdrawn == 0 &&
                  st.error_page == 0;
    scratch.len = 0;
    const uint32_t r = idn::host_display(u.host, u.host_len, scratch);
    view.idn_reason = r == IdnNoPunycode ? IdnOk : r;
    // Without a display form the host is shown as it stands in the address.
    if (scratch.len == 0) mem::buf_append(scratch, u.host, u.host_len);
    view.unicode_host = scratch.len != u.host_len || !mem::mem_eq(scratch.ptr, u.host, u.host_len);
    view.host_at = 0;
    view.host_n = scratch.len;
    // The registrable domain, found on the ASCII host and carried over label by label.
    view.reg_at = 0;
    view.reg_n = scratch.len;
    // The dots of an IP address do not separate domain labels, so such a host, like any host
    // without a loaded list, is marked as a whole.
    if (psl && psl::psl_loaded(*psl) && !url::host_is_ip4(u.host, u.host_len) && !url::url_host_is_ip6(u)) {
        const uint64_t r = psl::psl_registrable_start(*psl, u.host, u.host_len);
        if (r != psl::EMPTY && r <= u.host_len) {
            uint64_t labels = 0;
            for (uint64_t i = r; i < u.host_len; i++) labels += u.host[i] == '.';
            uint64_t at = scratch.len;
            for (uint64_t seen = 0; at > 0; at--)
                if (scratch.ptr[at - 1] == '.' && seen++ == labels) break;
            view.reg_at = at;
            view.reg_n = scratch.len - at;
        }
    }
    view.path_at = scratch.len;
    mem::buf_append(scratch, u.path, u.path_len);
    view.path_n = u.path_len;
    return 1;
}

}  // namespace addressbar
