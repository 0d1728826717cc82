// Module exports: the namespace object of a module, its export list and star-origin list, and
// the binding of an importing module's names from an exporting module's namespace object.
#include "js/front/ast.h"
#include "js/interp/interp.h"
#include "js/interp/interp_modul_intern.h"

namespace interp {

using val::Value;

namespace {

constexpr uint64_t NS_ATTRS = val::ATTR_WRITABLE | val::ATTR_ENUMERABLE;
constexpr uint64_t HERKUNFT_MEHRDEUTIG = 1;

constexpr char AMBIGUOUS[] = "ambiguous star export of an imported nam";
constexpr char MISSING[] = "a module does not export the name ";

JsObj* ns_of(const JsObj* rec) { return rec ? val::as_obj(rec->slot_b) : nullptr; }
val::Env* env_of(const JsObj* rec) { return rec ? reinterpret_cast<val::Env*>(val::full(rec)->slot_a) : nullptr; }
JsObj* traeger_of(const JsObj* rec) { return rec ? val::as_obj(val::full(rec)->slot_c) : nullptr; }

// The export holder keeps plain words: slot_a the export list (pairs of exported name id and
// local name id, in declaration order), slot_b the star-origin map (key word -> origin), slot_c
// the exported names' keys (key word -> 1). Maps, so that a module with many thousands of
// exports links in linear time.
Result<JsObj*> traeger(Realm* realm, JsObj* rec) {
    JsObj* h = traeger_of(rec);
    if (h != nullptr) return {STATUS_OK, h};
    Result<JsObj*> o = val::obj_new_proto(realm, nullptr);
    if (!o.ok()) return o;
    Result<gc::GcVec*> list = gc::vec_new(gc::VEC_WORDS);
    if (!list.ok()) return {list.status, nullptr};
    gc::set(o.value, &val::full(o.value)->slot_a, reinterpret_cast<uint64_t>(list.value));
    Result<gc::GcMap*> stars = gc::map_new(0);
    if (!stars.ok()) return {stars.status, nullptr};
    gc::set(o.value, &o.value->slot_b, reinterpret_cast<uint64_t>(stars.value));
    Result<gc::GcMap*> own = gc::map_new(0);
    if (!own.ok()) return {own.status, nullptr};
    gc::set(o.value, &val::full(o.value)->slot_c, reinterpret_cast<uint64_t>(own.value));
    gc::set(rec, &val::full(rec)->slot_c, val::as_value(o.value));
    return o;
}

gc::GcMap* stern_karte(const JsObj* rec) {
    JsObj* h = traeger_of(rec);
    return h ? reinterpret_cast<gc::GcMap*>(h->slot_b) : nullptr;
}

gc::GcVec* ausfuhr_liste(const JsObj* rec) {
    JsObj* h = traeger_of(rec);
    return h ? reinterpret_cast<gc::GcVec*>(val::full(h)->slot_a) : nullptr;
}

// The initialised binding of a name in this environment alone; false when there is none or it
// is still in its temporal dead zone (a namespace never shows the gap value).
bool bindung(const Realm* realm, val::Env* env, uint64_t key, Value* out) {
    int64_t slot = val::env_lookup(env, key);
    if (slot < 0) return false;
    Value v = val::env_get_slot(env, uint64_t(slot));
    if (v == val::realm_gap(realm) || (val::env_slot_flags(env, uint64_t(slot)) & val::BIND_INITIALISED) == 0)
        return false;
    *out = v;
    return true;
}

// Copies the current value of every pair of the export list into the namespace object. A copy
// while the module runs takes a budget step per pair: a hostile module could otherwise make each
// of many thousands of export statements copy all of them.
Result<uint8_t> paare_kopieren(Realm* realm, JsObj* rec, val::Env* env, JsObj* ns, bool steps) {
    gc::GcVec* list = ausfuhr_liste(rec);
    uint64_t n = gc::vec_len(list) / 2;
    for (uint64_t i = 0; i < n; i++) {
        if (steps && !step(realm, *realm->ctx)) return {STATUS_OK, 0};
        uint32_t exported = uint32_t(gc::vec_get(list, 2 * i));
        uint32_t local = uint32_t(gc::vec_get(list, 2 * i + 1));
        Result<uint64_t> lk = val::key_for_name(realm, local);
        if (!lk.ok()) return {lk.status, 0};
        Value v = 0;
        if (!bindung(realm, env, lk.value, &v)) continue;
        Result<uint64_t> ek = val::key_for_name(realm, exported);
        if (!ek.ok()) return {ek.status, 0};
        uint32_t st = define_value(realm, ns, ek.value, v, NS_ATTRS);
        if (st != STATUS_OK) return {st, 0};
    }
    return {STATUS_OK, 1};
}

// Throws the SyntaxError for an imported name the exporter does not provide.
Result<uint8_t> fehlt(Realm* realm, uint64_t key) {
    Result<JsStr*> pre = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(MISSING), sizeof MISSING - 1);
    if (!pre.ok()) return {pre.status, 0};
    JsStr* name = val::as_str(val::key_name_str(realm, key));
    JsStr* msg = pre.value;
    if (name != nullptr) {
        Result<JsStr*> c = val::str_concat(realm, pre.value, name);
        if (!c.ok()) return {c.status, 0};
        msg = c.value;
    }
    Result<uint64_t> e = make_error_str(realm, ERR_SYNTAX, val::as_value(msg));
    if (!e.ok()) return {e.status, 0};
    throw_value(realm, e.value);
    return {STATUS_OK, 0};
}

// The exporter's value of an imported name. ECMA-262 §16.2.1.6.3: an import the exporter does
// not provide, or provides ambiguously, is a SyntaxError. An exporter still loading (a cycle)
// may not have made its star exports yet, so there a missing name reads as undefined.
Result<uint64_t> einfuhr_wert(Realm* realm, JsObj* exporter, JsObj* ns, uint64_t key) {
    Result<uint64_t> o = modul_stern_herkunft(realm, exporter, key);
    if (!o.ok()) return o;
    if (o.value == HERKUNFT_MEHRDEUTIG) {
        Result<uint64_t> t = throw_error(realm, ERR_SYNTAX, AMBIGUOUS, sizeof AMBIGUOUS - 1);
        return {t.status, 0};
    }
    if (val::obj_get_own(ns, key) == nullptr && modul_zustand(exporter) != MODUL_LAEDT) {
        Result<uint8_t> t = fehlt(realm, key);
        return {t.status, 0};
    }
    return get_prop(realm, val::as_value(ns), key);
}

uint32_t ident_name(const AstStore& s, uint32_t node) {
    return ast::ast_kind(s, node) == ast::IDENTIFIER ? ast::ast_a(s, node) : ast::NO_NAME;
}

}  // namespace

// ---- Export names at load ---------------------------------------------------------------------

Result<uint8_t> modul_ausfuhr_merken(Realm* realm, JsObj* rec, val::Env*, const uint8_t* name, uint64_t len) {
    JsObj* ns = ns_of(rec);
    if (ns == nullptr) return {STATUS_OK, 1};
    Result<uint64_t> k = modul_schluessel(realm, name, len);
    if (!k.ok()) return {k.status, 0};
    uint32_t st = define_value(realm, ns, k.value, val::realm_undefined(realm), NS_ATTRS);
    return {st, uint8_t(st == STATUS_OK)};
}

Result<uint8_t> modul_ausfuhr_name(Realm* realm, JsObj* rec, val::Env*, uint32_t exported, uint32_t local) {
    // A name written as a string literal has no name id and is not exported.
    if (exported == ast::NO_NAME || local == ast::NO_NAME) return {STATUS_OK, 1};
    JsObj* ns = ns_of(rec);
    if (ns != nullptr) {
        Result<uint64_t> k = val::key_for_name(realm, exported);
        if (!k.ok()) return {k.status, 0};
        uint32_t st = define_value(realm, ns, k.value, val::realm_undefined(realm), NS_ATTRS);
        if (st != STATUS_OK) return {st, 0};
    }
    Result<JsObj*> h = traeger(realm, rec);
    if (!h.ok()) return {h.status, 0};
    gc::GcVec* list = reinterpret_cast<gc::GcVec*>(val::full(h.value)->slot_a);
    if (gc::vec_push(list, exported) != STATUS_OK || gc::vec_push(list, local) != STATUS_OK)
        return {STATUS_NO_MEMORY, 0};
    Result<uint64_t> k = val::key_for_name(realm, exported);
    if (!k.ok()) return {k.status, 0};
    if (gc::map_put(reinterpret_cast<gc::GcMap*>(val::full(h.value)->slot_c), k.value, 1) != STATUS_OK)
        return {STATUS_NO_MEMORY, 0};
    return {STATUS_OK, 1};
}

Result<uint8_t> modul_ausfuhr_aus_dekl(Realm* realm, JsObj* rec, val::Env* env, uint32_t decl) {
    const AstStore& s = *val::realm_ast(realm);
    uint32_t kind = ast::ast_kind(s, decl);
    if (kind == ast::FUNCTION || kind == ast::CLASS) {
        uint32_t name = ident_name(s, ast::ast_a(s, decl));
        if (name == ast::NO_NAME) return {STATUS_OK, 1};
        return modul_ausfuhr_name(realm, rec, env, name, name);
    }
    if (kind != ast::VARIABLE_DECLARATION) return {STATUS_OK, 1};
    uint32_t start = ast::ast_b(s, decl);
    uint32_t count = ast::ast_c(s, decl);
    for (uint32_t i = 0; i < count; i++) {
        uint32_t d = ast::ast_list_at(s, start, i);
        uint32_t name = ident_name(s, ast::ast_a(s, d));
        if (name == ast::NO_NAME) continue;  // destructuring targets are not entered
        Result<uint8_t> r = modul_ausfuhr_name(realm, rec, env, name, name);
        if (!r.ok()) return r;
    }
    return {STATUS_OK, 1};
}

Result<uint8_t> modul_ausfuhr_namen(Realm* realm, JsObj* rec, val::Env* env, uint32_t prog) {
    const AstStore* store = val::realm_ast(realm);
    if (store == nullptr) return {STATUS_OK, 1};
    uint32_t start = ast::ast_a(*store, prog);
    uint32_t count = ast::ast_b(*store, prog);
    for (uint32_t i = 0; i < count; i++) {
        uint32_t stmt = ast::ast_list_at(*store, start, i);
        uint32_t kind = ast::ast_kind(*store, stmt);
        if (kind == ast::EXPORT_DEFAULT) {
            static const uint8_t def[] = "default";
            Result<uint8_t> r = modul_ausfuhr_merken(realm, rec, env, def, 7);
            if (!r.ok()) return r;
        } else if (kind == ast::EXPORT_DECLARATION) {
            uint32_t list = ast::ast_b(*store, stmt);
            uint32_t n = ast::ast_c(*store, stmt);
            for (uint32_t j = 0; j < n; j++) {
                uint32_t spec = ast::ast_list_at(*store, list, j);
                Result<uint8_t> r =
                    modul_ausfuhr_name(realm, rec, env, ast::ast_b(*store, spec), ast::ast_a(*store, spec));
                if (!r.ok()) return r;
            }
            uint32_t decl = ast::ast_a(*store, stmt);
            if (decl != 0) {
                Result<uint8_t> r = modul_ausfuhr_aus_dekl(realm, rec, env, decl);
                if (!r.ok()) return r;
            }
        }
    }
    return {STATUS_OK, 1};
}

Result<uint64_t> modul_default_key(Realm* realm) {
    static const uint8_t def[] = "default";
    return modul_schluessel(realm, def, 7);
}

// ---- Copying values in --------------------------------------------------------------------------

// Only a namespace that left its module while that module was loading (a cycle, or import() of
// a module from its own body) can be read before the body ends; the others are filled once,
// when it has run.
Result<uint8_t> modul_ns_auffrischen(Realm* realm, JsObj* rec) {
    if (rec == nullptr || modul_zustand(rec) != MODUL_LAEDT || !modul_ns_gesehen(rec)) return {STATUS_OK, 1};
    val::Env* env = env_of(rec);
    JsObj* ns = ns_of(rec);
    if (env == nullptr || ns == nullptr || ausfuhr_liste(rec) == nullptr) return {STATUS_OK, 1};
    return paare_kopieren(realm, rec, env, ns, true);
}

Result<uint8_t> modul_ausfuhr_werte(Realm* realm, JsObj* rec, val::Env* env) {
    JsObj* ns = ns_of(rec);
    if (ns == nullptr || env == nullptr) return {STATUS_OK, 1};
    Result<uint64_t> dk = modul_default_key(realm);
    if (!dk.ok()) return {dk.status, 0};
    Value v = 0;
    if (bindung(realm, env, dk.value, &v)) {
        uint32_t st = define_value(realm, ns, dk.value, v, NS_ATTRS);
        if (st != STATUS_OK) return {st, 0};
    }
    return paare_kopieren(realm, rec, env, ns, false);
}

// ---- Import binding -------------------------------------------------------------------------------

Result<uint8_t> modul_slot_setzen(Realm* realm, val::Env* env, uint32_t name_id, uint64_t value) {
    Result<uint64_t> k = val::key_for_name(realm, name_id);
    if (!k.ok()) return {k.status, 0};
    Result<int64_t> slot = val::env_declare(realm, env, k.value, val::BIND_MUTABLE | val::BIND_INITIALISED);
    if (!slot.ok()) return {slot.status, 0};
    val::env_set_flags(env, uint64_t(slot.value), val::BIND_MUTABLE | val::BIND_INITIALISED);
    val::env_set_slot(env, uint64_t(slot.value), value);
    return {STATUS_OK, 1};
}

Result<uint8_t> modul_binden(Realm* realm, val::Env* env, uint32_t decl, JsObj* exporter) {
    if (exporter != nullptr && modul_zustand(exporter) == MODUL_LAEDT) modul_ns_gesehen_merken(exporter);
    Result<uint8_t> fr = modul_ns_auffrischen(realm, exporter);
    if (!fr.ok() || !fr.value) return fr;
    JsObj* ns = ns_of(exporter);
    if (ns == nullptr) return {STATUS_OK, 1};
    const AstStore& s = *val::realm_ast(realm);
    uint32_t start = ast::ast_a(s, decl);
    uint32_t count = ast::ast_b(s, decl);
    for (uint32_t i = 0; i < count; i++) {
        uint32_t spec = ast::ast_list_at(s, start, i);
        uint32_t kind = ast::ast_kind(s, spec);
        uint32_t local = ident_name(s, kind == ast::IMPORT_SPECIFIER ? ast::ast_b(s, spec) : ast::ast_a(s, spec));
        if (local == ast::NO_NAME) continue;
        Value v = val::as_value(ns);
        if (kind == ast::IMPORT_DEFAULT_SPECIFIER || kind == ast::IMPORT_SPECIFIER) {
            Result<uint64_t> k = {STATUS_OK, 0};
            if (kind == ast::IMPORT_DEFAULT_SPECIFIER) {
                k = modul_default_key(realm);
            } else if (ast::ast_a(s, spec) != ast::NO_NAME) {
                k = val::key_for_name(realm, ast::ast_a(s, spec));
            }
            if (!k.ok()) return {k.status, 0};
            if (k.value == 0) {
                v = val::realm_undefined(realm);
            } else {
                Result<uint64_t> r = einfuhr_wert(realm, exporter, ns, k.value);
                if (!r.ok()) return {r.status, 0};
                if (abrupt(realm)) return {STATUS_OK, 0};
                v = r.value;
            }
        } else if (kind != ast::IMPORT_NAMESPACE_SPECIFIER) {
            continue;
        }
        Result<uint8_t> b = modul_slot_setzen(realm, env, local, v);
        if (!b.ok()) return b;
    }
    return {STATUS_OK, 1};
}

// ---- Star exports and named re-exports ------------------------------------------------------------

Result<uint64_t> modul_schluessel_von(Realm* realm, JsObj* rec) {
    static const uint8_t url[] = "url";
    Result<uint64_t> k = modul_schluessel(realm, url, 3);
    if (!k.ok()) return k;
    Prop* p = val::obj_get_own(rec, k.value);
    if (p == nullptr || val::prop_is_accessor(p)) return {STATUS_OK, 0};
    JsStr* s = val::as_str(val::prop_value(p));
    if (s == nullptr) return {STATUS_OK, 0};
    return val::key_for_str(realm, s);
}

Result<uint8_t> modul_ist_lokale_ausfuhr(Realm*, JsObj* rec, uint64_t key) {
    JsObj* h = traeger_of(rec);
    uint64_t v = 0;
    return {STATUS_OK, uint8_t(h != nullptr && gc::map_get(reinterpret_cast<gc::GcMap*>(val::full(h)->slot_c), key, &v))};
}

Result<gc::GcMap*> modul_stern_traeger(Realm* realm, JsObj* rec) {
    Result<JsObj*> h = traeger(realm, rec);
    if (!h.ok()) return {h.status, nullptr};
    return {STATUS_OK, reinterpret_cast<gc::GcMap*>(h.value->slot_b)};
}

Result<uint64_t> modul_stern_herkunft(Realm*, JsObj* rec, uint64_t key) {
    uint64_t v = 0;
    gc::GcMap* stars = stern_karte(rec);
    return {STATUS_OK, stars != nullptr && gc::map_get(stars, key, &v) ? v : 0};
}

Result<uint8_t> modul_stern_setzen(Realm* realm, JsObj* rec, uint64_t key, uint64_t origin) {
    Result<gc::GcMap*> stars = modul_stern_traeger(realm, rec);
    if (!stars.ok()) return {stars.status, 0};
    if (gc::map_put(stars.value, key, origin) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    return {STATUS_OK, 1};
}

Result<uint8_t> modul_stern_ausfuhr(Realm* realm, JsObj* rec, uint32_t stmt, JsObj* exporter) {
    JsObj* src = ns_of(exporter);
    JsObj* dst = ns_of(rec);
    if (src == nullptr || dst == nullptr) return {STATUS_OK, 1};
    const AstStore& s = *val::realm_ast(realm);
    uint32_t as_name = ast::ast_b(s, stmt);
    if (as_name == ast::NO_NAME) return {STATUS_OK, 1};
    if (as_name != 0) {
        Result<uint64_t> k = val::key_for_name(realm, as_name);
        if (!k.ok()) return {k.status, 0};
        uint32_t st = define_value(realm, dst, k.value, val::as_value(src), NS_ATTRS);
        return {st, uint8_t(st == STATUS_OK)};
    }
    Result<uint64_t> kd = modul_schluessel_von(realm, exporter);
    if (!kd.ok()) return {kd.status, 0};
    Result<uint64_t> km = modul_schluessel_von(realm, rec);
    if (!km.ok()) return {km.status, 0};
    if (kd.value != 0 && kd.value == km.value) return {STATUS_OK, 1};
    // Names already ambiguous stay out of the namespace.
    Result<gc::GcMap*> stars = modul_stern_traeger(realm, rec);
    if (!stars.ok()) return {stars.status, 0};
    uint64_t pos = 0, key = 0, origin0 = 0;
    while (gc::map_next(stars.value, &pos, &key, &origin0)) {
        if (origin0 != HERKUNFT_MEHRDEUTIG) continue;
        Result<uint8_t> own = modul_ist_lokale_ausfuhr(realm, rec, key);
        if (!own.value) val::obj_delete_own(dst, key);
    }
    Result<uint64_t> dk = modul_default_key(realm);
    if (!dk.ok()) return {dk.status, 0};
    Result<gc::GcVec*> keys = own_string_keys_v(realm, src);
    if (!keys.ok()) return {keys.status, 0};
    uint64_t count = gc::vec_len(keys.value);
    for (uint64_t i = 0; i < count; i++) {
        uint64_t k = gc::vec_get(keys.value, i);
        if (k == dk.value) continue;
        Result<uint8_t> own = modul_ist_lokale_ausfuhr(realm, rec, k);
        if (!own.ok()) return own;
        if (own.value) continue;
        Result<uint64_t> o1 = modul_stern_herkunft(realm, rec, k);
        if (o1.value == HERKUNFT_MEHRDEUTIG) continue;
        Result<uint64_t> o2 = modul_stern_herkunft(realm, exporter, k);
        uint64_t origin = o2.value > HERKUNFT_MEHRDEUTIG ? o2.value : kd.value;
        if (o2.value == HERKUNFT_MEHRDEUTIG || (o1.value != 0 && o1.value != origin)) {
            Result<uint8_t> m = modul_stern_setzen(realm, rec, k, HERKUNFT_MEHRDEUTIG);
            if (!m.ok()) return m;
            val::obj_delete_own(dst, k);
            continue;
        }
        Result<uint64_t> v = get_prop(realm, val::as_value(src), k);
        if (!v.ok()) return {v.status, 0};
        if (abrupt(realm)) return {STATUS_OK, 0};
        uint32_t st = define_value(realm, dst, k, v.value, NS_ATTRS);
        if (st != STATUS_OK) return {st, 0};
        Result<uint8_t> m = modul_stern_setzen(realm, rec, k, origin);
        if (!m.ok()) return m;
    }
    return {STATUS_OK, 1};
}

Result<uint8_t> modul_weiter_ausfuhr(Realm* realm, JsObj* rec, uint32_t stmt, JsObj* exporter) {
    JsObj* src = ns_of(exporter);
    JsObj* dst = ns_of(rec);
    if (src == nullptr || dst == nullptr) return {STATUS_OK, 1};
    const AstStore& s = *val::realm_ast(realm);
    uint32_t list = ast::ast_b(s, stmt);
    uint32_t n = ast::ast_c(s, stmt);
    for (uint32_t i = 0; i < n; i++) {
        uint32_t spec = ast::ast_list_at(s, list, i);
        uint32_t imported = ast::ast_a(s, spec);
        uint32_t exported = ast::ast_b(s, spec);
        if (imported == ast::NO_NAME || exported == ast::NO_NAME) continue;
        Result<uint64_t> ik = val::key_for_name(realm, imported);
        if (!ik.ok()) return {ik.status, 0};
        Result<uint64_t> v = einfuhr_wert(realm, exporter, src, ik.value);
        if (!v.ok()) return {v.status, 0};
        if (abrupt(realm)) return {STATUS_OK, 0};
        Result<uint64_t> ek = val::key_for_name(realm, exported);
        if (!ek.ok()) return {ek.status, 0};
        uint32_t st = define_value(realm, dst, ek.value, v.value, NS_ATTRS);
        if (st != STATUS_OK) return {st, 0};
    }
    return {STATUS_OK, 1};
}

}  // namespace interp
