// What page scripts send to the shell (module domjs): document.elementFromPoint through the
// shell's pick hook, the location "href" setter as a navigation request, and the private
// reporter through which the built-in input script alone writes the report word and the caret
// numbers. The words themselves are in bindings/dom/dom_kanal.h.
//
// A navigation from page script is resolved against the document's address and refused when it
// leads to the browser's internal pages, to a local file from a page that is not one, to a
// javascript: address or to any scheme other than http, https and file.
#pragma once
#include <cstdint>

#include "bindings/dom/dom.h"
#include "bindings/dom/dom_kanal.h"

namespace domjs {

constexpr uint64_t NID_ELEMENT_FROM_POINT = 40152;
// The input script's reporter: (x, y) in the point protocol of report_punkt. Never installed on
// anything page script can reach.
constexpr uint64_t NID_EINGABE_MELDER = 40797;

// What a navigation request from page script comes to.
enum NavUrteil : uint32_t {
    NAV_GUT = 0,
    NAV_LEER,       // no address, or one longer than NAV_CAP bytes
    NAV_UNLESBAR,   // the address does not resolve
    NAV_INTERN,     // the browser's own pages (tamrel:)
    NAV_DATEI,      // a local file from a page that is not one
    NAV_SKRIPT,     // javascript:
    NAV_SCHEMA,     // any other scheme the browser does not load for a page
};

// Resolves text against the document address base into out (emptied first) and judges it.
uint32_t nav_ziel(const uint8_t* base, uint64_t base_n, const uint8_t* text, uint64_t n, Buf& out);
// Judges an absolute address a page at from asks for.
uint32_t nav_pruefen(const uint8_t* from, uint64_t from_n, const uint8_t* to, uint64_t to_n);
// Code units as UTF-8 the way a URL takes a string (a USVString): a surrogate half on its own
// becomes U+FFFD; code points above U+FFFF (a parser's text) take four bytes. Stops once more
// than cap bytes are written.
void units_usv(const CpBuf& c, Buf& b, uint64_t cap);
// Requests refused since the process began.
uint64_t nav_abgelehnt();

// The natives of this file: elementFromPoint, the href setter and the reporter.
Result<uint64_t> kanal_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
// A new document drops a request the page before left waiting; always 0.
[[nodiscard]] uint32_t kanal_install(DomHost& h, Realm* realm);
// Takes the ids of this file out of the element properties' family, passing the rest on to the
// handler installed before.
void kanal_bind();

// The built-in input script: its text runs once per document, after the prelude, as the body of a
// function whose one parameter `melde` is the reporter. Empty while there is no input script.
struct EingabeSkript {
    const uint8_t* text;
    uint64_t n;
};
extern EingabeSkript eingabe_skript;
// A new reporter function object.
Result<uint64_t> eingabe_melder(Realm* realm);
// Runs the input script in the document's realm; nothing while the slot is empty. A script
// that throws leaves the exception cleared and counted as a listener error.
[[nodiscard]] uint32_t eingabe_skript_laufen(DomHost& h, Realm* realm);

}  // namespace domjs
