// The address field's own rules: typed text to an address or a search address, and whether an
// address counts as secure, with a display form of its host.
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "net/psl.h"
#include "net/url.h"
#include "profile/intern.h"

namespace addressbar {


// What the page loader knows of the connection that brought the main document. Only a document
// that arrived over a verified connection (certificate chain and host name checked) may show the
// lock; typed text and error pages come with a zeroed record and never do.
struct ConnStatus {
    uint32_t verified;   // 1: the main document's own connection was verified
    uint32_t withdrawn;  // non-zero withdraws the secure mark (e.g. insecure parts on the page)
    uint32_t tls_minor;  // 3 TLS 1.3, 2 TLS 1.2, 0 none
    uint32_t reserved;
    uint8_t error_page;  // 1: an error page stands in for the document
};

// The display form of an address: spans into the scratch Buf, which holds the host as shown
// followed by the path.
struct BarView {
    uint32_t secure;
    uint32_t unicode_host;  // 1 when the host is shown decoded from Punycode
    uint32_t idn_reason;    // why a Punycode host stays encoded (IdnReason), 0 otherwise
    uint64_t host_at, host_n;
    uint64_t reg_at, reg_n;  // the registrable domain inside the shown host
    uint64_t path_at, path_n;
};

// Typed text (or the command line's first argument) to an address in out; its length, or 0 when
// an address does not fit. A search fills the settings' template: the percent-encoded words stand
// where its first "%s" stands (after its end when it has none); a null template is the settings'
// default (intern::SUCHE_VORGABE). A search is cut short to fit, never overflows.
uint64_t bar_zu_adresse(const uint8_t* text, uint64_t n, uint8_t* out, uint64_t cap, const uint8_t* vorlage = nullptr,
                        uint64_t vorlage_n = 0);

// 0 when the address has no host; else 1 with the view filled.
uint32_t bar_render(const Url& u, const Psl* psl, const ConnStatus& st, Buf& scratch, BarView& view);

}  // namespace addressbar
