#include "js/front/ucd.h"

#include "foundation/mem.h"
#include "platform/sys.h"

namespace ucd {

namespace {

// The one copy for every lexer and realm of the process. Its own pages (not a pooled block), so
// that they can be made read-only without touching a neighbour.
const uint8_t* g_shared = nullptr;

}  // namespace

const uint8_t* shared_table() {
    if (g_shared != nullptr) return g_shared;
    uint64_t n = mem::page_round(unicode_tables::TABLE_BYTES);
    int64_t r = sys::mmap(nullptr, n, sys::PROT_READ | sys::PROT_WRITE, sys::MAP_PRIVATE | sys::MAP_ANONYMOUS, -1, 0);
    if (sys::failed(r)) return nullptr;
    auto* t = reinterpret_cast<uint8_t*>(r);
    unicode_tables::load(t);  // fresh anonymous pages are zero, as the table parts require
    // A table that stays writable still works; read-only only guards against stray stores.
    (void)sys::mprotect(t, n, sys::PROT_READ);
    g_shared = t;
    return g_shared;
}

}  // namespace ucd
