// Module graphs: making a module ready (fetched, parsed, linked and run), processing a module's
// import and re-export statements, running deferred bodies in dependency order, and the four
// ways modules start: an inline module script, a module by address, import() and import.meta.
//
// A graph started at depth 0 makes two passes: pass one fetches, parses, links and hoists every
// reachable module and leaves it deferred; pass two runs the deferred bodies, dependencies
// first. The walk recurses once per import level, so its depth is bounded twice: a new module
// more than MODUL_TIEFE_MAX levels below its start is refused, and no more than
// MODUL_VERSCHACHTELT_MAX loads may be in progress at once (import() in a module body starts a
// graph inside another), nor any while the native stack runs short.
#include "js/front/ast.h"
#include "js/interp/interp.h"
#include "js/interp/interp_modul_intern.h"

namespace interp {

using val::Value;

namespace {

constexpr char FAILED_TO_LOAD[] = "module failed to load";
constexpr char TOO_DEEP[] = "module graph too deep";
constexpr char FETCH_FAILED[] = "failed to fetch a module";
constexpr char PARSE_FAILED[] = "a module failed to parse";
constexpr char UNRESOLVED[] = "a module specifier cannot be resolved";
constexpr char NO_PROMISES[] = "dynamic import needs promises";

// N counts the array's closing zero, so N - 1 is the length of the text: TOO_DEEP has 21
// characters and N is 22.
template <uint64_t N>
Result<uint64_t> werfen(Realm* realm, uint32_t kind, const char (&msg)[N]) {
    return throw_error(realm, kind, msg, N - 1);
}

// Tests for a thrown exception alone. The callers set ST_NORMAL after this test, which drops any
// other completion a body may have left.
bool wirft(const Realm* realm) { return realm->ctx->state == ST_THROW; }

// Counts a load in progress for as long as it lives.
struct Verschachtelung {
    // Counting in the constructor and destructor keeps the total balanced on each of the early
    // returns of modul_bereit.
    Verschachtelung() { g_modul.verschachtelt++; }
    ~Verschachtelung() { g_modul.verschachtelt--; }
};

// The base address saved in page memory of its own: the walk recurses, and 2 KiB a level on
// the native stack (a fiber's, perhaps) would be a waste.
struct BasisSicherung {
    Buf b;
    BasisSicherung() {
        mem::buf_new(b);
        mem::buf_append(b, g_modul.basis, g_modul.basis_len);
    }
    // The destructor only frees the copy. The base goes back when this is called, after the body
    // has run.
    void zurueck() { modul_basis_setzen(b.ptr, b.len); }
    ~BasisSicherung() { mem::buf_free(b); }
};

struct Puffer {
    Buf b;
    Puffer() { mem::buf_new(b); }
    ~Puffer() { mem::buf_free(b); }
};

val::Env* env_of(const JsObj* rec) { return reinterpret_cast<val::Env*>(val::full(rec)->slot_a); }

// ladefehler is loader-wide, so once a fetch or parse has failed below, the importers on the way
// up are marked as load failures too. The exception itself is left pending for the caller.
void fehlgeschlagen(JsObj* rec) {
    if (g_modul.ladefehler) modul_elemfehler_merken(rec);
    modul_zustand_setzen(rec, MODUL_FEHLER);
}

// Hoists and (outside pass one) runs a module body with the record current.
Result<uint8_t> rumpf_laufen(Realm* realm, JsObj* rec, val::Env* env, uint32_t prog) {
    const AstStore& s = *val::realm_ast(realm);
    uint32_t start = ast::ast_a(s, prog);
    uint32_t count = ast::ast_b(s, prog);
    // In pass one this is all that happens here: the function declarations of a deferred module
    // exist before its body runs, so other modules in a cycle can find them. Running the deferred
    // body hoists a second time.
    uint32_t st = hoist_declarations(realm, env, start, count, 1);
    if (st != STATUS_OK) return {st, 0};
    // An import() in the body can run another module's body, which sets aktuell in turn. Putting
    // the old value back on both exits makes the outer record current again.
    uint64_t vorher = g_modul.aktuell;
    g_modul.aktuell = val::as_value(rec);
    if (!abrupt(realm) && !g_modul.vorlauf) {
        Result<uint64_t> r = eval_statements(realm, start, count, env);
        if (!r.ok()) {
            g_modul.aktuell = vorher;
            return {r.status, 0};
        }
    }
    g_modul.aktuell = vorher;
    return {STATUS_OK, 1};
}

}  // namespace

// Answers nullptr with STATUS_OK when a script exception is pending; any other status is passed
// straight up. For A importing B importing C, pass one defers C and then B, pass two runs C's and
// B's bodies through modul_rumpf_nachholen, and A's body runs last, at the end of this call.
Result<JsObj*> modul_bereit(Realm* realm, const uint8_t* addr, uint64_t len, uint64_t depth) {
    InterpCtx& c = *realm->ctx;
    // Asked before the table lookup, so without room even a module that is already loaded is
    // refused. The count is raised only after this test, so a refusal leaves it unchanged.
    if (g_modul.verschachtelt >= MODUL_VERSCHACHTELT_MAX || stapel_knapp(c)) {
        Result<uint64_t> t = werfen(realm, ERR_RANGE, TOO_DEEP);
        return {t.status, nullptr};
    }
    Verschachtelung mitzaehlen;
    Result<uint64_t> key = modul_schluessel(realm, addr, len);
    if (!key.ok()) return {key.status, nullptr};
    JsObj* rec = modul_eintrag(realm, key.value);
    if (rec != nullptr) {
        uint64_t zustand = modul_zustand(rec);
        // A failed record stays in the table: the module is neither fetched nor run again. Its
        // stored error is thrown anew, or a general TypeError when modul_fehler_werfen answers 0.
        if (zustand == MODUL_FEHLER) {
            // The flag describes the current run, so an old load failure met again has to raise it
            // once more. Otherwise modul_datei_lauf would report kind 2, an exception, instead of
            // kind 1.
            if (modul_ist_elemfehler(rec)) g_modul.ladefehler = 1;
            Result<uint8_t> w = modul_fehler_werfen(realm, rec);
            if (!w.ok()) return {w.status, nullptr};
            if (!w.value) {
                Result<uint64_t> t = werfen(realm, ERR_TYPE, FAILED_TO_LOAD);
                if (!t.ok()) return {t.status, nullptr};
            }
            return {STATUS_OK, nullptr};
        }
        if (zustand == MODUL_AUFGESCHOBEN && !g_modul.vorlauf) {
            Result<uint8_t> r = modul_rumpf_nachholen(realm, rec, depth);
            if (!r.ok()) return {r.status, nullptr};
            return {STATUS_OK, abrupt(realm) ? nullptr : rec};
        }
        return {STATUS_OK, rec};  // loading (a cycle), evaluated, or deferred in pass one
    }
    // Comes after the lookup, so only modules new to the table are limited. A module at exactly
    // MODUL_TIEFE_MAX is still loaded, one level further is not.
    if (depth > MODUL_TIEFE_MAX) {
        Result<uint64_t> t = werfen(realm, ERR_RANGE, TOO_DEEP);
        return {t.status, nullptr};
    }
    // The address is needed again after nested loads have run and while the base is being
    // replaced, so it must not depend on the caller's bytes staying as they are.
    Puffer adresse;
    mem::buf_append(adresse.b, addr, len);
    Result<JsObj*> made = modul_anlegen(realm, key.value, 0);
    if (!made.ok()) return made;
    if (abrupt(realm)) return {STATUS_OK, nullptr};
    rec = made.value;
    // Has to be set before the imports are walked. A dependency that leads back here then finds
    // the record in this state and takes it as it is, which ends the recursion of a cycle.
    modul_zustand_setzen(rec, MODUL_LAEDT);

    uint32_t prog = 0;
    {
        // The source text is freed at the end of this block, before the walk goes down, so a long
        // import chain does not hold the text of each module on it.
        Puffer quelle;
        const ModuleFetchHook* hook = c.module_fetch_hook ? c.module_fetch_hook : &modul_holer_stub_rec;
        if (!hook->code(c.module_fetch_data, realm, adresse.b.ptr, adresse.b.len, &quelle.b, hook)) {
            modul_zustand_setzen(rec, MODUL_FEHLER);
            g_modul.ladefehler = 1;
            modul_elemfehler_merken(rec);
            Result<uint64_t> t = werfen(realm, ERR_TYPE, FETCH_FAILED);
            return {t.status, nullptr};
        }
        prog = modul_zerteilen(realm, quelle.b.ptr, quelle.b.len);
    }
    // Node 0 stands for a failed parse. Unlike a failed fetch, the SyntaxError is also stored on
    // the record, while it is still pending.
    if (prog == 0) {
        modul_zustand_setzen(rec, MODUL_FEHLER);
        g_modul.ladefehler = 1;
        modul_elemfehler_merken(rec);
        Result<uint64_t> t = werfen(realm, ERR_SYNTAX, PARSE_FAILED);
        if (!t.ok()) return {t.status, nullptr};
        Result<uint8_t> m = modul_fehler_merken(realm, rec);
        return {m.status, nullptr};
    }
    // Only the low 32 bits take the program node, the upper half is kept: 0x500000000 with prog 42
    // becomes 0x50000002A.
    val::full(rec)->node = (val::full(rec)->node & ~uint64_t(0xFFFFFFFF)) | prog;
    Result<val::Env*> env = val::env_new(realm, realm->global_env, val::ENV_DECLARATIVE);
    if (!env.ok()) return {env.status, nullptr};
    gc::set(rec, &val::full(rec)->slot_a, reinterpret_cast<uint64_t>(env.value));
    {
        // A deferred body runs in a later call, when adresse is gone; modul_rumpf_nachholen gets
        // the address back from the record.
        static const uint8_t url[] = "url";
        Result<uint64_t> uk = modul_schluessel(realm, url, 3);
        if (!uk.ok()) return {uk.status, nullptr};
        Result<JsStr*> us = val::str_from_ascii(realm, adresse.b.ptr, adresse.b.len);
        if (!us.ok()) return {us.status, nullptr};
        uint32_t st = define_value(realm, rec, uk.value, val::as_value(us.value), 7);
        if (st != STATUS_OK) return {st, nullptr};
    }
    // The export names are entered before the imports are walked, so a module in a cycle that
    // receives this half-loaded record can already find them. The values follow after the body, in
    // modul_ausfuhr_werte.
    Result<uint8_t> names = modul_ausfuhr_namen(realm, rec, env.value, prog);
    if (!names.ok()) return {names.status, nullptr};

    // An import() in a body also arrives with depth 0. Bodies run only while vorlauf is 0, so
    // setting it to 1 and back to 0 is enough and no older value has to be saved.
    if (depth == 0 && !g_modul.vorlauf) {
        g_modul.vorlauf = 1;
        Result<uint8_t> eins = modul_einfuhren(realm, rec, env.value, prog, adresse.b.ptr, adresse.b.len, depth);
        // Cleared before the result is looked at, so that a failure cannot leave the loader in
        // pass one, where no body would run.
        g_modul.vorlauf = 0;
        if (!eins.ok()) return {eins.status, nullptr};
        if (abrupt(realm)) {
            fehlgeschlagen(rec);
            return {STATUS_OK, nullptr};
        }
    }
    // For the start of a graph this is pass two, which runs the deferred bodies of its
    // dependencies. For a module first met in pass one it is the walk further down, with the
    // bodies still held back.
    Result<uint8_t> ein = modul_einfuhren(realm, rec, env.value, prog, adresse.b.ptr, adresse.b.len, depth);
    if (!ein.ok()) return {ein.status, nullptr};
    if (abrupt(realm)) {
        fehlgeschlagen(rec);
        return {STATUS_OK, nullptr};
    }

    // While the body runs, import() and import.meta take their address from the base, so it has to
    // be this module's own. It goes back before the result is tested, so both outcomes restore it.
    BasisSicherung basis;
    modul_basis_setzen(adresse.b.ptr, adresse.b.len);
    Result<uint8_t> lauf = rumpf_laufen(realm, rec, env.value, prog);
    basis.zurueck();
    if (!lauf.ok()) return {lauf.status, nullptr};
    // The error is kept on the record, so a later import of this module fails with it instead of
    // running the body a second time.
    if (wirft(realm)) {
        modul_zustand_setzen(rec, MODUL_FEHLER);
        Result<uint8_t> m = modul_fehler_merken(realm, rec);
        return {m.status, nullptr};
    }
    c.state = ST_NORMAL;
    if (g_modul.vorlauf) {
        modul_zustand_setzen(rec, MODUL_AUFGESCHOBEN);
        return {STATUS_OK, rec};
    }
    // Export values can be taken only now, because the body is what computes them.
    Result<uint8_t> werte = modul_ausfuhr_werte(realm, rec, env.value);
    if (!werte.ok()) return {werte.status, nullptr};
    modul_zustand_setzen(rec, MODUL_FERTIG);
    return {STATUS_OK, rec};
}

// Works through the statements in source order, which is also the order in which sibling
// dependencies are loaded and run. Answers 1 when all are bound, 0 when one of them failed with an
// exception pending.
Result<uint8_t> modul_einfuhren(Realm* realm, JsObj* rec, val::Env* env, uint32_t prog, const uint8_t* addr,
                                uint64_t len, uint64_t depth) {
    const AstStore& s = *val::realm_ast(realm);
    uint32_t start = ast::ast_a(s, prog);
    uint32_t count = ast::ast_b(s, prog);
    for (uint32_t i = 0; i < count; i++) {
        uint32_t stmt = ast::ast_list_at(s, start, i);
        uint32_t kind = ast::ast_kind(s, stmt);
        // Each statement kind keeps its source string in a different child. An export without a
        // "from" part has 0 there and is skipped, since it depends on no other module.
        uint32_t quelle = kind == ast::IMPORT_DECLARATION   ? ast::ast_c(s, stmt)
                          : kind == ast::EXPORT_ALL         ? ast::ast_a(s, stmt)
                          : kind == ast::EXPORT_DECLARATION ? ast::ast_d(s, stmt)
                                                            : 0;
        if (quelle == 0 || ast::ast_kind(s, quelle) != ast::STRING_LITERAL) continue;
        Puffer name;
        Puffer ziel;
        modul_name_bytes(realm, quelle, name.b);
        // Resolved against the address of the importing module, passed in as addr, and not against
        // g_modul.basis, which during pass one still belongs to someone else.
        if (!modul_adresse_roh(addr, len, name.b.ptr, name.b.len, ziel.b, 1)) {
            static const char prefix[] = "a module specifier cannot be resolved: ";
            Puffer msg;
            mem::buf_append(msg.b, prefix, sizeof prefix - 1);
            mem::buf_append(msg.b, name.b.ptr, name.b.len);
            Result<uint64_t> t =
                throw_error(realm, ERR_TYPE, reinterpret_cast<const char*>(msg.b.ptr), msg.b.len);
            return {t.status, 0};
        }
        Result<JsObj*> dep = modul_bereit(realm, ziel.b.ptr, ziel.b.len, depth + 1);
        if (!dep.ok()) return {dep.status, 0};
        if (abrupt(realm) || dep.value == nullptr) return {STATUS_OK, 0};
        // In a graph started at depth 0 both passes come through here, so these calls run twice
        // for the same statement and have to bear the repetition.
        Result<uint8_t> r = kind == ast::IMPORT_DECLARATION ? modul_binden(realm, env, stmt, dep.value)
                            : kind == ast::EXPORT_ALL       ? modul_stern_ausfuhr(realm, rec, stmt, dep.value)
                                                            : modul_weiter_ausfuhr(realm, rec, stmt, dep.value);
        if (!r.ok()) return r;
        if (abrupt(realm)) return {STATUS_OK, 0};
    }
    return {STATUS_OK, 1};
}

// Pass two for one dependency: the imports are walked again first, which runs their deferred
// bodies, and then this body runs. A record without a program or environment has nothing to run
// and counts as finished.
Result<uint8_t> modul_rumpf_nachholen(Realm* realm, JsObj* rec, uint64_t depth) {
    uint32_t prog = modul_prog(rec);
    val::Env* env = env_of(rec);
    if (prog == 0 || env == nullptr) {
        modul_zustand_setzen(rec, MODUL_FERTIG);
        return {STATUS_OK, 1};
    }
    // Leaves the deferred state before the imports are walked. A cycle that comes back here then
    // takes the record as loading and does not start the same body twice.
    modul_zustand_setzen(rec, MODUL_LAEDT);
    Puffer url;
    Result<uint8_t> hat = modul_url_bytes(realm, rec, url.b);
    if (!hat.ok()) return hat;
    BasisSicherung basis;
    if (hat.value) modul_basis_setzen(url.b.ptr, url.b.len);
    Result<uint8_t> ein = modul_einfuhren(realm, rec, env, prog, url.b.ptr, url.b.len, depth + 1);
    if (!ein.ok()) return ein;
    if (abrupt(realm)) {
        basis.zurueck();
        fehlgeschlagen(rec);
        return {STATUS_OK, 0};
    }
    Result<uint8_t> lauf = rumpf_laufen(realm, rec, env, prog);
    basis.zurueck();
    if (!lauf.ok()) return lauf;
    if (wirft(realm)) {
        modul_zustand_setzen(rec, MODUL_FEHLER);
        Result<uint8_t> m = modul_fehler_merken(realm, rec);
        return {m.status, 0};
    }
    realm->ctx->state = ST_NORMAL;
    Result<uint8_t> werte = modul_ausfuhr_werte(realm, rec, env);
    if (!werte.ok()) return werte;
    modul_zustand_setzen(rec, MODUL_FERTIG);
    return {STATUS_OK, 1};
}

// Answers 1 only when the body ran to its end. A failed parse, a failed import and an exception in
// the body all answer 0 with no exception left pending.
Result<uint8_t> modul_skript_lauf(Realm* realm, const uint8_t* src, uint64_t len, const uint8_t* doc,
                                  uint64_t doc_len) {
    if (modul_wurzeln() != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    uint32_t prog = modul_zerteilen(realm, src, len);
    if (prog == 0) return {STATUS_OK, 0};
    Result<val::Env*> env = val::env_new(realm, realm->global_env, val::ENV_DECLARATIVE);
    if (!env.ok()) return {env.status, 0};
    // Not entered in the module table and without "url": nothing can import an inline module.
    Result<JsObj*> ns = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
    if (!ns.ok()) return {ns.status, 0};
    val::obj_set_proto(ns.value, nullptr);
    Result<JsObj*> rec = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
    if (!rec.ok()) return {rec.status, 0};
    // slot_b holds the namespace object and slot_a the environment, the same places the functions
    // above read for a module from the table.
    gc::set(rec.value, &rec.value->slot_b, val::as_value(ns.value));
    gc::set(rec.value, &val::full(rec.value)->slot_a, reinterpret_cast<uint64_t>(env.value));
    val::full(rec.value)->node = prog;
    modul_zustand_setzen(rec.value, MODUL_LAEDT);
    Result<uint8_t> names = modul_ausfuhr_namen(realm, rec.value, env.value, prog);
    if (!names.ok()) return names;
    // The document address may be the base's own bytes; the imports resolve against a copy.
    Puffer dok;
    mem::buf_append(dok.b, doc, doc_len);
    // The base is not put back at the end, so an import() that runs after the script still
    // resolves against the document.
    modul_basis_setzen(dok.b.ptr, dok.b.len);
    // The dependencies arrive at depth 1 with vorlauf 0, so there is no pass one: each is loaded
    // and its body run before the next import statement is looked at.
    Result<uint8_t> ein = modul_einfuhren(realm, rec.value, env.value, prog, dok.b.ptr, dok.b.len, 0);
    if (!ein.ok()) return ein;
    if (abrupt(realm)) {
        realm->ctx->state = ST_NORMAL;
        modul_zustand_setzen(rec.value, MODUL_FEHLER);
        return {STATUS_OK, 0};
    }
    Result<uint8_t> lauf = rumpf_laufen(realm, rec.value, env.value, prog);
    if (!lauf.ok()) return lauf;
    if (wirft(realm)) {
        modul_zustand_setzen(rec.value, MODUL_FEHLER);
        return {STATUS_OK, 0};
    }
    realm->ctx->state = ST_NORMAL;
    Result<uint8_t> werte = modul_ausfuhr_werte(realm, rec.value, env.value);
    if (!werte.ok()) return werte;
    modul_zustand_setzen(rec.value, MODUL_FERTIG);
    return {STATUS_OK, 1};
}

// The exception does not reach the caller: its value moves to letzter_fehler and the state is
// cleared. The kind is 1 if any load failed during the run, for example a dependency that could
// not be fetched, and 2 if a body threw.
Result<uint8_t> modul_datei_lauf(Realm* realm, const uint8_t* addr, uint64_t len) {
    modul_fehler_zuruecksetzen();
    if (modul_wurzeln() != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    Puffer adresse;
    mem::buf_append(adresse.b, addr, len);
    Result<JsObj*> r = modul_bereit(realm, adresse.b.ptr, adresse.b.len, 0);
    if (!r.ok()) return {r.status, 0};
    if (abrupt(realm)) {
        g_modul.letzter_fehler = realm->completion;
        g_modul.letzter_fehler_art = g_modul.ladefehler ? 1 : 2;
        realm->ctx->state = ST_NORMAL;
        return {STATUS_OK, 0};
    }
    return {STATUS_OK, uint8_t(r.value != nullptr)};
}

// Answers the namespace object itself, not a promise; modul_import_versprechen wraps it. With an
// exception pending the value is undefined, so callers test abrupt first.
Result<uint64_t> modul_dyn_import(Realm* realm, uint64_t spec) {
    Value undef = val::realm_undefined(realm);
    Result<uint64_t> s = to_string(realm, spec);
    if (!s.ok()) return s;
    if (abrupt(realm)) return {STATUS_OK, undef};
    Puffer bytes;
    Puffer ziel;
    modul_str_bytes(realm, s.value, bytes.b);
    if (!modul_adresse(g_modul.basis, g_modul.basis_len, bytes.b.ptr, bytes.b.len, ziel.b)) {
        Result<uint64_t> t = werfen(realm, ERR_TYPE, UNRESOLVED);
        return {t.status, undef};
    }
    Result<JsObj*> r = modul_bereit(realm, ziel.b.ptr, ziel.b.len, 0);
    if (!r.ok()) return {r.status, undef};
    if (abrupt(realm) || r.value == nullptr) return {STATUS_OK, undef};
    // A module can import() itself or one that is waiting for it. The script then holds the
    // namespace before the export values are filled in, and this is noted on the record.
    if (modul_zustand(r.value) == MODUL_LAEDT) modul_ns_gesehen_merken(r.value);
    return {STATUS_OK, r.value->slot_b};
}

Result<uint64_t> modul_import_versprechen(Realm* realm, uint64_t spec) {
    InterpCtx& c = *realm->ctx;
    // import() answers a promise; until a promise maker is installed there is none to give, and
    // a value in its place would mislead the script.
    if (!c.module_promise_set || c.module_promise_hook == nullptr) return werfen(realm, ERR_TYPE, NO_PROMISES);
    // The promise maker is tested first, so without one no module is loaded at all. An exception
    // from here on becomes a rejection; a failed status is still returned as such.
    Result<uint64_t> ns = modul_dyn_import(realm, spec);
    if (!ns.ok()) return ns;
    uint8_t rejected = 0;
    Value v = ns.value;
    if (abrupt(realm)) {
        v = realm->completion;
        // The exception now travels as the value v, so the state has to be normal again before the
        // hook runs.
        c.state = ST_NORMAL;
        rejected = 1;
    }
    return c.module_promise_hook->code(realm, v, rejected, c.module_promise_hook);
}

Result<uint64_t> modul_meta(Realm* realm) {
    Result<JsObj*> o = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
    if (!o.ok()) return {o.status, 0};
    static const uint8_t url[] = "url";
    Result<uint64_t> k = modul_schluessel(realm, url, 3);
    if (!k.ok()) return k;
    // Inside a module body the base is that module's address, so "url" names the running module;
    // in an inline script it is the document's address.
    Result<JsStr*> s = val::str_from_ascii(realm, g_modul.basis, g_modul.basis_len);
    if (!s.ok()) return {s.status, 0};
    uint32_t st = define_value(realm, o.value, k.value, val::as_value(s.value), 7);
    return {st, val::as_value(o.value)};
}

void modul_versprechen_setzen(Realm* realm, const ModulePromiseHook* hook) {
    InterpCtx* c = realm->ctx;
    // Flag and hook change together: a null hook installs the stub and clears the flag, and
    // modul_import_versprechen then throws instead of calling it.
    c->module_promise_hook = hook ? hook : &modul_versprechen_stub_rec;
    c->module_promise_set = hook ? 1 : 0;
}

}  // namespace interp
