// Secure-transport policy: potentially trustworthy origins, mixed content on secure pages and
// HTTPS-first navigation with its fallback and German address-bar warnings.
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "http/hsts.h"
#include "net/url.h"

// The state of one navigation, passed by reference to nav_start and nav_failed. The nav_ getters
// below read it without changing it.
struct HttpsNav {
    uint32_t stage;  // 0 not started, 1 HTTPS, 2 HTTP, 3 failed
    uint32_t warning;
    uint32_t source;  // 0 as given, 1 HTTPS-first, 2 HSTS
    uint32_t hsts;
    uint8_t upgraded;
};

namespace https {

// Resource kinds.
constexpr uint32_t K_SCRIPT = 0;
constexpr uint32_t K_STYLE = 1;
constexpr uint32_t K_FRAME = 2;
constexpr uint32_t K_FETCH = 3;
constexpr uint32_t K_FONT = 4;
constexpr uint32_t K_WORKER = 5;
constexpr uint32_t K_OBJECT = 6;
constexpr uint32_t K_WEBSOCKET = 7;
constexpr uint32_t K_FORM = 8;
constexpr uint32_t K_IMAGE = 9;
constexpr uint32_t K_VIDEO = 10;
constexpr uint32_t K_AUDIO = 11;
constexpr uint32_t K_DOCUMENT = 12;
// The kinds run from 0 to 13 without a gap or a repeat, so a new kind needs a value of its own
// above this one.
constexpr uint32_t K_PREFETCH = 13;

// These three are plain numbers rather than bits: UPGRADE | BLOCK would give 3, which is none of
// them. Compare them with ==.
constexpr uint32_t ALLOW = 0;
constexpr uint32_t UPGRADE = 1;
constexpr uint32_t BLOCK = 2;

bool scheme_is_trustworthy(const uint8_t* s, uint64_t n);
bool host_is_loopback(const uint8_t* h, uint64_t n);
bool host_is_localhost(const uint8_t* h, uint64_t n);
bool ends_with_ci(const uint8_t* t, uint64_t n, const uint8_t* suf, uint64_t sn);
bool potentially_trustworthy(const Url& u);
bool is_blockable(uint32_t kind);
void resource_name(uint32_t kind, Buf& out);
uint32_t mixed_verdict(uint8_t page_secure, const Url& u, uint32_t kind);
bool mixed_upgrade_url(const Url& u, Url& out);
bool has_scheme(const uint8_t* t, uint64_t n);
bool exempt_host(const uint8_t* h, uint64_t n);
bool to_https(Url& u);
HttpsNav& nav_new(HttpsNav& n);
inline uint32_t nav_stage(const HttpsNav& n) { return n.stage; }
inline uint32_t nav_warning(const HttpsNav& n) { return n.warning; }
inline uint32_t nav_source(const HttpsNav& n) { return n.source; }
inline uint32_t nav_hsts(const HttpsNav& n) { return n.hsts; }
inline uint8_t nav_upgraded(const HttpsNav& n) { return n.upgraded; }
// True in stage 1 alone: a navigation that has not started, has moved to HTTP or has failed does
// not count as secure.
inline bool nav_secure(const HttpsNav& n) { return n.stage == 1; }
bool nav_start(HttpsNav& nav, const HstsStore* store, const uint8_t* t, uint64_t n, uint64_t now, Url& out);
bool nav_failed(HttpsNav& nav, Url& u);
void warning_text(uint32_t code, Buf& out);
// Folds ASCII letters alone: 'A' (65) becomes 'a' (97), while digits, punctuation and bytes from
// 128 up come back unchanged.
inline uint8_t lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c; }
bool eq_ci(const uint8_t* a, uint64_t an, const uint8_t* b, uint64_t bn);

}  // namespace https
