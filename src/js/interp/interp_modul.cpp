// The module loader's foundations: the import map and base address, resolving a specifier to an
// address, the module table with its records and states, a module's kept error, fetching through
// the host's hook and parsing a source as a module.
#include "js/front/ast.h"
#include "js/interp/interp.h"
#include "js/front/lex.h"
#include "js/front/parse.h"
#include "js/interp/interp_modul_intern.h"

namespace interp {

using val::Value;

// ---- Loader-wide state ------------------------------------------------------------------------

ModulLader g_modul;

namespace {

uint8_t g_spez_pool[IMPORTKARTE_SPEZ_POOL];
uint8_t g_adr_pool[IMPORTKARTE_ADR_POOL];
uint64_t g_spez_off[IMPORTKARTE_MAX], g_spez_len[IMPORTKARTE_MAX];
uint64_t g_adr_off[IMPORTKARTE_MAX], g_adr_len[IMPORTKARTE_MAX];
uint64_t g_karte_zahl = 0, g_spez_used = 0, g_adr_used = 0;

bool bytes_gleich(const uint8_t* a, const uint8_t* b, uint64_t n) {
    for (uint64_t i = 0; i < n; i++)
        if (a[i] != b[i]) return false;
    return true;
}

}  // namespace

uint32_t modul_wurzeln() {
    if (g_modul.wurzeln) return STATUS_OK;
    if (gc::root_add(&g_modul.aktuell) != STATUS_OK) return STATUS_NO_MEMORY;
    if (gc::root_add(&g_modul.letzter_fehler) != STATUS_OK) {
        gc::root_remove(&g_modul.aktuell);
        return STATUS_NO_MEMORY;
    }
    g_modul.wurzeln = 1;
    return STATUS_OK;
}

// ---- Import map and base address ----------------------------------------------------------------

uint8_t importkarte_add(const uint8_t* spec, uint64_t spec_len, const uint8_t* addr, uint64_t addr_len) {
    if (g_karte_zahl >= IMPORTKARTE_MAX) return 0;
    if (spec_len > IMPORTKARTE_SPEZ_POOL - g_spez_used) return 0;
    if (addr_len > IMPORTKARTE_ADR_POOL - g_adr_used) return 0;
    uint64_t i = g_karte_zahl;
    if (spec_len) __builtin_memcpy(g_spez_pool + g_spez_used, spec, spec_len);
    if (addr_len) __builtin_memcpy(g_adr_pool + g_adr_used, addr, addr_len);
    g_spez_off[i] = g_spez_used;
    g_spez_len[i] = spec_len;
    g_adr_off[i] = g_adr_used;
    g_adr_len[i] = addr_len;
    g_spez_used += spec_len;
    g_adr_used += addr_len;
    g_karte_zahl = i + 1;
    return 1;
}

uint8_t importkarte_suchen(const uint8_t* spec, uint64_t spec_len, Buf& out) {
    int64_t best = -1;
    uint64_t best_len = 0;
    for (uint64_t i = 0; i < g_karte_zahl; i++) {
        const uint8_t* s = g_spez_pool + g_spez_off[i];
        uint64_t n = g_spez_len[i];
        if (n == spec_len && bytes_gleich(s, spec, n)) {
            mem::buf_append(out, g_adr_pool + g_adr_off[i], g_adr_len[i]);
            return 1;
        }
        if (n > 0 && n < spec_len && s[n - 1] == '/' && bytes_gleich(s, spec, n) && n > best_len) {
            best = int64_t(i);
            best_len = n;
        }
    }
    if (best < 0) return 0;
    mem::buf_append(out, g_adr_pool + g_adr_off[best], g_adr_len[best]);
    mem::buf_append(out, spec + best_len, spec_len - best_len);
    return 1;
}

uint64_t importkarte_zahl() { return g_karte_zahl; }

void importkarte_leeren() { g_karte_zahl = g_spez_used = g_adr_used = 0; }

void modul_basis_setzen(const uint8_t* addr, uint64_t len) {
    if (len > MODUL_BASIS_MAX - 1) len = MODUL_BASIS_MAX - 1;
    // The new address may be the old one's own bytes.
    if (len) __builtin_memmove(g_modul.basis, addr, len);
    g_modul.basis_len = len;
}

const uint8_t* modul_basis_ptr() { return g_modul.basis; }
uint64_t modul_basis_len() { return g_modul.basis_len; }

// ---- Addresses --------------------------------------------------------------------------------

uint8_t ist_absolut(const uint8_t* s, uint64_t len) {
    for (uint64_t i = 0; i < len; i++) {
        uint8_t c = s[i];
        if (c == ':') return i > 0;
        bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
        bool more = c >= '0' && c <= '9' ? true : (c == '+' || c == '-' || c == '.');
        if (!letter && !(i > 0 && more)) return 0;
    }
    return 0;
}

uint8_t ist_nackt(const uint8_t* s, uint64_t len) {
    if (len == 0) return 1;
    if (ist_absolut(s, len)) return 0;
    return s[0] != '/' && s[0] != '.';
}

namespace {

uint64_t origin_ende(const uint8_t* base, uint64_t n) {
    for (uint64_t i = 0; i + 2 < n; i++) {
        if (base[i] == ':' && base[i + 1] == '/' && base[i + 2] == '/') {
            for (uint64_t j = i + 3; j < n; j++)
                if (base[j] == '/') return j;
            return n;
        }
    }
    return 0;
}

// Rewrites the path of out from `from` on: empty segments dropped but a final one, "." dropped,
// ".." taking back the segment before it (nothing at the root), at most MODUL_SEGMENTE_MAX kept.
// Query and fragment stay part of the last segment.
void pfad_normalisieren(Buf& out, uint64_t from) {
    uint64_t n = out.len;
    Buf pfad;
    mem::buf_new(pfad);
    mem::buf_append(pfad, out.ptr + from, n - from);
    uint64_t seg_start[MODUL_SEGMENTE_MAX];
    uint64_t seg_len[MODUL_SEGMENTE_MAX];
    uint64_t count = 0;
    uint64_t m = pfad.len;
    uint64_t i = 0;
    while (i <= m) {
        uint64_t s = i;
        while (i < m && pfad.ptr[i] != '/') i++;
        uint64_t len = i - s;
        bool final = i >= m;
        i++;
        if (len == 0 && !final) continue;
        if (len == 1 && pfad.ptr[s] == '.') continue;
        if (len == 2 && pfad.ptr[s] == '.' && pfad.ptr[s + 1] == '.') {
            if (count > 0) count--;
            continue;
        }
        if (count < MODUL_SEGMENTE_MAX) {
            seg_start[count] = s;
            seg_len[count] = len;
            count++;
        }
    }
    out.len = from;
    for (uint64_t k = 0; k < count; k++) {
        mem::buf_push(out, '/');
        mem::buf_append(out, pfad.ptr + seg_start[k], seg_len[k]);
    }
    if (count == 0) mem::buf_push(out, '/');
    mem::buf_free(pfad);
}

}  // namespace

uint8_t modul_adresse_roh(const uint8_t* base, uint64_t base_len, const uint8_t* spec, uint64_t spec_len, Buf& out,
                          uint8_t use_map) {
    mem::buf_clear(out);
    if (spec_len == 0) return 0;
    if (ist_absolut(spec, spec_len)) {
        mem::buf_append(out, spec, spec_len);
        return 1;
    }
    if (use_map && ist_nackt(spec, spec_len)) {
        Buf mapped;
        mem::buf_new(mapped);
        uint8_t ok = importkarte_suchen(spec, spec_len, mapped);
        if (ok) ok = modul_adresse_roh(base, base_len, mapped.ptr, mapped.len, out, 0);
        mem::buf_free(mapped);
        return ok;
    }
    uint64_t origin = origin_ende(base, base_len);
    if (spec[0] == '/') {
        mem::buf_append(out, base, origin);
        mem::buf_append(out, spec, spec_len);
        return 1;
    }
    uint64_t stop = base_len;
    for (uint64_t i = origin; i < base_len; i++) {
        if (base[i] == '?' || base[i] == '#') {
            stop = i;
            break;
        }
    }
    uint64_t dir = origin;
    for (uint64_t i = stop; i > origin; i--) {
        if (base[i - 1] == '/') {
            dir = i;
            break;
        }
    }
    mem::buf_append(out, base, dir);
    mem::buf_append(out, spec, spec_len);
    pfad_normalisieren(out, origin);
    return 1;
}

uint8_t modul_adresse(const uint8_t* base, uint64_t base_len, const uint8_t* spec, uint64_t spec_len, Buf& out) {
    return modul_adresse_roh(base, base_len, spec, spec_len, out, 1);
}

// ---- Module table and records -------------------------------------------------------------------

Result<uint64_t> modul_schluessel(Realm* realm, const uint8_t* bytes, uint64_t len) {
    Result<uint64_t> id = val::intern_ascii(realm, bytes, len);
    if (!id.ok()) return id;
    return {STATUS_OK, (id.value + 1) << 1};
}

JsObj* modul_eintrag(Realm* realm, uint64_t key) {
    gc::GcMap* table = val::realm_modules(realm);
    uint64_t v = 0;
    if (table == nullptr || !gc::map_get(table, key, &v)) return nullptr;
    return reinterpret_cast<JsObj*>(v);
}

namespace {
constexpr char NO_TABLE[] = "no module table in this realm";
constexpr char NO_ENTRY[] = "a module could not be registered";
constexpr char TOO_MANY[] = "too many modules";
}  // namespace

Result<JsObj*> modul_anlegen(Realm* realm, uint64_t key, uint32_t prog) {
    if (modul_wurzeln() != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    Result<JsObj*> ns = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
    if (!ns.ok()) return ns;
    val::obj_set_proto(ns.value, nullptr);
    Result<JsObj*> rec = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
    if (!rec.ok()) return rec;
    gc::set(rec.value, &rec.value->slot_b, val::as_value(ns.value));
    val::full(rec.value)->node = prog;
    gc::GcMap* table = val::realm_modules(realm);
    if (table == nullptr) {
        Result<uint64_t> t = throw_error(realm, ERR_TYPE, NO_TABLE, sizeof NO_TABLE - 1);
        return {t.status, rec.value};
    }
    // A page that makes modules without end meets a RangeError instead of filling the heap.
    if (gc::map_count(table) >= MODUL_ANZAHL_MAX) {
        Result<uint64_t> t = throw_error(realm, ERR_RANGE, TOO_MANY, sizeof TOO_MANY - 1);
        return {t.status, rec.value};
    }
    if (gc::map_put(table, key, val::as_value(rec.value)) != STATUS_OK) {
        Result<uint64_t> t = throw_error(realm, ERR_TYPE, NO_ENTRY, sizeof NO_ENTRY - 1);
        return {t.status, rec.value};
    }
    return {STATUS_OK, rec.value};
}

uint64_t modul_zustand(const JsObj* rec) { return (val::full(rec)->node >> 32) & 0xFF; }

void modul_zustand_setzen(JsObj* rec, uint64_t state) {
    val::full(rec)->node = (val::full(rec)->node & ~(uint64_t(0xFF) << 32)) | ((state & 0xFF) << 32);
}

uint32_t modul_prog(const JsObj* rec) { return uint32_t(val::full(rec)->node); }

void modul_elemfehler_merken(JsObj* rec) { val::full(rec)->node |= uint64_t(1) << 40; }

uint8_t modul_ist_elemfehler(const JsObj* rec) { return (val::full(rec)->node >> 40) & 1; }

void modul_ns_gesehen_merken(JsObj* rec) { val::full(rec)->node |= uint64_t(1) << 41; }

uint8_t modul_ns_gesehen(const JsObj* rec) { return (val::full(rec)->node >> 41) & 1; }

Result<uint64_t> modul_fehler_key(Realm* realm) {
    static const uint8_t name[] = "**fehler*";
    return modul_schluessel(realm, name, sizeof name - 1);
}

Result<uint8_t> modul_fehler_merken(Realm* realm, JsObj* rec) {
    Value err = realm->completion;
    if (err == 0) return {STATUS_OK, 0};
    Result<uint64_t> k = modul_fehler_key(realm);
    if (!k.ok()) return {k.status, 0};
    uint32_t st = define_value(realm, rec, k.value, err, 7);
    return {st, uint8_t(st == STATUS_OK)};
}

Result<uint8_t> modul_fehler_werfen(Realm* realm, JsObj* rec) {
    Result<uint64_t> k = modul_fehler_key(realm);
    if (!k.ok()) return {k.status, 0};
    Prop* p = val::obj_get_own(rec, k.value);
    if (p == nullptr || val::prop_is_accessor(p) || val::is_undefined(val::prop_value(p))) return {STATUS_OK, 0};
    throw_value(realm, val::prop_value(p));
    return {STATUS_OK, 1};
}

uint64_t modul_letzter_fehler() { return g_modul.letzter_fehler; }
uint64_t modul_letzter_fehler_art() { return g_modul.letzter_fehler_art; }

void modul_fehler_zuruecksetzen() {
    g_modul.letzter_fehler = 0;
    g_modul.letzter_fehler_art = 0;
    g_modul.ladefehler = 0;
}

JsObj* modul_aktuell() { return reinterpret_cast<JsObj*>(g_modul.aktuell); }

// ---- Fetching and parsing -------------------------------------------------------------------------

void modul_holer_setzen(Realm* realm, const ModuleFetchHook* hook, uint64_t data) {
    InterpCtx* c = realm->ctx;
    c->module_fetch_hook = hook ? hook : &modul_holer_stub_rec;
    c->module_fetch_data = data;
}

uint32_t modul_zerteilen(Realm* realm, const uint8_t* src, uint64_t len) {
    AstStore* store = val::realm_ast(realm);
    JsNames* names = val::realm_names(realm);
    if (store == nullptr || names == nullptr) return 0;
    // A lexer and parser of its own for each module: the caller may be in the middle of a parse
    // of the machine's own (an import() inside eval code). Both release their buffers here; the
    // Unicode table is the process's shared one.
    Lexer lx;
    lex::lex_new(lx);
    lex::lex_init(lx, *names);
    if (lx.char_table == nullptr) {
        lex::lex_free(lx);
        return 0;
    }
    Parser p;
    parse::parser_new(p);
    parse::parser_init(p, lx, *store, *names);
    lex::lex_set_utf8(lx, src, len);
    parse_tick_arm(realm);
    uint32_t prog = parse::parse_program(p, 1);
    parse_tick_disarm();
    uint32_t failed = parse::parse_error(p) != 0 || lx.err_code != 0;
    parse::parser_free(p);
    lex::lex_free(lx);
    return failed ? 0 : prog;
}

// ---- Byte conversions ---------------------------------------------------------------------------

namespace {

void utf8_push(Buf& out, uint32_t u) {
    if (u < 0x80) {
        mem::buf_push(out, uint8_t(u));
    } else if (u < 0x800) {
        mem::buf_push(out, uint8_t(0xC0 | (u >> 6)));
        mem::buf_push(out, uint8_t(0x80 | (u & 0x3F)));
    } else if (u < 0x10000) {
        mem::buf_push(out, uint8_t(0xE0 | (u >> 12)));
        mem::buf_push(out, uint8_t(0x80 | ((u >> 6) & 0x3F)));
        mem::buf_push(out, uint8_t(0x80 | (u & 0x3F)));
    } else {
        if (u > 0x10FFFF) u = 0xFFFD;
        mem::buf_push(out, uint8_t(0xF0 | (u >> 18)));
        mem::buf_push(out, uint8_t(0x80 | ((u >> 12) & 0x3F)));
        mem::buf_push(out, uint8_t(0x80 | ((u >> 6) & 0x3F)));
        mem::buf_push(out, uint8_t(0x80 | (u & 0x3F)));
    }
}

}  // namespace

Result<uint8_t> modul_url_bytes(Realm* realm, JsObj* rec, Buf& out) {
    static const uint8_t url[] = "url";
    Result<uint64_t> k = modul_schluessel(realm, url, 3);
    if (!k.ok()) return {k.status, 0};
    Prop* p = val::obj_get_own(rec, k.value);
    if (p == nullptr || val::prop_is_accessor(p) || !val::is_string(val::prop_value(p))) return {STATUS_OK, 0};
    Value s = val::prop_value(p);
    uint64_t n = val::str_len(s);
    for (uint64_t i = 0; i < n; i++) mem::buf_push(out, uint8_t(val::str_at(s, i)));
    return {STATUS_OK, 1};
}

void modul_name_bytes(Realm* realm, uint32_t node, Buf& out) {
    const AstStore* store = val::realm_ast(realm);
    if (store == nullptr || ast::ast_kind(*store, node) != ast::STRING_LITERAL) return;
    uint32_t off = ast::ast_a(*store, node);
    uint32_t len = ast::ast_b(*store, node);
    for (uint32_t i = 0; i < len; i++) utf8_push(out, ast::ast_str_at(*store, off, i));
}

void modul_str_bytes(Realm*, uint64_t str, Buf& out) {
    if (!val::is_string(str)) return;
    uint64_t n = val::str_len(str);
    for (uint64_t i = 0; i < n; i++) utf8_push(out, val::str_at(str, i) & 0xFFFF);
}

}  // namespace interp
