// The bytecode side of the JIT: the switches, the one-time readiness check with its layout
// self-test, the helper table generated code reads, the helpers, the two tier-up points and the
// call-site records. The JIT compiler itself installs its operations through jit_ops_setzen;
// without them the readiness check fails and every body stays in the interpreter.
#include <cstddef>
#include <initializer_list>

#include "foundation/math.h"
#include "js/front/ast.h"
#include "js/bytecode/bc_cc.h"
#include "js/interp/builtin_ids.h"
#include "js/bytecode/interp_bc.h"
#include "js/interp/interp_eval_fast.h"
#include "js/front/lex.h"
#include "js/regexp/regexp.h"
#include "js/objects/typed.h"
#include "js/value/val.h"

namespace interp {

using bc::BcState;

uint64_t g_jit_tafel[JIT_TABLE_WORDS];

namespace {

uint32_t g_an = 1;
uint32_t g_zaehlen = 0;
// The status a built-in's call through jh_nativ ended with (1 stopped or threw, 2 failure), which
// the call's slow path (jh_ruf, the next helper generated code calls) answers in place of a call.
uint64_t g_nativ_status = 0;
uint64_t g_kalt_zahl[256];
uint64_t g_zaehler[JIT_ZAEHLER_ANZAHL];
inline void zaehle(uint32_t i) {
    if (g_zaehlen) g_zaehler[i]++;
}
uint32_t g_bereit = 0;  // 0 unchecked, 1 ready, 2 unusable
uint32_t g_bereit_grund = 0;  // why the check failed: JIT_GRUND_*
uint8_t g_sonde = 0;
uint64_t g_stellen = 0;
// The last site jh_ruf sent back to its own fast path, and the callee: a second miss of the two
// in a row (its depth or stack test failed) takes the executor's call, so a retry is never repeated.
const uint64_t* g_wieder_stelle = nullptr;
uint64_t g_wieder_callee = 0;
const JitOps* g_ops = nullptr;
// The realm whose code is being translated (null outside a translation): what the translation
// asks of its syntax tree.
Realm* g_uebersetzt = nullptr;
// Code run by the eval built-in often runs its set-up loops for a few hundred turns and its
// functions for a few dozen calls, too few to repay their translation: a key of it (a loop head,
// or a body start with RUMPF_SCHLUESSEL) takes JIT_BUNDLE times the questions before it is
// translated. The questions of a bundle but its first are counted here alone: true for those;
// else, under eval, *platz is the key's entry for buendel_antwort.
constexpr uint32_t RUMPF_SCHLUESSEL = 0x80000000u;
inline bool jit_buendel(const Realm* realm, BcState& st, uint32_t key, uint64_t** platz) {
    if (realm->ctx->eval_depth == 0) return false;
    uint64_t* e = &st.jit_pre[(key ^ (key >> 5) ^ (key >> 31)) & (bc::JIT_PRE_SIZE - 1)];
    *platz = e;
    if ((*e >> 32) != key || uint32_t(*e) >= bc::JIT_BUNDLE - 1) return false;
    (*e)++;
    return true;
}
// After the JIT's answer to the first question of a bundle: a key whose code it made keeps its
// count at the end, asked at every turn.
inline void buendel_antwort(uint64_t* platz, uint32_t key, bool code) {
    if (platz != nullptr) *platz = (uint64_t(key) << 32) | (code ? bc::JIT_BUNDLE : 0);
}

// Code of st's JIT state for [start, end), translated with realm's syntax tree at hand.
// this_art: the low byte of the mode of the frames expected to run the code (0 unknown).
uint64_t rumpf_uebersetzen(Realm* realm, BcState& st, uint32_t start, uint32_t end, bool kante, uint64_t this_art,
                           const uint64_t* regs = nullptr) {
    g_uebersetzt = realm;
    const uint8_t art = uint8_t(this_art <= 0xFF ? this_art : 0);
    // A loop under eval is asked once per bundle of its back-edges (jit_buendel): the plain threshold.
    const uint64_t code = kante ? g_ops->jit_kante(st.jit, &st, start, end, realm->consts, 1, art, regs)
                                : g_ops->jit_rumpf(st.jit, &st, start, end, realm->consts, art);
    g_uebersetzt = nullptr;
    return code;
}

template <class T>
inline uint64_t adr(T fn) {
    return reinterpret_cast<uint64_t>(reinterpret_cast<void*>(fn));
}

inline uint64_t off_of(const void* rec, const void* field) {
    return uint64_t(static_cast<const uint8_t*>(field) - static_cast<const uint8_t*>(rec));
}

inline uint64_t word_at(const void* rec, uint64_t off) {
    return *reinterpret_cast<const uint64_t*>(static_cast<const uint8_t*>(rec) + off);
}
inline uint32_t u32_at(const void* rec, uint64_t off) {
    return *reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rec) + off);
}
inline uint8_t byte_at(const void* rec, uint64_t off) { return static_cast<const uint8_t*>(rec)[off]; }

void fill_table(Realm* realm, BcFrame& f) {
    uint64_t* t = g_jit_tafel;
    InterpCtx& c = *f.ctx;
    t[0] = jit_adr_kalt();
    t[1] = jit_adr_wahr();
    t[2] = jit_adr_kante();
    t[3] = off_of(&f, &f.bc);
    t[4] = off_of(&f, &f.ctx);
    t[5] = off_of(&f, &f.env);
    t[6] = off_of(&f, &f.pc);
    t[7] = off_of(&f, &f.constants);
    t[8] = off_of(&f, &f.undefined_value);
    t[9] = off_of(&f, &f.true_value);
    t[10] = off_of(&f, &f.false_value);
    t[12] = off_of(&c, &c.stack_edge);
    t[13] = off_of(f.bc, &f.bc->ic_words);
    t[14] = off_of(&f, &f.global_env);
    t[15] = off_of(realm, &realm->global_decls);
    t[16] = off_of(realm, &realm->global);
    t[17] = jit_adr_prop();
    t[19] = off_of(&f, &f.registers);
    t[20] = off_of(&f, &f.this_value);
    t[21] = off_of(&f, &f.mode);
    t[22] = off_of(&f, &f.strict);
    t[23] = off_of(&f, &f.result);
    t[24] = off_of(&f, &f.try_depth);
    t[25] = off_of(&c, &c.depth);
    t[26] = off_of(&c, &c.depth_limit);
    t[27] = off_of(&c, &c.call_count);
    t[28] = off_of(&c, &c.stop);
    t[29] = off_of(&c, &c.stack_top);
    t[30] = off_of(&c, &c.stack_size);
    t[31] = jit_adr_ruf();
    t[32] = jit_adr_budget();
    t[33] = jit_adr_weiter();
    t[34] = off_of(f.bc, &f.bc->ic_epoch);
    t[35] = reinterpret_cast<uint64_t>(gc::collections_addr());
    t[36] = STACK_RESERVE;
    t[37] = off_of(&c, &c.countdown);
    t[38] = jit_adr_text_vergleich();
    t[39] = jit_adr_instanz();
    t[41] = jit_adr_env();
    t[42] = 0;
    t[43] = jit_adr_proto();
    t[44] = jit_adr_zahl_box();
    t[45] = reinterpret_cast<uint64_t>(val::glob_epoch_adr());
    t[46] = jit_adr_neu();
    t[47] = jit_adr_ta_laenge();
    t[48] = jit_adr_name_lesen();
    t[49] = jit_adr_text_gleich();
    t[50] = jit_adr_eigenschaft();
    t[51] = jit_adr_name_schreiben();
    t[52] = jit_adr_element();
    t[53] = jit_adr_fwdapply();
    t[54] = jit_adr_neu_objekt();
    t[55] = jit_adr_anfuegen();
    t[57] = jit_adr_feld();
    t[40] = jit_adr_nativ();
    t[58] = jit_adr_ruf_env();
    t[59] = jit_adr_ruf_stopp();
    t[60] = val::num_class_slot();
    t[61] = off_of(f.bc, &f.bc->skip_memo);
    t[62] = jit_adr_verketten();
    t[63] = off_of(&c, &c.stack_edge_not);
    t[64] = jit_adr_schluessel();
    t[65] = off_of(realm, &realm->interned);
    t[66] = jit_adr_element_lesen();
    t[67] = jit_adr_zellen();
    t[68] = jit_adr_regexp();
    t[69] = jit_adr_in();
    t[70] = jit_adr_rest();
    t[71] = jit_adr_itnext();
    t[72] = jit_adr_newarr();
    t[73] = jit_adr_weiter_neu();
    t[74] = jit_adr_re_ruf();
    t[75] = jit_adr_re_exec();
    t[76] = jit_adr_nativ_fehl();
    t[77] = jit_adr_re_ersetzen();
    t[78] = off_of(realm, &realm->undef);
    t[79] = off_of(realm, &realm->consts);
    t[80] = jit_adr_fang();
}

// The keys of the names of the built-ins the generated code answers itself, of exec and replace,
// whose sites call their built-in far more often than anything else, then that of "Array", whose
// new it makes in line.
constexpr uint32_t NATIV_NAMEN = JIT_NATIV_SELBST + 2;
uint64_t g_nativ_schluessel[NATIV_NAMEN + 1];

void nativ_namen_merken(Realm* realm) {
    static const char* const namen[NATIV_NAMEN + 1] = {"charCodeAt", "charAt", "fromCharCode", "floor", "ceil",
                                                       "round", "trunc", "abs", "sqrt", "min", "max", "push", "pop",
                                                       "pow", "exec", "replace", "Array"};
    static_assert(sizeof namen / sizeof namen[0] == NATIV_NAMEN + 1, "every name has its key");
    for (uint32_t i = 0; i <= NATIV_NAMEN; i++) {
        g_nativ_schluessel[i] = 0;
        const char* n = namen[i];
        uint64_t len = 0;
        while (n[len] != 0) len++;
        Result<val::JsStr*> s = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(n), len);
        if (!s.ok()) continue;
        Result<val::Key> k = val::key_for_str(realm, s.value);
        if (k.ok()) g_nativ_schluessel[i] = k.value;
    }
}

uint8_t konfig_ok() {
    if (g_ops == nullptr || g_ops->jit_konfig_ok == nullptr) return 0;
    return g_ops->jit_konfig_ok();
}

void merk_leeren();

// The generated code's entry, made ready once per JIT state; null when there is none. A new
// state forgets what the helpers remembered of earlier ones, whose records may be gone.
void* jit_state(BcState& st) {
    if (st.jit == nullptr && g_ops != nullptr && g_ops->jit_neu != nullptr) {
        merk_leeren();
        st.jit = static_cast<bc::JitState*>(g_ops->jit_neu());
    }
    return st.jit;
}

}  // namespace

void jit_ops_setzen(const JitOps* ops) { g_ops = ops; }
uint32_t jit_an() { return g_an; }
uint32_t jit_bereitschaft() { return g_bereit; }
uint32_t jit_bereit_grund() { return g_bereit_grund; }
uint8_t jit_sonde() { return g_sonde; }

void jit_zaehlen_setzen(uint32_t an) { g_zaehlen = an; }

bool jit_nativ_name(uint64_t key) { return jit_nativ_name_nr(key) != 0; }
uint32_t jit_nativ_name_nr(uint64_t key) {
    if (key == 0) return 0;
    for (uint32_t i = 0; i < NATIV_NAMEN; i++)
        if (g_nativ_schluessel[i] == key) return i + 1;
    return 0;
}
uint64_t jit_array_schluessel() { return g_nativ_schluessel[NATIV_NAMEN]; }
uint64_t jit_kalt_zahl(uint32_t op) { return op < 256 ? g_kalt_zahl[op] : 0; }
uint64_t jit_zaehler(uint32_t i) { return i < JIT_ZAEHLER_ANZAHL ? g_zaehler[i] : 0; }

void jit_an_setzen(uint32_t v) {
    if (v != 0) return;
    g_an = 0;
    g_bereit = 2;
}

void jit_schwelle_setzen(uint32_t n) {
    if (g_ops != nullptr && g_ops->jit_schwellen != nullptr) g_ops->jit_schwellen(n);
}

uint64_t jit_zahl(BcState& st, uint32_t k) {
    if (st.jit == nullptr) return 0;
    if (k == 5) return g_stellen;
    return g_ops != nullptr && g_ops->jit_zahl != nullptr ? g_ops->jit_zahl(st.jit, k) : 0;
}

void jit_frei_fuer(BcState& st) {
    if (st.jit != nullptr && g_ops != nullptr && g_ops->jit_frei != nullptr) g_ops->jit_frei(st.jit);
    st.jit = nullptr;
    merk_leeren();
}

Result<uint8_t> jit_lage_pruefen(Realm* realm) {
    // 1. An ordinary object with "length" = 7.
    Result<JsObj*> o = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
    if (!o.ok()) return {o.status, 0};
    Result<val::Key> len = val::key_for_name(realm, lex::ID_LENGTH);
    if (!len.ok()) return {len.status, 0};
    uint32_t st = define_value(realm, o.value, len.value, val::smi_new(7), 7);
    if (st != STATUS_OK) return {st, 0};
    JsObj* obj = o.value;
    if (word_at(obj, 0) != val::TAG_OBJECT || byte_at(obj, offsetof(JsObj, cls)) != obj->cls ||
        u32_at(obj, offsetof(JsObj, flags)) != obj->flags || u32_at(obj, offsetof(JsObj, ver)) != obj->ver ||
        word_at(obj, offsetof(JsObj, proto)) != val::as_value(obj->proto) || obj->props == nullptr ||
        obj->props->count == 0 || realm->global == nullptr)
        return {STATUS_OK, 0};
    // 2. A boxed 0.5.
    Result<val::Value> n = val::make_num_bits(realm, 0x3FE0000000000000ull);
    if (!n.ok()) return {n.status, 0};
    if (word_at(reinterpret_cast<void*>(n.value), 0) != val::TAG_NUMBER ||
        word_at(reinterpret_cast<void*>(n.value), 8) != 0x3FE0000000000000ull)
        return {STATUS_OK, 0};
    // 3. The string "hallo".
    Result<val::JsStr*> s = val::str_new(realm);
    if (!s.ok()) return {s.status, 0};
    for (const char* p = "hallo"; *p; p++)
        if (val::str_push(s.value, uint8_t(*p)) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    if (word_at(s.value, 0) != val::TAG_STRING || word_at(s.value, offsetof(val::JsStr, len)) != 5 ||
        val::str_len(val::as_value(s.value)) != 5)
        return {STATUS_OK, 0};
    // 4. The map entry of "length".
    const int64_t slot = val::obj_slot_of_key(obj, len.value);
    Prop* p = val::obj_get_own(obj, len.value);
    const uint64_t* entry = val::prop_slots(obj->props) + val::PROP_SLOT_WORDS * uint64_t(slot < 0 ? 0 : slot);
    if (slot < 0 || p == nullptr || entry[0] != len.value || val::prop_of_slot(const_cast<uint64_t*>(entry)) != p ||
        p->value != val::smi_new(7) ||
        p->attrs != 7)
        return {STATUS_OK, 0};
    // 5. The barrier in its plain counting form.
    g_sonde = 0;
    const uint64_t before = gc::heap.barrier_count;
    val::prop_set_value(p, val::smi_new(8));
    if (gc::heap.barrier_count == before + 1 && gc::heap.marking <= 3 && p->value == val::smi_new(8)) g_sonde = 1;
    // 6. An array [5, 6].
    Result<JsObj*> arr = val::array_new(realm);
    if (!arr.ok()) return {arr.status, 0};
    for (int64_t v = 5; v <= 6; v++) {
        st = val::elems_push(realm, arr.value, val::smi_new(v));
        if (st != STATUS_OK) return {st, 0};
        arr.value->length++;
    }
    if (arr.value->cls != val::CLS_ARRAY || arr.value->length != 2 || arr.value->elems == nullptr ||
        gc::vec_len(arr.value->elems) != 2 || gc::vec_get(arr.value->elems, 1) != val::smi_new(6))
        return {STATUS_OK, 0};
    // 7. An environment: one inline slot, then slot 4 in its slots record.
    Result<val::Env*> e = val::env_new(realm, nullptr, val::ENV_DECLARATIVE);
    if (!e.ok()) return {e.status, 0};
    Result<int64_t> s0 = val::env_declare(realm, e.value, len.value, 3);
    if (!s0.ok()) return {s0.status, 0};
    if (s0.value != 0) return {STATUS_OK, 0};
    val::env_set_slot(e.value, 0, val::smi_new(9));
    if (e.value->key0 != len.value || e.value->val0 != val::smi_new(9) || e.value->flags0 != 3 ||
        e.value->inline_n != 1)
        return {STATUS_OK, 0};
    for (uint32_t id = lex::ID_NAME; id <= lex::ID_NAME + 4; id++) {
        Result<val::Key> k = val::key_for_name(realm, id);
        if (!k.ok()) return {k.status, 0};
        Result<int64_t> sn = val::env_declare(realm, e.value, k.value, 3);
        if (!sn.ok()) return {sn.status, 0};
        val::env_set_slot(e.value, uint64_t(sn.value), val::smi_new(100 + (id - lex::ID_NAME)));
    }
    const uint64_t* w = e.value->more;
    if (w == nullptr || e.value->more_n == 0 || w[val::ENV_MORE_VAL] != val::env_get_slot(e.value, 4) ||
        w[val::ENV_MORE_FLAGS] != val::env_slot_flags(e.value, 4) || w[val::ENV_MORE_KEY] != val::env_key_at(e.value, 4) ||
        val::env_key_at(e.value, 4) == 0)
        return {STATUS_OK, 0};
    return {STATUS_OK, 1};
}

int jit_bereit(Realm* realm, BcFrame& f) {
    if (g_bereit == 1) return 1;
    if (g_bereit == 2) return 0;
    g_bereit = 2;
    g_an = 0;
    fill_table(realm, f);
    Result<val::Key> len = val::key_for_name(realm, lex::ID_LENGTH);
    g_bereit_grund = JIT_GRUND_LENGTH;
    if (!len.ok() || len.value == 0 || len.value > 0x7FFFFFFF) return 0;
    g_jit_tafel[18] = len.value;
    // The key of "call", which only chooses the sites that get the inline Function.prototype.call.
    Result<val::JsStr*> call_s = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>("call"), 4);
    if (call_s.ok()) {
        Result<val::Key> call_k = val::key_for_str(realm, call_s.value);
        if (call_k.ok() && call_k.value <= 0x7FFFFFFF) g_jit_tafel[56] = call_k.value;
    }
    // The key of "prototype", which the inline allocation of new compares at the slot its site's
    // entry remembers.
    Result<val::Key> proto_k = val::key_for_name(realm, lex::ID_PROTOTYPE);
    if (proto_k.ok() && proto_k.value <= 0x7FFFFFFF) g_jit_tafel[11] = proto_k.value;
    nativ_namen_merken(realm);
    Result<uint8_t> test = jit_lage_pruefen(realm);
    g_bereit_grund = JIT_GRUND_LAGE;
    if (!test.ok() || !test.value) return 0;
    g_bereit_grund = JIT_GRUND_KONFIG;
    if (!konfig_ok()) return 0;
    if (g_sonde == 1) g_jit_tafel[42] = reinterpret_cast<uint64_t>(&gc::heap);
    const uint64_t saved = f.pc;
    f.pc = 0x1234567;
    const uint64_t seen = word_at(&f, g_jit_tafel[6]);
    f.pc = saved;
    g_bereit_grund = JIT_GRUND_MARKE;
    if (seen != 0x1234567) return 0;
    g_bereit_grund = 0;
    g_bereit = 1;
    g_an = 1;
    return 1;
}

namespace {

// A body start's code under eval, asked once per bundle (jit_buendel): 0 for a question counted
// there alone. Out of line, so that code outside eval asks at every call with one test more.
[[gnu::noinline]] uint64_t rumpf_unter_eval(Realm* realm, BcFrame& f, uint32_t start, uint32_t end) {
    const uint32_t key = start | RUMPF_SCHLUESSEL;
    uint64_t* vor = nullptr;
    if (jit_buendel(realm, *f.bc, key, &vor)) return 0;
    const uint64_t code = rumpf_uebersetzen(realm, *f.bc, start, end, false, f.mode & 0xFF);
    buendel_antwort(vor, key, code != 0);
    return code;
}

// bc_jit_kante past a question counted in its bundle.
[[gnu::noinline]] BcRes kante_fragen(Realm* realm, BcFrame& f, uint32_t head, uint32_t edge, uint64_t* vor) {
    if (!jit_bereit(realm, f) || zeit_stat_ist()) return BC_GO;
    void* js = jit_state(*f.bc);
    if (js == nullptr || g_ops->jit_kante == nullptr) return BC_GO;
    const uint64_t code = rumpf_uebersetzen(realm, *f.bc, head, edge, true, f.mode & 0xFF, f.registers);
    buendel_antwort(vor, head, code != 0 && code != JIT_KANTE_ABGELEHNT);
    if (code == JIT_KANTE_ABGELEHNT) {
        // Offered again at every turn, it would cost more than the turn itself.
        f.bc->kept_edge = edge;
        return BC_GO;
    }
    if (code == 0 || stapel_knapp(*f.ctx)) return BC_GO;
    const uint64_t w = jit_springen(code, reinterpret_cast<uint64_t>(f.registers), reinterpret_cast<uint64_t>(&f),
                                    reinterpret_cast<uint64_t>(realm));
    if (w < (uint64_t(1) << 63)) {
        f.pc = w;
        // A loop left through an exit may leave a for-of loop around it: close its iterator as
        // the executor's own jump would.
        if (f.iter_depth != 0) return bc_iter_jump(realm, f, w);
        return BC_GO;
    }
    if ((w & 0xFF) == 2) return {STATUS_NO_MEMORY, 0};
    return BC_STOP;
}

}  // namespace

Result<uint8_t> bc_jit_rumpf(Realm* realm, BcFrame& f, uint32_t start, uint32_t end) {
    f.pc = start;
    if (!jit_bereit(realm, f) || zeit_stat_ist()) return {STATUS_OK, 0};
    void* js = jit_state(*f.bc);
    if (js == nullptr || g_ops->jit_rumpf == nullptr) return {STATUS_OK, 0};
    const uint64_t code = realm->ctx->eval_depth == 0
                              ? rumpf_uebersetzen(realm, *f.bc, start, end, false, f.mode & 0xFF)
                              : rumpf_unter_eval(realm, f, start, end);
    if (code == 0 || stapel_knapp(*f.ctx)) return {STATUS_OK, 0};
    const uint64_t w = jit_springen(code, reinterpret_cast<uint64_t>(f.registers), reinterpret_cast<uint64_t>(&f),
                                    reinterpret_cast<uint64_t>(realm));
    if (w < JIT_WEITER_MAX) {
        f.pc = w;
        return {STATUS_OK, 0};
    }
    if (w < (uint64_t(1) << 63)) {
        if ((w & 3) == 1) {
            f.ctx->state = ST_RETURN;
            gc::set(realm, &realm->completion, f.result);
        }
        return {STATUS_OK, 1};
    }
    if ((w & 0xFF) == 2) return {STATUS_NO_MEMORY, 0};
    return {STATUS_OK, 1};
}

BcRes bc_jit_kante(Realm* realm, BcFrame& f, uint32_t head, uint32_t edge) {
    uint64_t* vor = nullptr;
    if (jit_buendel(realm, *f.bc, head, &vor)) return BC_GO;
    return kante_fragen(realm, f, head, edge, vor);
}

void jit_stelle_fuellen(Realm* realm, BcFrame& f, uint64_t callee, uint64_t* rec, bool neu, uint32_t argc) {
    if (zeit_stat_ist() || rec == nullptr) return;
    JsObj* fn = val::as_obj(callee);
    // A class's constructor is called only by new (its call throws).
    if (fn == nullptr || fn->cls != val::CLS_FUNCTION || val::full(fn)->node == 0 || ((fn->flags & val::FN_CLASS_CTOR) && !neu))
        return;
    if (neu && ((fn->flags & val::FN_ARROW) || !(fn->flags & val::FN_CONSTRUCTOR))) return;
    BcState& st = *f.bc;
    if (st.jit == nullptr || g_ops == nullptr || g_ops->jit_rumpf == nullptr) return;
    const uint32_t body = ast::ast_d(*realm->ast, uint32_t(val::full(fn)->node));
    // A base class's constructor takes its fast entry too, its fields added by the call.
    uint32_t fast = bc::bc_fast_of(st, body), nparams = bc::bc_fastn_of(st, body);
    const uint32_t end = bc::bc_ende_of(st, body), nregs = bc::bc_nregs_of(st, body);
    // A forwarding body is entered at its own entry with the call's argument words beside it; a
    // body that needs its environment at its entry, with the environment the call makes.
    uint64_t art = 0;
    if (fast != 0 && (fn->flags & val::FN_CLASS_CTOR)) {
        if (fn->flags & val::FN_DERIVED) return;  // not reached: super is not in a fast entry
        art = JIT_STELLE_FELDER;
    } else if (fast == 0 && !(fn->flags & val::FN_CLASS_CTOR) && (fast = bc::bc_fwd_of(st, body)) != 0) {
        art = JIT_STELLE_FWD;
        nparams = 0;
    } else if (fast == 0 && bc_env_entry_ok(realm, st, fn, neu)) {
        fast = bc::bc_entry_of(st, body);
        art = JIT_STELLE_ENV;
        nparams = 0;
    }
    if (fast == 0 || end == 0 || end <= fast || nregs > JIT_RUF_REGS || nparams > 255) return;
    uint64_t mode = BCM_FIXED | art;
    if (fn->flags & val::FN_STRICT) mode |= BCM_STRICT;
    if (fn->flags & val::FN_ARROW) mode |= BCM_LEXICAL;
    // The calls through the slot give the frame these flags (an environment's body none: its
    // this is the environment's).
    const uint64_t code = rumpf_uebersetzen(realm, st, fast, end, false, art == JIT_STELLE_ENV ? 0 : mode & 7);
    if (code == 0) return;
    if (mode & (BCM_STRICT | BCM_LEXICAL)) mode |= 0x100;
    // The environment holds this (the frame is not given it, so ldthis reads the environment's),
    // and its maker converts the caller's this word as the callee's strictness asks.
    if (art == JIT_STELLE_ENV)
        mode = art | 0x100 | ((fn->flags & val::FN_STRICT) ? BCM_STRICT : 0) |
               ((fn->flags & val::FN_DERIVED) ? JIT_STELLE_ABGELEITET : 0);
    else if (fn->flags & val::FN_DERIVED)
        return;
    // The site remembers JIT_STELLE_WEGE callees: the callee's own entry, else the first empty
    // one, else the first VORN move down one and the callee takes the first, the last of them
    // moving over the entry the site's turn word names (VORN .. WEGE - 1 in turn; the built-in
    // memo's word stays): the oldest goes, as when every entry moved down one, and the newest
    // stay where the site's code tests their memos first, at a few entries' copies.
    constexpr uint32_t W = JIT_STELLE_WORTE, VORN = 4;
    static_assert(JIT_STELLE_WEGE > VORN + 1, "the turn word is none of the words 7 entries 0 to 4 hold");
    uint64_t* e = nullptr;
    for (uint32_t i = 0; i < JIT_STELLE_WEGE && e == nullptr; i++)
        if (rec[W * i] == val::full(fn)->node || rec[W * i] == 0) e = rec + W * i;
    if (e == nullptr) {
        uint64_t& dran = rec[W * (JIT_STELLE_WEGE - 1) + JIT_STELLE_NATIV];
        const uint32_t v = dran >= VORN && dran < JIT_STELLE_WEGE - 1 ? uint32_t(dran) + 1 : VORN;
        dran = v;
        rec[JIT_STELLE_FEHLZAHL]++;
        for (uint32_t j = 0; j < JIT_STELLE_NATIV; j++) rec[W * v + j] = rec[W * (VORN - 1) + j];
        for (uint32_t i = VORN - 1; i > 0; i--)
            for (uint32_t j = 0; j < JIT_STELLE_NATIV; j++) rec[W * i + j] = rec[W * (i - 1) + j];
        e = rec;
    }
    e[0] = 0;
    e[1] = code + JIT_SCHNELL_EINTRITT;
    // The frame's call flags (with the mark of a frame not made whole yet) and, in the mode
    // word's low byte, its strict byte: the call stores words 2 and 3 as they are over the
    // frame's flags and strict byte (with its padding).
    e[2] = (mode & 7) | BCM_ROH;
    // The registers the call sets to undefined: at a fast or forwarding entry only its
    // parameters (a forwarding body has none), as the body's code sets the var locals its facts
    // say it may read before writing (the executor's own inline call sets those too); the others
    // keep earlier words, which the stack scan takes as any word.
    uint32_t fuellen = nregs;
    if (art == 0 || art == JIT_STELLE_FELDER || art == JIT_STELLE_FWD) {
        const uint32_t facts = bc::bc_facts_of(st, body);
        if ((facts & bc::FACTS_KNOWN) && (facts & bc::FACTS_FILL_MASK) < fuellen) fuellen = facts & bc::FACTS_FILL_MASK;
        if ((facts & bc::FACTS_KNOWN) && nparams < fuellen) fuellen = nparams;
    }
    // Byte 5, which the call stores as the frame's regs_frei: 1 + the body's register count.
    static_assert(JIT_RUF_REGS < 255, "the count and one fit a byte, as does fuellen");
    e[3] = ((mode >> 1) & 1) | (mode & 0x1F00) | (uint64_t(nparams) << 16) | (uint64_t(fuellen) << 32) |
           (uint64_t(nregs + 1) << 40);
    // Byte 3: the count n + 1 of the arguments the site copies, when the body takes them all and
    // wants no register undefined past them, so that the call copies them and sets nothing else;
    // never for a body entered beside its arguments or with an environment made for it, so that
    // a call site finding the byte needs no test of those mode bits.
    // At a fwdapply site (the run's own arguments, their count unknown) the byte is the
    // parameter count k + 1 of a plain body of at most four that wants none set past them: the
    // call copies k words when the run has at least k.
    const uint32_t n = argc < JIT_RUF_REGS ? argc : JIT_RUF_REGS;
    if (argc == JIT_ARGC_EIGEN) {
        if (art == 0 && nparams <= 4 && fuellen <= nparams) e[3] |= uint64_t(nparams + 1) << 24;
    } else if (argc != JIT_ARGC_UNBEKANNT && nparams >= n && fuellen <= n && art != JIT_STELLE_FWD && art != JIT_STELLE_ENV) {
        e[3] |= uint64_t(n + 1) << 24;
    }
    // The stamp also proves the executor's caches current to the site's memo test (the count
    // itself; all ones, which no count reaches, when they are not, and then no memo either).
    const bool aktuell = st.ic_epoch == gc::heap.collections;
    e[JIT_STELLE_MEMO] = aktuell ? callee : JIT_MEMO_LEER;
    e[JIT_STELLE_STEMPEL] = aktuell ? gc::heap.collections : ~uint64_t(0);
    e[JIT_STELLE_NEU] = 0;
    e[0] = val::full(fn)->node;
    g_stellen++;
}

// ---- Helpers of generated code

uint64_t jh_kalt(Realm* realm, BcFrame* f, uint32_t word, uint32_t imm, uint64_t next) {
    jit_rahmen_fertig(realm, f);
    if (g_zaehlen) g_kalt_zahl[word & 0xFF]++;
    f->pc = next;
    BcRes r = bc_kalt(realm, *f, word, imm);
    if (r.status != STATUS_OK) return 2;
    return r.stop;
}

uint64_t jh_wahr(Realm* realm, uint64_t v) {
    zaehle(JIT_ZAEHLER_WAHR);
    return to_boolean(realm, v) ? 1 : 0;
}

// Both take the step whose decrement in generated code took the countdown to 0.
uint64_t jh_kante(Realm* realm, BcFrame* f) {
    jit_rahmen_fertig(realm, f);
    jit_rahmen_reste_leeren(f);
    if (budget_take(realm, *f->ctx)) return 0;
    f->result = f->undefined_value;
    return 1;
}

uint64_t jh_prop_setzen(uint64_t* slot, uint64_t v) {
    Prop* p = reinterpret_cast<Prop*>(slot);
    val::prop_set_value(p, v);
    return 0;
}

void jit_nativ_status(uint64_t status) { g_nativ_status = status; }

namespace {

// Built-ins whose common cases the call path answers from the words themselves (the family
// numbers of the native dispatcher).
using builtin::NATIVE_ARRAY_POP;
using builtin::NATIVE_ARRAY_PUSH;
using builtin::NATIVE_CHAR_AT;
using builtin::NATIVE_CHAR_CODE_AT;
using builtin::NATIVE_FROM_CHAR_CODE;
using builtin::NATIVE_FUNCTION_CALL;
using builtin::NATIVE_MATH_FIRST;
constexpr uint64_t MATH_MAX = 8;

// The one-unit string the String built-ins make.
Result<uint64_t> einheit_text(Realm* realm, uint32_t unit) {
    Result<val::JsStr*> r = val::str_of_unit(realm, unit);
    return {r.status, val::as_value(r.value)};
}

// call or callt of a built-in function: charCodeAt on a string, the Math functions above on
// numbers and Function.prototype.call of a compiled body answered from the registers; any other
// case with the argument vector made at its size in one step and the built-in called as
// call_internal calls it, without the executor's call handlers, which first try the callee as a
// compiled body. 0 when the callee is not a built-in (nothing has happened).
int nativ_direkt(Realm* realm, BcFrame& f, uint32_t word, BcRes* out) {
    const uint32_t a = bc::bc_a(word), b = bc::bc_b(word), argc = bc::bc_c(word);
    const bool callt = bc::bc_op(word) == bc::OP_CALLT;
    const uint32_t fr = callt ? b + 1 : b;
    uint64_t* R = f.registers;
    if (!val::is_object(R[fr])) return 0;
    const JsObj* fn = val::as_obj(R[fr]);
    if (fn == nullptr || fn->cls != val::CLS_NATIVE || zeit_stat_ist() || bc::c060_zeit_ist()) return 0;
    InterpCtx& c = *f.ctx;
    const uint64_t id = val::full(fn)->native_id;
    zaehle(JIT_ZAEHLER_RUF_NATIV);
    const uint64_t this_v = callt ? R[b] : f.undefined_value;
    const uint64_t* args = &R[fr + 1];
    // At the depth limit the built-in's call throws: the general path raises it.
    if (c.depth + 1 <= c.depth_limit && !stapel_knapp(c)) {
        if ((id == NATIVE_CHAR_CODE_AT || id == NATIVE_CHAR_AT) && argc >= 1 && val::is_string(this_v) &&
            val::is_smi(args[0])) {
            const int64_t i = val::smi_int(args[0]);
            if (i >= 0 && uint64_t(i) < val::str_len(this_v)) {
                c.current_native = R[fr];
                const uint32_t unit = val::str_at(this_v, uint64_t(i));
                if (id == NATIVE_CHAR_CODE_AT) {
                    R[a] = val::smi_new(unit);
                    *out = BC_GO;
                } else {
                    *out = store(f, einheit_text(realm, unit), a);
                }
                return 1;
            }
        } else if (id == NATIVE_FROM_CHAR_CODE && argc == 1 && val::is_smi(args[0])) {
            // ToUint16 of an integer is its value modulo 2^16.
            c.current_native = R[fr];
            *out = store(f, einheit_text(realm, uint32_t(uint64_t(val::smi_int(args[0]))) & 0xFFFF), a);
            return 1;
        } else if (id == NATIVE_ARRAY_PUSH && argc == 1 && val::is_object(this_v) && val::as_obj(this_v)->cls == val::CLS_ARRAY &&
                   val::as_obj(this_v)->length + 1 < val::DENSE_LIMIT) {
            // One element: the built-in's write of index length, which then already moved the length.
            JsObj* arr = val::as_obj(this_v);
            const uint64_t len = arr->length;
            Result<uint8_t> w = len < val::elems_len(arr) ? Result<uint8_t>{STATUS_OK, 0} : array_write(realm, arr, len, args[0]);
            if (!w.ok()) {
                *out = {w.status, 0};
                return 1;
            }
            if (w.value) {
                c.current_native = R[fr];
                R[a] = val::smi_new(int64_t(len + 1));
                *out = BC_GO;
                return 1;
            }
        } else if (id == NATIVE_ARRAY_POP && val::is_object(this_v)) {
            // The built-in's own shortcut: the last element of a plain dense array.
            JsObj* arr = val::as_obj(this_v);
            const uint64_t len = arr->length;
            if (arr->cls == val::CLS_ARRAY && (arr->flags & val::OBJ_EXTENSIBLE) && len != 0 && len < val::DENSE_LIMIT &&
                val::elems_len(arr) == len && val::obj_key_count(arr) == 0 &&
                !val::is_gap(val::elems_get(realm, arr, len - 1))) {
                c.current_native = R[fr];
                const uint64_t v = val::elems_get(realm, arr, len - 1);
                Result<bool> r = val::array_set_length(realm, arr, len - 1);
                if (!r.ok()) {
                    *out = {r.status, 0};
                    return 1;
                }
                R[a] = v;
                *out = BC_GO;
                return 1;
            }
        } else if (id >= NATIVE_MATH_FIRST && id <= NATIVE_MATH_FIRST + MATH_MAX) {
            double r = 0;
            if (math_on_words(id - NATIVE_MATH_FIRST, args, argc, &r)) {
                c.current_native = R[fr];
                *out = store(f, val::realm_num(realm, r), a);
                return 1;
            }
        } else if (id == NATIVE_FUNCTION_CALL && val::is_object(this_v) && val::as_obj(this_v)->cls == val::CLS_FUNCTION) {
            // The built-in's own level, then the body's, as call_internal counts them.
            c.current_native = R[fr];
            c.depth++;
            uint64_t slot = f.undefined_value;
            const uint64_t recv = argc >= 1 ? args[0] : f.undefined_value;
            Result<uint8_t> r = bc_call_fast(realm, *f.bc, this_v, recv, argc >= 1 ? args + 1 : args, argc >= 1 ? argc - 1 : 0, &slot);
            c.depth--;
            if (!r.ok()) {
                *out = {r.status, 0};
                return 1;
            }
            if (r.value) {
                if (c.state == ST_THROW) slot = f.undefined_value;
                *out = store(f, {STATUS_OK, slot}, a);
                return 1;
            }
        }
    }
    // Any other built-in as the bytecode tier's call calls it: no argument vector for one that
    // only reads its arguments, none at all without arguments.
    if (id != NATIVE_FUNCTION_CALL && bc_call_native(realm, f, bc::bc_op(word), a, b, argc, out)) return 1;
    zaehle(JIT_ZAEHLER_RUF_NATIV_ARGS);
    const uint64_t* args_w = args;
    Result<Args*> av = args_new(realm);
    if (!av.ok()) {
        *out = {av.status, 0};
        return 1;
    }
    if (argc > 1 && gc::vec_reserve(av.value, argc) != STATUS_OK) {
        *out = {STATUS_NO_MEMORY, 0};
        return 1;
    }
    for (uint32_t i = 0; i < argc; i++) {
        if (gc::vec_push(av.value, args_w[i]) != STATUS_OK) {
            *out = {STATUS_NO_MEMORY, 0};
            return 1;
        }
    }
    *out = store(f, call_internal(realm, R[fr], this_v, av.value, 0), a);
    return 1;
}

}  // namespace

// A miss whose callee the site's slot can name: the slot filled before the call, which the site's
// fast path then makes as on a hit, in place of the executor's call and the refill after it.
bool stelle_vorher(Realm* realm, BcFrame& f, uint64_t callee, uint64_t* rec, uint32_t argc) {
    if (g_wieder_stelle == rec && g_wieder_callee == callee) {
        g_wieder_stelle = nullptr;
        return false;
    }
    if (!val::is_object(callee) || val::as_obj(callee)->cls != val::CLS_FUNCTION) return false;
    // The memo holds only while the caches are current (its stamp).
    if (f.bc->ic_epoch != gc::heap.collections) return false;
    const uint64_t vor = g_stellen;
    jit_stelle_fuellen(realm, f, callee, rec, false, argc);
    if (g_stellen == vor || f.bc->ic_epoch != gc::heap.collections) return false;
    g_wieder_stelle = rec;
    g_wieder_callee = callee;
    return true;
}

namespace {

// The slot a call or callt site's miss of callee (a script function) fills: the site's own, or
// once a refill has put out one of its entries JIT_UEBER_AB times, its overflow's group for the
// callee's node. Misses of callees not translated yet count for nothing: a site with few callees
// keeps them in its own entries.
uint64_t* stelle_ziel(BcFrame& f, uint64_t callee, uint64_t* rec) {
    uint64_t& ueber = rec[JIT_STELLE_UEBER];
    if (ueber == 0) {
        if (rec[JIT_STELLE_FEHLZAHL] < JIT_UEBER_AB || f.bc->jit == nullptr || g_ops == nullptr ||
            g_ops->jit_daten == nullptr)
            return rec;
        ueber = g_ops->jit_daten(f.bc->jit, uint64_t(JIT_UEBER_GRUPPEN) * JIT_STELLE_WEGE * JIT_STELLE_WORTE * 8);
        // Refused (the state's data is at its cap): asked again after as many refills.
        if (ueber == 0) {
            rec[JIT_STELLE_FEHLZAHL] = 0;
            return rec;
        }
    }
    const uint64_t node = val::full(val::as_obj(callee))->node;
    return reinterpret_cast<uint64_t*>(ueber) + uint64_t(jit_ueber_gruppe(node)) * JIT_STELLE_WEGE * JIT_STELLE_WORTE;
}

// The executor's call of a site's slow path (f's position already the next), the slot refilled
// for the callee after it.
uint64_t ruf_allgemein(Realm* realm, BcFrame* f, uint32_t word, uint32_t imm, uint64_t callee, uint64_t* rec) {
    zaehle(JIT_ZAEHLER_RUF_ALLGEMEIN);
    BcRes r = bc_kalt(realm, *f, word, imm);
    if (r.status != STATUS_OK) return 2;
    if (r.stop) return 1;
    if (rec != nullptr) jit_stelle_fuellen(realm, *f, callee, rec, false, bc::bc_c(word));
    return 0;
}

}  // namespace

uint64_t jh_ruf(Realm* realm, BcFrame* f, uint32_t word, uint32_t imm, uint64_t next, uint64_t* rec) {
    // Bit 0 of the slot's address: the site goes back to its fast path on the answer 3.
    const bool wieder = (reinterpret_cast<uintptr_t>(rec) & 1) != 0;
    rec = reinterpret_cast<uint64_t*>(reinterpret_cast<uintptr_t>(rec) & ~uintptr_t(1));
    jit_rahmen_fertig(realm, f);
    if (g_nativ_status != 0) [[unlikely]] {
        // The site's built-in was called (jh_nativ) and stopped, threw or failed.
        const uint64_t s = g_nativ_status;
        g_nativ_status = 0;
        f->pc = next;
        if (s == 1) f->registers[bc::bc_a(word)] = f->undefined_value;
        return s;
    }
    const uint32_t b = bc::bc_b(word);
    const bool callt = bc::bc_op(word) == bc::OP_CALLT;
    uint64_t callee = f->registers[callt ? b + 1 : b];
    // A script function missed by the site: filled before the call when it qualifies (none of
    // the built-ins' cases below apply to it).
    const bool skript = val::is_object(callee) && val::as_obj(callee)->cls == val::CLS_FUNCTION;
    if (skript && wieder && rec != nullptr) {
        f->pc = next;
        if (stelle_vorher(realm, *f, callee, stelle_ziel(*f, callee, rec), bc::bc_c(word))) {
            zaehle(JIT_ZAEHLER_RUF_WIEDER);
            return JIT_RUF_WIEDER;
        }
        return ruf_allgemein(realm, f, word, imm, callee, rec);
    }
    if (val::is_object(callee) && val::as_obj(callee)->cls == val::CLS_NATIVE &&
        (val::full(val::as_obj(callee))->native_id == NATIVE_GEN_NEXT || val::full(val::as_obj(callee))->native_id == NATIVE_THEN)) {
        // A generator's next and a promise's then go to their handlers before the other
        // built-ins' tests, with no argument vector and no trip through the host's chain: a loop
        // driving a generator makes this call at every step.
        f->pc = next;
        BcRes n = BC_GO;
        if (bc_gen_next_call(realm, *f, word, &n)) return n.status != STATUS_OK ? 2 : n.stop;
    }
    // f.call(...): the slot is f's, which the site's machine code calls in place of the built-in.
    const bool via_call = callt && val::is_object(callee) && val::as_obj(callee)->cls == val::CLS_NATIVE &&
                          val::full(val::as_obj(callee))->native_id == NATIVE_FUNCTION_CALL;
    if (via_call) callee = f->registers[b];
    f->pc = next;
    BcRes n = BC_GO;
    if (nativ_direkt(realm, *f, word, &n)) {
        if (n.status != STATUS_OK) return 2;
        if (!n.stop && via_call)
            jit_stelle_fuellen(realm, *f, callee, rec, false, bc::bc_c(word) >= 1 ? bc::bc_c(word) - 1 : JIT_ARGC_UNBEKANNT);
        return n.stop;
    }
    if (wieder && rec != nullptr && !via_call && stelle_vorher(realm, *f, callee, rec, bc::bc_c(word))) {
        zaehle(JIT_ZAEHLER_RUF_WIEDER);
        return JIT_RUF_WIEDER;
    }
    return ruf_allgemein(realm, f, word, imm, callee, rec);
}

uint64_t jh_ruf_budget(Realm* realm, BcFrame* f) { return jh_kante(realm, f); }

uint64_t jh_rumpf_weiter(Realm* realm, BcFrame* f, uint64_t index) {
    jit_rahmen_fertig(realm, f);
    // A forwarding body goes on with its call's argument words.
    Result<uint64_t> r =
        f->in_args != nullptr
            ? bc_exec_fwd(realm, uint32_t(index), f->registers, JIT_RUF_REGS, f->env, JIT_RUF_REGS, f->this_value,
                          f->mode, f->in_args, f->in_argc, f->callee, f)
            : bc_exec_n(realm, uint32_t(index), f->registers, JIT_RUF_REGS, f->env, JIT_RUF_REGS, f->this_value,
                        f->mode, 0, f);
    InterpCtx& c = *f->ctx;
    if (!r.ok() || (r.value == 0 && c.state == ST_NORMAL)) return JIT_FEHLER;
    if (c.state == ST_RETURN) {
        c.state = ST_NORMAL;
        f->result = realm->completion;
        return JIT_RET;
    }
    if (c.state == ST_NORMAL) {
        f->result = r.value;
        return JIT_FERTIG;
    }
    return JIT_HALT;
}

uint64_t jh_fang(Realm* realm, BcFrame* f, uint64_t status) {
    const uint64_t aus = (uint64_t(1) << 63) | status;
    // A frame no helper has made whole has run no try instruction.
    if (status != 1 || (f->mode & BCM_ROH) || f->try_depth == 0) return aus;
    const InterpCtx& c = *f->ctx;
    if (c.state != ST_THROW || c.stop) return aus;
    Result<uint8_t> r = bc_unwind(realm, *f);
    if (!r.ok()) return JIT_FEHLER;
    return r.value ? f->pc : aus;
}

uint64_t jh_env_setzen(val::Env* env, uint64_t slot, uint64_t v) {
    val::env_set_slot(env, slot, v);
    return 0;
}

uint64_t jh_proto(JsObj* obj, uint64_t code, uint64_t key) {
    return reinterpret_cast<uint64_t>(bc_proto_treffer(obj, uint32_t(code), key));
}

uint64_t jh_zahl_box(Realm* realm, uint64_t bits) {
    Result<val::Value> n = val::make_num_bits(realm, bits);
    return n.ok() ? n.value : 0;
}

namespace {

// jh_feld past its append into room: the append through the writer, and pop.
[[gnu::noinline]] uint64_t feld_rest(Realm* realm, JsObj* a, const uint64_t* args, uint64_t op, uint64_t len) {
    if (op == 0) {
        // No prototype answers the index: the append that grows the storage, as the writer makes
        // it for an array without own keys.
        if (interp::array_chain_index_free(realm, a)) {
            if (val::elems_push(realm, a, args[0]) != STATUS_OK) return 0;
            a->length = len + 1;
            return val::smi_new(int64_t(len + 1));
        }
        // The writer declines an index a prototype answers (an element, a setter, an exotic).
        Result<uint8_t> w = interp::array_write(realm, a, len, args[0]);
        if (!w.ok() || !w.value || a->length != len + 1) return 0;
        return val::smi_new(int64_t(len + 1));
    }
    if (len == 0) return val::realm_undefined(realm);
    const uint64_t v = val::elems_get(realm, a, len - 1);
    if (v == 0 || val::is_gap(v)) return 0;
    Result<bool> r = val::array_set_length(realm, a, len - 1);
    if (!r.ok()) return 0;
    return v;
}

}  // namespace

uint64_t jh_feld(Realm* realm, uint64_t this_v, const uint64_t* args, uint64_t op) {
    // op 2 + n: indexOf with n argument words (the routine's case of it shares this helper).
    if (op >= 2) return text_suche_blatt(this_v, args, op - 2);
    if (!val::is_object(this_v)) return 0;
    JsObj* a = val::as_obj(this_v);
    // Extensible, no own named keys (so no read-only length), every index below length stored:
    // the built-in's own fast case, whose length needs no conversion.
    if (a == nullptr || a->cls != val::CLS_ARRAY || (a->flags & val::OBJ_EXTENSIBLE) == 0 ||
        (a->props != nullptr && a->props->count != 0))
        return 0;
    const uint64_t len = a->length;
    if (val::elems_len(a) != len || len >= val::DENSE_LIMIT) return 0;
    if (op == 0) {
        // The append array_write makes when no prototype holds an index (the chain's memo
        // current): in place while the storage has room and no collection marks, else through
        // the vector's push, which grows it.
        gc::GcVec* el = a->elems;
        if (el != nullptr && interp::array_chain_index_free_known(realm, a)) {
            if (uint64_t(el->head) + el->len < el->cap && gc::heap.marking == 0) {
                uint64_t* slot = &el->data[el->head + el->len];
                if (el->kind == gc::VEC_REFS) gc::set(el->data, slot, args[0]);
                else *slot = args[0];
                el->len++;
            } else if (gc::vec_push(el, args[0]) != STATUS_OK) {
                return 0;
            }
            a->length = len + 1;
            return val::smi_new(int64_t(len + 1));
        }
    } else if (len != 0 && gc::heap.marking == 0) {
        // pop of a stored last element: it leaves the storage as array_set_length's truncation
        // leaves it (the slot cleared, the head back at 0 once empty), with no barrier to take
        // while no collection marks. A hole there is the prototypes' to answer.
        gc::GcVec* el = a->elems;
        uint64_t* slot = &el->data[el->head + len - 1];
        const uint64_t v = *slot;
        if (v != 0 && !val::is_gap(v)) {
            *slot = 0;
            if (el->kind == gc::VEC_REFS) gc::heap.barrier_count++;
            el->len--;
            if (el->len == 0) el->head = 0;
            a->length = len - 1;
            return v;
        }
    }
    return feld_rest(realm, a, args, op, len);
}

namespace {

// new F(...) of a plain function whose body has an environment-free entry: the object made from
// F.prototype and the body run on it, as construct does, without the general call's environment,
// argument vector and hoisting. 0 when the case is not this one (nothing has happened then).
int neu_schnell(Realm* realm, BcFrame& f, uint32_t word, BcRes* out) {
    const uint32_t a = bc::bc_a(word), b = bc::bc_b(word), argc = bc::bc_c(word);
    const uint64_t callee = f.registers[b];
    if (!val::is_object(callee)) return 0;
    JsObj* fn = val::as_obj(callee);
    if (fn == nullptr || fn->cls != val::CLS_FUNCTION || !is_constructor(callee)) return 0;
    if ((fn->flags & (val::FN_CLASS_CTOR | val::FN_DERIVED | val::FN_ARROW)) || val::full(fn)->node == 0) return 0;
    BcState& st = *f.bc;
    const uint32_t body = ast::ast_d(*realm->ast, uint32_t(val::full(fn)->node));
    const uint32_t fast = bc::bc_fast_of(st, body);
    if (fast == 0 || zeit_stat_ist() || bc::c060_zeit_ist()) return 0;
    InterpCtx& c = *f.ctx;
    // The depth and stack errors are the executor's to raise.
    if (c.depth + 1 > c.depth_limit || stapel_knapp(c)) return 0;
    Result<val::Key> kp = val::key_for_name(realm, lex::ID_PROTOTYPE);
    if (!kp.ok()) {
        *out = {kp.status, 0};
        return 1;
    }
    Result<uint64_t> pv = get_prop(realm, callee, kp.value);
    if (!pv.ok()) {
        *out = {pv.status, 0};
        return 1;
    }
    if (c.state != ST_NORMAL) {
        *out = stop(f);
        return 1;
    }
    JsObj* proto = val::is_object(pv.value) ? val::as_obj(pv.value) : nullptr;
    if (proto == nullptr) proto = val::realm_proto(realm, val::PROTO_OBJECT);
    Result<JsObj*> o = val::obj_new_sized(realm, proto, bc_inst_keys_hint(st, body, proto));
    if (!o.ok()) {
        *out = {o.status, 0};
        return 1;
    }
    const uint64_t this_v = val::as_value(o.value);
    c.depth++;
    if (!step(realm, c)) {
        c.depth--;
        *out = store(f, {STATUS_OK, f.undefined_value}, a);
        return 1;
    }
    c.call_count++;
    const uint64_t mode = BCM_FIXED | ((fn->flags & val::FN_STRICT) ? BCM_STRICT : 0);
    const uint32_t nparams = bc::bc_fastn_of(st, body);
    const uint64_t n = argc < nparams ? argc : nparams;
    const uint32_t end = jit_an() ? bc::bc_ende_of(st, body) : 0;
    Result<uint64_t> r = bc_exec_n(realm, fast, &f.registers[b + 1], n, reinterpret_cast<val::Env*>(val::full(fn)->slot_a),
                                   bc::bc_nregs_of(st, body), this_v, mode, end);
    c.depth--;
    if (!r.ok()) {
        *out = {r.status, 0};
        return 1;
    }
    // Read before anything allocates: nothing but the register below keeps the object now.
    bc_note_inst(st, body, o.value);
    uint64_t v = this_v;
    if (c.state == ST_RETURN) {
        c.state = ST_NORMAL;
        if (val::is_object(realm->completion)) v = realm->completion;
    } else if (c.state != ST_NORMAL) {
        v = f.undefined_value;  // as construct answers an abrupt completion
    }
    *out = store(f, {STATUS_OK, v}, a);
    return 1;
}

// Built-in constructors that only read their argument vector (never keep it, grow it or hand it
// on): Array, the Error family, Map and Set.
using builtin::NATIVE_ARRAY;
using builtin::NATIVE_ERROR_FIRST;
using builtin::NATIVE_ERROR_LAST;
using builtin::NATIVE_MAP;
using builtin::NATIVE_SET;

// new of such a built-in: the caller's registers, which outlive the construction, stand for the
// argument vector, as construct hands the vector to the built-in. 0 when the callee is another
// (nothing has happened then).
int neu_nativ(Realm* realm, BcFrame& f, uint32_t word, BcRes* out) {
    const uint32_t a = bc::bc_a(word), b = bc::bc_b(word), argc = bc::bc_c(word);
    const uint64_t callee = f.registers[b];
    const JsObj* fn = val::as_obj(callee);
    if (fn == nullptr || fn->cls != val::CLS_NATIVE) return 0;
    const uint64_t id = val::full(fn)->native_id;
    if (id != NATIVE_ARRAY && id != NATIVE_MAP && id != NATIVE_SET && (id < NATIVE_ERROR_FIRST || id > NATIVE_ERROR_LAST))
        return 0;
    InterpCtx& c = *f.ctx;
    gc::GcVec view{&f.registers[b + 1], argc, argc, 0, gc::VEC_REFS, 0};
    c.current_native = callee;
    const NativeHook* h = c.native_hook;
    *out = store(f, h->code(realm, id, f.undefined_value, argc != 0 ? &view : nullptr, callee, h), a);
    return 1;
}

}  // namespace

uint64_t jh_neu(Realm* realm, BcFrame* f, uint32_t word, uint32_t imm, uint64_t next, uint64_t* rec) {
    jit_rahmen_fertig(realm, f);
    zaehle(JIT_ZAEHLER_NEU);
    const uint64_t callee = f->registers[bc::bc_b(word)];
    f->pc = next;
    BcRes r = BC_GO;
    if (!neu_schnell(realm, *f, word, &r) && !neu_nativ(realm, *f, word, &r)) r = bc_kalt(realm, *f, word, imm);
    if (r.status != STATUS_OK) return 2;
    if (r.stop) return r.stop;
    if (rec != nullptr) jit_stelle_fuellen(realm, *f, callee, rec, true, bc::bc_c(word));
    return 0;
}

uint64_t jh_neu_objekt(Realm* realm, BcFrame* f, uint64_t callee, uint64_t* e, JsObj* proto_gefunden) {
    jit_rahmen_fertig(realm, f);
    JsObj* fn = val::is_object(callee) ? val::as_obj(callee) : nullptr;
    if (fn == nullptr || fn->cls != val::CLS_FUNCTION || val::full(fn)->node == 0 || !(fn->flags & val::FN_CONSTRUCTOR) ||
        (fn->flags & val::FN_ARROW))
        return 0;
    // e is the site's entry that matched the callee's node, and entries are made only for bodies
    // a direct construction can run (jit_stelle_fuellen): the node's body is one. Its word
    // JIT_STELLE_NEU keeps (body + 1) << 32 | the slot + 1 where the site last found prototype.
    BcState& st = *f->bc;
    const uint64_t memo = e[JIT_STELLE_NEU];
    // The code read prototype through that slot just now, an object, and found no free cell.
    if (proto_gefunden != nullptr && memo != 0) {
        const uint32_t body = uint32_t(memo >> 32) - 1;
        Result<JsObj*> o = val::obj_new_sized(realm, proto_gefunden, bc_inst_keys_hint(st, body, proto_gefunden));
        return o.ok() ? val::as_value(o.value) : 0;
    }
    const uint32_t body = memo != 0 ? uint32_t(memo >> 32) - 1 : ast::ast_d(*realm->ast, uint32_t(val::full(fn)->node));
    // prototype is an own data property of every ordinary function that script cannot make an
    // accessor (it is not configurable): reading it runs nothing. Functions of one body lay their
    // first keys out alike, so the slot where the last one held it is tried first.
    Result<val::Key> kp = val::key_for_name(realm, lex::ID_PROTOTYPE);
    if (!kp.ok()) return 0;
    const uint32_t hint = memo != 0 ? uint32_t(memo) : bc::bc_proto_slot_of(st, body);
    const Prop* pp = hint != 0 ? val::obj_prop_at_slot(fn, hint - 1, kp.value) : nullptr;
    if (pp == nullptr) {
        pp = val::obj_get_own(fn, kp.value);
        const int64_t at = val::obj_slot_of_key(fn, kp.value);
        if (at >= 0 && at < 0xFFFF) {
            bc::bc_note_proto_slot(st, body, uint32_t(at) + 1);
            e[JIT_STELLE_NEU] = (uint64_t(body) + 1) << 32 | (uint64_t(at) + 1);
        }
    } else if (memo == 0) {
        e[JIT_STELLE_NEU] = (uint64_t(body) + 1) << 32 | hint;
    }
    if (pp == nullptr || val::prop_is_accessor(pp)) return 0;
    JsObj* proto = val::is_object(pp->value) ? val::as_obj(pp->value) : val::realm_proto(realm, val::PROTO_OBJECT);
    Result<JsObj*> o = val::obj_new_sized(realm, proto, bc_inst_keys_hint(st, body, proto));
    return o.ok() ? val::as_value(o.value) : 0;
}

void jh_weiter_neu(Realm* realm, BcFrame* f, uint64_t* rec, uint64_t callee, uint64_t obj, uint64_t argc) {
    jit_rahmen_fertig(realm, f);
    const uint64_t* e = reinterpret_cast<const uint64_t*>(rec[JIT_WN_EINTRAG]);
    rec[JIT_WN_KNOTEN] = e[0];
    rec[JIT_WN_EPOCHE] = val::glob_epoch();
    rec[JIT_WN_GC] = gc::heap.collections;
    rec[JIT_WN_WERT] = 0;
    // A body that is no forwarder's stays so: its record keeps the node, and the site calls the
    // constructor at once. Any other refusal clears it (the next construction asks again).
    auto nein = [&]() {
        rec[JIT_WN_KNOTEN] = 0;
        rec[JIT_WN_FEHL]++;
    };
    auto kein_weiterleiter = [&]() { rec[JIT_WN_FEHL]++; };
    JsObj* fn = val::is_object(callee) ? val::as_obj(callee) : nullptr;
    JsObj* o = val::is_object(obj) ? val::as_obj(obj) : nullptr;
    if (fn == nullptr || o == nullptr || fn->cls != val::CLS_FUNCTION || val::full(fn)->node != e[0] ||
        (fn->flags & val::FN_CLASS_CTOR) || (o->props != nullptr && o->props->count != 0))
        return nein();
    // The body, exactly: ldthis t; ldundef u; getp m = t.key; getp ap = m.apply; mov s = t;
    // fwdapply (m, ap, s); halt u. It returns undefined, so new answers the object.
    BcState& st = *f->bc;
    const uint32_t body = ast::ast_d(*realm->ast, uint32_t(e[0]));
    const uint32_t fwd = bc::bc_fwd_of(st, body), end = bc::bc_ende_of(st, body);
    if (fwd == 0 || end != fwd + 14 || end > st.code.len) return kein_weiterleiter();
    const uint32_t* w = st.code.ptr + fwd;
    auto op = [&](uint32_t i) { return uint32_t(w[2 * i] & 255); };
    auto ra = [&](uint32_t i) { return uint32_t((w[2 * i] >> 8) & 255); };
    auto rb = [&](uint32_t i) { return uint32_t((w[2 * i] >> 16) & 255); };
    auto rc = [&](uint32_t i) { return uint32_t(w[2 * i] >> 24); };
    if (op(0) != bc::OP_LDTHIS || op(1) != bc::OP_LDUNDEF || op(2) != bc::OP_GETP || op(3) != bc::OP_GETP ||
        op(4) != bc::OP_MOV || op(5) != bc::OP_FWDAPPLY || op(6) != bc::OP_HALT)
        return kein_weiterleiter();
    const uint32_t t = ra(0), u = ra(1), m = ra(2);
    if (t == u || rb(2) != t || m == t || m == u || rb(3) != m || ra(3) != m + 1 || ra(4) != m + 2 ||
        rb(4) != t || rb(5) != m || ra(6) != u || rc(5) != 0 || u == m + 1 || u == m + 2)
        return kein_weiterleiter();
    // The second read's key is apply's: the compiler makes fwdapply only of a call of "apply".
    const val::Key key = w[5], ka = w[7];
    // The method: an own data property of the object's ordinary prototype (the object has none
    // of its own), a script function that is no class constructor.
    JsObj* proto = o->proto;
    if (proto == nullptr || proto->cls != 0 || val::is_lazy_fn(proto) || (proto->flags & val::OBJ_NO_IC)) return nein();
    const int64_t at = val::obj_slot_of_key(proto, key);
    Prop* pm = at >= 0 ? val::obj_prop_at_slot(proto, uint64_t(at), key) : nullptr;
    if (pm == nullptr || val::prop_is_accessor(pm) || !val::is_object(pm->value)) return nein();
    JsObj* ziel = val::as_obj(pm->value);
    if (ziel->cls != val::CLS_FUNCTION || val::full(ziel)->node == 0 || (ziel->flags & val::FN_CLASS_CTOR)) return nein();
    // Its apply the realm's built-in, inherited from the function prototype.
    JsObj* fp = val::realm_proto(realm, val::PROTO_FUNCTION);
    if (ziel->proto != fp || fp == nullptr || val::is_lazy_fn(fp)) return nein();
    if (!val::is_lazy_fn(ziel) && val::obj_get_own(ziel, ka) != nullptr) return nein();
    const int64_t at_a = val::obj_slot_of_key(fp, ka);
    Prop* pa = at_a >= 0 ? val::obj_prop_at_slot(fp, uint64_t(at_a), ka) : nullptr;
    if (pa == nullptr || val::prop_is_accessor(pa) || !val::is_object(pa->value)) return nein();
    const JsObj* ap = val::as_obj(pa->value);
    if (ap->cls != val::CLS_NATIVE || val::full(ap)->native_id != builtin::NATIVE_FUNCTION_APPLY) return nein();
    // Each change of the keys, attributes or prototype of these three moves the epoch.
    proto->flags |= val::OBJ_WATCHED;
    ziel->flags |= val::OBJ_WATCHED;
    fp->flags |= val::OBJ_WATCHED;
    // The method's entry in the call slot below the record; a method that gets none (no code)
    // leaves the construction to the constructor's body.
    uint64_t* slot = rec - JIT_STELLE_WEGE * JIT_STELLE_WORTE;
    jit_stelle_fuellen(realm, *f, pm->value, slot, false, uint32_t(argc));
    bool da = false;
    for (uint32_t i = 0; i < JIT_STELLE_WEGE && !da; i++) da = slot[JIT_STELLE_WORTE * i] == val::full(ziel)->node;
    if (!da) return nein();
    rec[JIT_WN_EPOCHE] = val::glob_epoch();
    rec[JIT_WN_PROTO] = reinterpret_cast<uint64_t>(proto);
    rec[JIT_WN_ZIEL] = pm->value;
    rec[JIT_WN_APPLY_WERT] = reinterpret_cast<uint64_t>(&pa->value);
    rec[JIT_WN_APPLY] = pa->value;
    rec[JIT_WN_WERT] = reinterpret_cast<uint64_t>(&pm->value);
    // Proofs made again and again (an epoch that keeps moving) cost more than they save.
    if (++rec[JIT_WN_BEWEISE] >= JIT_WN_BEWEISE_MAX) rec[JIT_WN_FEHL] = JIT_WN_FEHL_MAX;
}

// The chain below a typed array that its "length" read walks: an ordinary prototype without the
// key, then one holding the built-in getter. The caller has seen that ta has no own "length".
// Both prototypes are made watched, so that any change of their keys, attributes or prototypes
// moves the epoch: generated code then needs only the stamp and the view's prototype.
uint64_t jh_ta_laenge(const JsObj* ta, uint64_t* e) {
    uint64_t w[bc::TA_PROOF_WORDS];
    if (bc_ta_length_prove(ta, g_jit_tafel[18], w) == 0) return 0;
    JsObj* kp = ta->proto;
    kp->flags |= val::OBJ_WATCHED;
    kp->proto->flags |= val::OBJ_WATCHED;
    e[0] = val::glob_epoch();  // every collection clears it
    e[JIT_TA_ABSTAND] = reinterpret_cast<uint64_t>(kp);
    return 1;
}

uint64_t bc_ta_length_prove(const JsObj* ta, uint64_t key, uint64_t* e) {
    JsObj* kp = ta->proto;
    if (kp == nullptr || kp->cls != val::CLS_ORDINARY || (kp->flags & val::OBJ_NO_IC) || val::obj_get_own(kp, key) != nullptr)
        return 0;
    JsObj* tp = kp->proto;
    if (tp == nullptr || tp->cls != val::CLS_ORDINARY || (tp->flags & val::OBJ_NO_IC)) return 0;
    Prop* p = val::obj_get_own(tp, key);
    if (p == nullptr || !val::prop_is_accessor(p)) return 0;
    const JsObj* g = val::as_obj(p->value);
    if (g == nullptr || g->cls != val::CLS_NATIVE || val::full(g)->native_id != typed::ID_TA_LENGTH) return 0;
    e[0] = gc::heap.collections + 1;
    e[1] = reinterpret_cast<uint64_t>(kp);
    e[2] = kp->ver;
    e[3] = reinterpret_cast<uint64_t>(tp);
    e[4] = tp->ver;
    e[5] = reinterpret_cast<uint64_t>(p);
    e[6] = p->value;
    return 1;
}

namespace {

// The nearest declarative environment from env with a slot for key, as the first loop of
// lookup_value finds it; null when an environment with a binding object comes first or the walk
// passes NAME_DEPTH_LIMIT + 1 environments.
val::Env* kurz_suchen(val::Env* env, uint64_t key, int64_t* slot) {
    val::Env* e = env;
    for (uint32_t depth = 0; depth <= NAME_DEPTH_LIMIT && e != nullptr; depth++, e = e->parent) {
        const int64_t s = env_find(e, key);
        if (s >= 0) {
            *slot = s;
            return e;
        }
        if ((e->kind == val::ENV_OBJECT || e->kind == val::ENV_GLOBAL) && e->object != nullptr) return nullptr;
    }
    return nullptr;
}

// After a hit of the short walk: the executor's cache fill, where its forms can hold the binding.
void name_ic_nachfuellen(Realm* realm, BcFrame* f, uint32_t insn, uint64_t key, uint8_t store) {
    if (f->env == f->global_env) bc_name_ic_fuellen(realm, *f->bc, insn, f->env, key, store);
    else bc_name_ic_oertlich(realm, *f->bc, insn, f->env, key, store);
}

}  // namespace

uint64_t jh_name_lesen(Realm* realm, BcFrame* f, uint64_t insn, uint64_t key, uint64_t* out) {
    zaehle(JIT_ZAEHLER_NAME);
    jit_rahmen_fertig(realm, f);
    const uint32_t slot = bc::bc_ic_of(*f->bc, uint32_t(insn));
    if (slot != bc::NO_IC &&
        (f->env == f->global_env ? bc_global_load(realm, *f->bc, slot, out) : bc_name_load(realm, *f->bc, slot, f->env, key, out)))
        return 1;
    int64_t s = -1;
    val::Env* e = kurz_suchen(f->env, key, &s);
    if (e == nullptr) return 0;
    if ((val::env_slot_flags(e, uint64_t(s)) & (val::BIND_INITIALISED | BIND_MAPPED)) != val::BIND_INITIALISED) return 0;
    *out = val::env_get_slot(e, uint64_t(s));
    if (slot != bc::NO_IC) name_ic_nachfuellen(realm, f, uint32_t(insn), key, 0);
    return 1;
}

uint64_t jh_name_schreiben(Realm* realm, BcFrame* f, uint64_t insn, uint64_t key, uint64_t value) {
    jit_rahmen_fertig(realm, f);
    const uint32_t slot = bc::bc_ic_of(*f->bc, uint32_t(insn));
    if (slot != bc::NO_IC && (f->env == f->global_env ? bc_global_store(realm, *f->bc, slot, value)
                                                      : bc_name_store(realm, *f->bc, slot, f->env, key, value)))
        return 1;
    int64_t s = -1;
    val::Env* e = kurz_suchen(f->env, key, &s);
    if (e == nullptr) return 0;
    constexpr uint64_t need = val::BIND_INITIALISED | val::BIND_MUTABLE;
    if ((val::env_slot_flags(e, uint64_t(s)) & (need | BIND_MAPPED)) != need) return 0;
    val::env_set_slot(e, uint64_t(s), value);
    if (slot != bc::NO_IC) name_ic_nachfuellen(realm, f, uint32_t(insn), key, 1);
    return 1;
}

// Whether the first object of o's chain that holds key k holds the built-in of native id want as
// a data property (want 0: that no object holds k). Only ordinary objects are looked through, so
// nothing runs; any other object, or a chain past the bound, answers no.
static bool eigen_nativ(val::JsObj* o, val::Key k, uint64_t want) {
    for (uint32_t tiefe = 0; o != nullptr; tiefe++, o = o->proto) {
        if (o->cls != val::CLS_ORDINARY || tiefe == 32) return false;
        const val::Prop* pr = val::obj_get_own(o, k);
        if (pr == nullptr) continue;
        if (want == 0 || (pr->attrs & val::ATTR_ACCESSOR) != 0) return false;
        const val::JsObj* f = val::as_obj(pr->value);
        return f != nullptr && f->cls == val::CLS_NATIVE && val::full(f)->native_id == want;
    }
    return want == 0;
}

// A string's, number's or boolean's value as ToNumber gives it (strings are read without a call).
static double als_zahl(Realm* realm, uint64_t v, uint64_t t) {
    if (t == val::TAG_BOOL) return val::bool_value(v) ? 1.0 : 0.0;
    if (t == val::TAG_NUMBER) return val::num_value(v);
    return math::math_f64(string_to_number(realm, v).value);
}

// a == b of values of different types (ECMA-262 §7.2.14) where nothing can run: undefined and
// null, a string, number and boolean among themselves by their numbers, and an ordinary object
// beside one of those when its conversion provably takes the built-ins (no @@toPrimitive, the
// built-in valueOf and toString, no @@toStringTag), whose primitive is "[object Object]", which
// no number equals. 1 equal, 0 unequal, 2 for the executor.
static uint64_t lose_gleich_ohne_ruf(Realm* realm, uint64_t a, uint64_t b) {
    auto art = [](uint64_t v) { return val::is_smi(v) ? val::TAG_NUMBER : val::val_tag(v); };
    const uint64_t ta = art(a), tb = art(b);
    if (ta == tb) return 2;
    if (ta <= val::TAG_NULL || tb <= val::TAG_NULL) return ta <= val::TAG_NULL && tb <= val::TAG_NULL ? 1 : 0;
    auto einfach = [](uint64_t t) { return t == val::TAG_STRING || t == val::TAG_NUMBER || t == val::TAG_BOOL; };
    if (einfach(ta) && einfach(tb)) return als_zahl(realm, a, ta) == als_zahl(realm, b, tb) ? 1 : 0;
    val::JsObj* o = val::as_obj(a);
    uint64_t p = b, t = tb;
    if (o == nullptr) {
        o = val::as_obj(b);
        p = a;
        t = ta;
    }
    if (o == nullptr || !einfach(t)) return 2;
    const val::JsSym* tp = val::realm_well_known(realm, val::WK_TO_PRIMITIVE);
    const val::JsSym* tt = val::realm_well_known(realm, val::WK_TO_STRING_TAG);
    const uint64_t kv = gc::vec_get(realm->name_keys, lex::ID_VALUE_OF);
    const uint64_t ks = gc::vec_get(realm->name_keys, lex::ID_TO_STRING);
    if (tp == nullptr || tt == nullptr || kv == 0 || ks == 0) return 2;
    if (!eigen_nativ(o, val::key_for_symbol(tp), 0) || !eigen_nativ(o, kv - 1, builtin::NATIVE_OBJECT_VALUE_OF) ||
        !eigen_nativ(o, ks - 1, builtin::NATIVE_OBJECT_TO_STRING) || !eigen_nativ(o, val::key_for_symbol(tt), 0))
        return 2;
    if (t != val::TAG_STRING) return 0;
    static constexpr char TEXT[] = "[object Object]";
    constexpr uint64_t n = sizeof(TEXT) - 1;
    const val::JsStr* s = val::as_str(p);
    if (s->len != n) return 0;
    const val::Unit* e = val::str_base(s);
    for (uint64_t i = 0; i < n; i++)
        if (e[i] != val::Unit(TEXT[i])) return 0;
    return 1;
}

// Two strings by content; any other pair (the loose-equality routine passes the realm third) as
// lose_gleich_ohne_ruf answers it.
uint64_t jh_text_gleich(uint64_t a, uint64_t b, Realm* realm) {
    if (val::tag_is(a, val::TAG_STRING) && val::tag_is(b, val::TAG_STRING)) return val::str_equal(a, b) ? 1 : 0;
    return lose_gleich_ohne_ruf(realm, a, b);
}

uint64_t jh_text_vergleich(uint64_t a, uint64_t b) { return uint64_t(val::str_compare(a, b) + 1); }

uint64_t jh_instanz(Realm* realm, uint64_t value, uint64_t target) {
    const int q = instance_of_quick(realm, value, target);
    return q < 0 ? 0 : val::realm_bool(realm, q == 1 ? 1 : 0);
}

// x % y for two numbers the inline path turned away (a number record, a zero divisor, a -0
// result): the remainder keeps the dividend's sign, also when it is zero, which fmod does not give.
uint64_t jh_rest(Realm* realm, uint64_t x, uint64_t y) {
    if (!(val::is_smi(x) || val::is_number(x)) || !(val::is_smi(y) || val::is_number(y))) return 0;
    const double l = val::num_value(x);
    const double z = math::fmod(l, val::num_value(y));
    Result<val::Value> r = val::realm_num(realm, z == 0.0 && (math::math_bits(l) >> 63) != 0 ? -0.0 : z);
    return r.ok() ? r.value : 0;
}

// Bounds a walk over a broken prototype chain.
constexpr uint64_t KETTE_MAX = uint64_t(1) << 20;

namespace {

// has_prop of a string key (interned) or a symbol over a chain it walks without running script
// or making anything: 1 or 0, -1 for a proxy, a typed array asked for an index, a function not
// made whole yet, a storage object or a text never interned, which only the full test answers.
int hat_ohne_ruf(Realm* realm, JsObj* o, uint64_t key) {
    if (!storage_plain(realm)) return -1;
    val::Key k = 0;
    if (JsStr* s = val::as_str(key)) k = val::key_of_interned(realm, s);
    else if (const JsSym* y = val::as_sym(key)) k = val::key_for_symbol(y);
    const Result<val::Key> laenge = val::key_for_name(realm, lex::ID_LENGTH);
    if (k == 0 || !laenge.ok()) return -1;
    // The index the key names, asked only of a chain with elements (-2 until then).
    int64_t idx = -2;
    for (uint64_t n = 0; o != nullptr; n++, o = o->proto) {
        const uint64_t cls = o->cls;
        if (n >= KETTE_MAX || cls == val::CLS_PROXY || val::is_lazy_fn(o)) return -1;
        bool da = false;
        if (cls == val::CLS_TYPED_ARRAY || cls == val::CLS_ARRAY || cls == val::CLS_ARGUMENTS || cls == val::CLS_STRING) {
            if (idx == -2) idx = val::key_is_symbol(k) ? -1 : val::index_of_key(realm, k);
            if (idx >= 0 && cls == val::CLS_TYPED_ARRAY) return -1;
            if (idx >= 0 && cls == val::CLS_STRING) da = uint64_t(idx) < val::str_len(o->slot_b);
            else if (idx >= 0 && cls != val::CLS_TYPED_ARRAY) da = !val::is_gap(val::elems_get(realm, o, uint64_t(idx)));
        }
        if (da || val::obj_has_own(o, k) || (cls == val::CLS_ARRAY && k == laenge.value)) return 1;
    }
    return 0;
}

// The for-in keys a step passes over in one call at most before the cold instruction goes on.
constexpr uint64_t SCHRITT_MAX = 64;

}  // namespace

// key in obj as hat_ohne_ruf answers it; 0 leaves it to the cold instruction.
uint64_t jh_in(Realm* realm, uint64_t key, uint64_t obj) {
    JsObj* o = val::as_obj(obj);
    const int h = o != nullptr ? hat_ohne_ruf(realm, o, key) : -1;
    return h < 0 ? 0 : val::realm_bool(realm, uint64_t(h));
}

// A step of a for-in's keys, of a collected vector or of a live array without a hole there, as
// the executor's step takes it: the value into register a and the state on (1), or the loop's
// end (0). An iterator, a hole and a key whose presence only the full test knows are the cold
// instruction's (2); keys passed as absent before one are kept passed.
uint64_t jh_itnext(Realm* realm, BcFrame* f, uint64_t ab) {
    jit_rahmen_fertig(realm, f);
    uint64_t* R = f->registers;
    const uint32_t a = uint32_t(ab & 255), b = uint32_t((ab >> 8) & 255);
    const uint64_t w = R[b + 1];
    if (w & BCI_ITER) return 2;
    uint64_t i = (w & (BCI_KEYS - 1)) >> 2;
    if (w & BCI_KEYS) {
        const gc::GcVec* vec = reinterpret_cast<const gc::GcVec*>(R[b]);
        const uint64_t n = vec == nullptr ? 0 : gc::vec_len(vec);
        JsObj* o = n != 0 ? val::as_obj(gc::vec_get(vec, 0)) : nullptr;
        for (uint64_t bis = i + SCHRITT_MAX; i < n; i++) {
            const int h = i < bis && o != nullptr ? hat_ohne_ruf(realm, o, gc::vec_get(vec, i)) : -1;
            if (h < 0) {
                R[b + 1] = (i << 2) | BCI_VECTOR | BCI_KEYS;
                return 2;
            }
            if (h == 0) continue;
            R[a] = gc::vec_get(vec, i);
            R[b + 1] = ((i + 1) << 2) | BCI_VECTOR | BCI_KEYS;
            return 1;
        }
        return 0;
    }
    if ((w & 3) == BCI_LIVE) {
        JsObj* arr = val::as_obj(R[b]);
        if (arr == nullptr || i >= arr->length) return 0;
        const uint64_t e = val::elems_get(realm, arr, i);
        if (val::is_gap(e)) return 2;
        R[a] = e;
        R[b + 1] = ((i + 1) << 2) | BCI_LIVE;
        return 1;
    }
    const gc::GcVec* vec = reinterpret_cast<const gc::GcVec*>(R[b]);
    if (vec == nullptr || i >= gc::vec_len(vec)) return 0;
    R[a] = gc::vec_get(vec, i);
    R[b + 1] = ((i + 1) << 2) | BCI_VECTOR;
    return 1;
}

namespace {

static_assert(val::TAG_UNDEFINED == 0 && val::TAG_NULL == 1 && val::TAG_BOOL == 2 && val::TAG_NUMBER == 3 && val::TAG_STRING == 4,
              "the primitives an addition takes as they are lie below the other tags");
// Whether v is its own primitive for an addition and converts without calling script: undefined,
// null, a boolean, a number or a string.
bool schlicht_primitiv(uint64_t v) { return val::is_smi(v) || val::val_tag(v) <= val::TAG_STRING; }

// jh_verketten past its two-strings case: any two of undefined, null, booleans, numbers and
// strings (text building, and sums with a missing value). Objects, symbols and BigInts go to the
// cold instruction.
[[gnu::noinline]] uint64_t verketten_gemischt(Realm* realm, uint64_t a, uint64_t b, uint64_t* out) {
    if (!schlicht_primitiv(a) || !schlicht_primitiv(b)) return 0;
    if (val::is_string(a) && val::is_smi(b)) {
        // A label and a small integer (a key, a counter): the digits go straight into the result.
        Result<JsStr*> s = val::str_concat_int(realm, val::as_str(a), val::smi_int(b));
        if (!s.ok()) return 0;
        *out = val::as_value(s.value);
        return 1;
    }
    Result<uint64_t> r = add_values(realm, a, b);
    if (!r.ok()) return 0;
    *out = r.value;
    return 1;
}

}  // namespace

uint64_t jh_verketten(Realm* realm, uint64_t a, uint64_t b, uint64_t* out) {
    // Two strings, the commonest: one test of both words' low bits before the zero checks and
    // their tags; the join itself a tail call, so that this keeps no frame.
    if (((a | b) & 1) == 0 && a != 0 && b != 0 && val::val_tag(a) == val::TAG_STRING && val::val_tag(b) == val::TAG_STRING)
        return val::str_concat_nach(realm, reinterpret_cast<JsStr*>(a), reinterpret_cast<JsStr*>(b), out);
    return verketten_gemischt(realm, a, b, out);
}

namespace {

// Objects whose own non-index, non-"length" keys are all in their property map, so that the
// ordinary [[Get]] is a map lookup; exotic objects (proxies, typed arrays, which answer numeric
// strings themselves, and the like) are left to the full read.
bool karte_genuegt(const JsObj* o) {
    if ((o->flags & val::OBJ_NO_IC) && !val::is_lazy_fn(o)) return false;
    switch (o->cls) {
    case val::CLS_ORDINARY:
    case val::CLS_ARRAY:
    case val::CLS_FUNCTION:
    case val::CLS_NATIVE:
    case val::CLS_ERROR:
    case val::CLS_BOOLEAN:
    case val::CLS_NUMBER:
    case val::CLS_STRING:
    case val::CLS_REGEXP:
    case val::CLS_DATE:
    case val::CLS_MAP:
    case val::CLS_SET:
    case val::CLS_WEAK_MAP:
    case val::CLS_WEAK_SET:
    case val::CLS_ARRAY_BUFFER:
    case val::CLS_DATA_VIEW: return true;
    default: return false;
    }
}

constexpr uint32_t EIGENSCHAFT_TIEFE = 8;

// The last prototype hit of a read site whose receiver the inline caches do not take (a string,
// number or boolean, an array, Map, Set or Date without named properties of its own, or a
// built-in function): the first object the walk searches that erste_von names (the primitive's
// prototype, the array's, or the built-in function itself) and the holder (that object or its
// prototype), each with its shape version, and the holder's Prop. It answers
// while no collection has run since (the count + 1 it was made under, so that no record can have
// been freed and its address reused) and neither object's shape moved, a shape covering its own
// keys and its prototype. A read that found the key nowhere is kept the same way, the holder then
// the chain's last object (its shape proves its prototype null) and p the entry's own `fehlt`,
// a data property holding undefined.
struct ProtoMerk {
    const bc::BcState* bc;
    uint64_t insn;
    uint64_t key;
    uint64_t gc_stempel;
    JsObj* erste;
    uint64_t erste_ver;
    JsObj* halter;
    uint64_t halter_ver;
    const Prop* p;
    Prop fehlt;
};
constexpr uint64_t MERK_ANZAHL = 512;
ProtoMerk g_merk[MERK_ANZAHL];
// The entry a site's first one gave way to: a site read with receivers of two kinds (a string
// and a number) keeps both, the second one answered here rather than by generated code.
ProtoMerk g_merk_zweit[MERK_ANZAHL];

inline uint64_t merk_index(const bc::BcState* bc, uint64_t insn) {
    return (insn ^ (reinterpret_cast<uint64_t>(bc) >> 6)) & (MERK_ANZAHL - 1);
}
inline ProtoMerk& merk_fuer(const bc::BcState* bc, uint64_t insn) { return g_merk[merk_index(bc, insn)]; }

// The first object a read of v.key searches whose map the record may stand for, and whether v
// is a receiver the record takes (for an array, a Map, a Set, a Date and the other classes of
// MERK_LEER_KLASSEN: its own map holds nothing; for a script
// function, whose methods such as apply and call live on Function.prototype, a built-in the
// inline caches do not take: it has no own key); null for a receiver it does not take. For a
// primitive, an array or a script function that is the object searched after v; a built-in
// function, whose own methods (String.fromCharCode, Object.keys) the inline caches do not take
// either, is searched itself: its map holds all its named keys.
JsObj* erste_von(Realm* realm, uint64_t v, uint64_t key) {
    if (val::is_smi(v) || val::is_number(v)) return val::realm_proto(realm, val::PROTO_NUMBER);
    if (val::is_string(v)) return val::realm_proto(realm, val::PROTO_STRING);
    if (val::is_bool(v)) return val::realm_proto(realm, val::PROTO_BOOLEAN);
    JsObj* o = val::as_obj(v);
    if (o == nullptr || (o->flags & val::OBJ_NO_IC)) return nullptr;
    if (o->cls == val::CLS_NATIVE) return o;
    if (o->cls == val::CLS_FUNCTION && !val::is_lazy_fn(o)) return val::obj_get_own(o, key) == nullptr ? o->proto : nullptr;
    if (o->cls >= 32 || ((MERK_LEER_KLASSEN >> o->cls) & 1) == 0 || (o->props != nullptr && o->props->count != 0))
        return nullptr;
    return o->proto;
}

inline bool merk_tauglich(const JsObj* o) { return karte_genuegt(o) && !val::is_lazy_fn(o); }

}  // namespace

namespace {

void merk_leeren() {
    for (ProtoMerk& m : g_merk) m = ProtoMerk{};
    // No site's entry names a null state: that alone makes a second entry void.
    for (ProtoMerk& m : g_merk_zweit) m.bc = nullptr;
}

}  // namespace

// A store the fast path missed, as the executor's store serves it before its general path: the
// add through the site's add forms, else the own data property the site's probe finds near the
// key's home slot (receivers of one kind hold two keys of one home slot in the order they came,
// so a store's fixed slot misses on some of them). 1 when it stored, 0 when the executor is to
// run the store (nothing happened).
uint64_t jh_anfuegen(Realm* realm, BcFrame* f, uint64_t insn, uint64_t obj, uint64_t key, uint64_t value) {
    jit_rahmen_fertig(realm, f);
    BcState& st = *f->bc;
    const uint32_t slot = bc::bc_ic_of(st, uint32_t(insn));
    if (slot == bc::NO_IC) return 0;
    Result<uint8_t> r = bc_add_probe(realm, st, slot, obj, key, value);
    if (!r.ok()) return 0;
    if (r.value) return 1;
    // The site's own probe, which tries the probe near the key's home behind its slot word; a
    // site without one (an add site keeps none) takes that probe alone, whose hit becomes the slot
    // word as the executor's store makes it.
    Prop* p = nullptr;
    const JsObj* o = val::as_obj(obj);
    if (bc::ic_read(st, slot, 6) != 0) {
        p = bc_own_probe(st, slot, obj, key, 1);
    } else if (bc_own_ic_tauglich(o)) {
        p = bc_own_near(st, slot, o, key);
        if (p != nullptr && (p->attrs & (val::ATTR_WRITABLE | val::ATTR_ACCESSOR)) != val::ATTR_WRITABLE) p = nullptr;
    }
    if (p == nullptr) return 0;
    val::prop_set_value(p, value);
    return 1;
}

namespace {

// A typed array's length, byteLength, byteOffset or buffer read through the built-in getter its
// prototypes hold, answered as the getter answers it; any other accessor is the cold read's (0).
uint64_t ansicht_getter(Realm* realm, uint64_t v, const Prop* p, uint64_t* out) {
    const JsObj* g = val::as_obj(p->value);
    if (!typed::is_typed_array(v) || g == nullptr || g->cls != val::CLS_NATIVE) return 0;
    const uint64_t id = val::full(g)->native_id;
    if (id != typed::ID_TA_LENGTH && id != typed::ID_TA_BYTE_LENGTH && id != typed::ID_TA_BYTE_OFFSET &&
        id != typed::ID_TA_BUFFER)
        return 0;
    Result<uint64_t> r = typed::ta_methods(realm, id, v, nullptr);
    if (!r.ok() || realm->ctx->state != ST_NORMAL) return 0;
    *out = r.value;
    zaehle(JIT_ZAEHLER_EIGENSCHAFT);
    return 1;
}

}  // namespace

uint64_t jh_eigenschaft(Realm* realm, BcFrame* f, uint64_t insn, uint64_t v, uint64_t key, uint64_t* out) {
    jit_rahmen_fertig(realm, f);
    if (!storage_plain(realm)) return 0;
    const uint64_t mi = merk_index(f->bc, insn);
    ProtoMerk& m0 = g_merk[mi];
    auto gilt = [&](const ProtoMerk& m) {
        return m.insn == insn && m.bc == f->bc && m.key == key && m.gc_stempel == gc::heap.collections + 1;
    };
    for (ProtoMerk* m : {&m0, &g_merk_zweit[mi]}) {
        if (!gilt(*m)) continue;
        JsObj* e = erste_von(realm, v, key);
        if (e != nullptr && e == m->erste && e->ver == m->erste_ver && merk_tauglich(e) &&
            (m->halter == e || (e->proto == m->halter && m->halter->ver == m->halter_ver && merk_tauglich(m->halter))) &&
            !val::prop_is_accessor(m->p)) {
            *out = m->p->value;
            zaehle(JIT_ZAEHLER_EIGENSCHAFT);
            return 1;
        }
    }
    // A new entry for the site keeps the one it replaces as the second (its missing-key Prop
    // moves with it).
    auto neu = [&](const ProtoMerk& n) {
        if (gilt(m0) && m0.erste != n.erste) {
            ProtoMerk& z = g_merk_zweit[mi];
            z = m0;
            if (m0.p == &m0.fehlt) z.p = &z.fehlt;
        }
        m0 = n;
    };
    if (key == g_jit_tafel[18] || val::index_of_key(realm, key) >= 0) return 0;
    JsObj* o = nullptr;
    if (val::is_smi(v) || val::is_number(v)) o = val::realm_proto(realm, val::PROTO_NUMBER);
    else if (val::is_string(v)) o = val::realm_proto(realm, val::PROTO_STRING);
    else if (val::is_bool(v)) o = val::realm_proto(realm, val::PROTO_BOOLEAN);
    else if (val::is_object(v)) o = val::as_obj(v);
    JsObj* const erste = erste_von(realm, v, key);
    for (uint32_t depth = 0; depth < EIGENSCHAFT_TIEFE && o != nullptr; depth++, o = o->proto) {
        // A typed array's own keys but its indices (refused above) are a plain map's.
        if (!karte_genuegt(o) && (depth != 0 || o->cls != val::CLS_TYPED_ARRAY || (o->flags & val::OBJ_NO_IC)))
            return 0;
        const Prop* p = val::obj_get_own(o, key);
        if (p == nullptr) continue;
        if (val::prop_is_accessor(p)) return ansicht_getter(realm, v, p, out);
        *out = p->value;
        zaehle(JIT_ZAEHLER_EIGENSCHAFT);
        if (val::obj_ic_tauglich(val::as_obj(v))) bc_platz_ic_fuellen(*f->bc, uint32_t(insn), v, key, 0);
        if (erste != nullptr && (o == erste || o == erste->proto) && merk_tauglich(erste) && merk_tauglich(o))
            neu(ProtoMerk{f->bc, insn, key, gc::heap.collections + 1, erste, erste->ver, o, o->ver, p, {}});
        return 1;
    }
    // The chain ended without the key. A primitive's chain is its prototype's: for a number, a
    // string (no own key but its indices and length, both refused above) or a boolean the answer
    // is undefined too; symbols and the rest are left to the full read.
    if (o != nullptr || (!val::is_object(v) && erste == nullptr)) return 0;
    *out = val::realm_undefined(realm);
    if (erste == nullptr) return 1;
    JsObj* const letzte = erste->proto != nullptr ? erste->proto : erste;
    if (letzte->proto == nullptr && (letzte == erste || letzte == erste->proto) && merk_tauglich(erste) &&
        merk_tauglich(letzte)) {
        neu(ProtoMerk{f->bc, insn, key, gc::heap.collections + 1, erste, erste->ver, letzte, letzte->ver, nullptr, {}});
        m0.fehlt = Prop{*out, 0, val::ATTR_WRITABLE};
        m0.p = &m0.fehlt;
    }
    return 1;
}

uint64_t jh_schluessel(Realm* realm, BcFrame* f, uint64_t insn, uint64_t v, uint64_t k, uint64_t* memo) {
    if (!val::is_string(k)) return 0;
    JsStr* s = val::as_str(k);
    const uint64_t key = val::key_of_interned(realm, s);
    if (key == 0) return 0;
    // Only the interned record is remembered, whether k is it or a string of its text: it lives
    // as long as the realm, and the site's test reads it back from the intern table before it
    // reads its text.
    JsStr* t = val::intern_str(realm, val::key_id(key));
    if (t != nullptr && s->len <= SCHLUESSEL_TEXT_MAX && (s->len == 0 || s->units != nullptr)) {
        const val::Unit* su = s->len != 0 ? val::units_slots(s->units) : nullptr;
        const uint64_t fach = SCHLUESSEL_FACH0 + 2 * schluessel_fach(s->len, su ? su[0] : 0, su ? su[s->len - 1] : 0);
        memo[fach] = val::as_value(t);
        memo[fach + 1] = key;
    }
    // An own data property of a plain object or a function needs no walk (a map read with
    // changing keys meets this most).
    jit_rahmen_fertig(realm, f);
    JsObj* o = val::as_obj(v);
    if (val::obj_ic_tauglich(o) && storage_plain(realm)) {
        const Prop* p = val::obj_get_own(o, key);
        if (p != nullptr && !val::prop_is_accessor(p)) {
            memo[SCHLUESSEL_WERT] = p->value;
            zaehle(JIT_ZAEHLER_EIGENSCHAFT);
            return 1;
        }
    }
    return jh_eigenschaft(realm, f, insn, v, key, memo + SCHLUESSEL_WERT);
}

bool jit_methoden_name(uint64_t key) {
    return g_uebersetzt != nullptr && string_method_name(g_uebersetzt, key);
}

bool jit_fn_vorlage(uint32_t node, bool infer, uint32_t b, FnVorlage* out) {
    Realm* realm = g_uebersetzt;
    if (realm == nullptr || realm->ast == nullptr || !fn_vorlage(*realm->ast, node, infer, b, out)) return false;
    // The key of the name as the realm has it already (a translation makes none).
    out->bind_key = 0;
    const uint64_t own = out->name_plus1 != 0 && !infer ? out->name_plus1 - 1 : NO_NAME_ID;
    if (own != NO_NAME_ID && realm->name_keys != nullptr && own < gc::vec_len(realm->name_keys)) {
        const uint64_t e = gc::vec_get(realm->name_keys, own);
        if (e != 0) out->bind_key = e - 1;
    }
    return true;
}

JitMerkPlan jit_merk_plan(const bc::BcState* bc, uint64_t insn) {
    JitMerkPlan r{};
    r.eintrag = reinterpret_cast<uint64_t>(&merk_fuer(bc, insn));
    r.o_bc = int32_t(offsetof(ProtoMerk, bc));
    r.o_insn = int32_t(offsetof(ProtoMerk, insn));
    r.o_key = int32_t(offsetof(ProtoMerk, key));
    r.o_stempel = int32_t(offsetof(ProtoMerk, gc_stempel));
    r.o_erste = int32_t(offsetof(ProtoMerk, erste));
    r.o_erste_ver = int32_t(offsetof(ProtoMerk, erste_ver));
    r.o_halter = int32_t(offsetof(ProtoMerk, halter));
    r.o_halter_ver = int32_t(offsetof(ProtoMerk, halter_ver));
    r.o_p = int32_t(offsetof(ProtoMerk, p));
    r.o_fehlt = int32_t(offsetof(ProtoMerk, fehlt));
    r.o_realm_ctx = int32_t(offsetof(Realm, ctx));
    r.o_ctx_hook = int32_t(offsetof(InterpCtx, storage_sync_hook));
    r.hook_plain = reinterpret_cast<uint64_t>(&storage_sync_stub_rec);
    return r;
}

namespace {

using builtin::NATIVE_FUNCTION_APPLY;

// The common case of fwdapply: the method is the built-in apply, the run's argument words are
// still the arguments (no arguments object was made) and the target is a script function that
// bc_call_fast runs. 0 when it is not this case (nothing has happened then).
int fwd_schnell(Realm* realm, BcFrame& f, uint32_t word, BcRes* out) {
    uint64_t* R = f.registers;
    const uint32_t a = bc::bc_a(word), b = bc::bc_b(word);
    const uint64_t target = R[b], method = R[b + 1], this_arg = R[b + 2];
    const JsObj* m = val::is_object(method) ? val::as_obj(method) : nullptr;
    if (m == nullptr || m->cls != val::CLS_NATIVE || val::full(m)->native_id != NATIVE_FUNCTION_APPLY || f.in_args == nullptr ||
        f.args_obj != 0)
        return 0;
    const JsObj* fn = val::is_object(target) ? val::as_obj(target) : nullptr;
    if (fn == nullptr || fn->cls != val::CLS_FUNCTION || zeit_stat_ist() || bc::c060_zeit_ist()) return 0;
    InterpCtx& c = *f.ctx;
    // At the depth limit the built-in's call throws: the general path raises it.
    if (c.depth + 1 > c.depth_limit || stapel_knapp(c)) return 0;
    // The built-in's own level, then the body's, as call_internal counts them.
    c.current_native = method;
    c.depth++;
    uint64_t slot = f.undefined_value;
    Result<uint8_t> r = bc_call_fast(realm, *f.bc, target, this_arg, f.in_args, f.in_argc, &slot);
    c.depth--;
    if (!r.ok()) {
        *out = {r.status, 0};
        return 1;
    }
    if (!r.value) return 0;
    zaehle(JIT_ZAEHLER_RUF_NATIV);
    if (c.state == ST_THROW) slot = f.undefined_value;
    *out = store(f, {STATUS_OK, slot}, a);
    return 1;
}

}  // namespace

uint64_t jh_fwdapply(Realm* realm, BcFrame* f, uint32_t word, uint32_t imm, uint64_t next, uint64_t* rec) {
    jit_rahmen_fertig(realm, f);
    const uint64_t target = f->registers[bc::bc_b(word)], method = f->registers[bc::bc_b(word) + 1];
    f->pc = next;
    BcRes r = BC_GO;
    if (!fwd_schnell(realm, *f, word, &r)) r = bc_kalt(realm, *f, word, imm);
    if (r.status != STATUS_OK) return 2;
    if (r.stop) return r.stop;
    if (rec != nullptr) {
        jit_stelle_fuellen(realm, *f, target, rec, false, JIT_ARGC_EIGEN);
        // The entry made for the target keeps the built-in apply beside its memo, both good
        // under the entry's stamp.
        const JsObj* m = val::is_object(method) ? val::as_obj(method) : nullptr;
        if (m != nullptr && m->cls == val::CLS_NATIVE && val::full(m)->native_id == NATIVE_FUNCTION_APPLY)
            for (uint32_t i = 0; i < JIT_STELLE_WEGE; i++)
                if (rec[JIT_STELLE_WORTE * i + JIT_STELLE_MEMO] == target) rec[JIT_STELLE_WORTE * i + JIT_STELLE_NEU] = method;
    }
    return 0;
}

// The environment of an inline call of a body that needs one (its site entry says so): the
// Env, or BC_ENV_WURF / BC_ENV_FEHLER. The low word of n is the argument count, bit 32 marks a
// construction (this is its fresh object).
uint64_t jh_ruf_env(Realm* realm, BcFrame* f, uint64_t callee, uint64_t this_v, const uint64_t* args, uint64_t n) {
    jit_rahmen_fertig(realm, f);
    zaehle(JIT_ZAEHLER_RUF_ENV);
    if ((n >> 33) & 1) return bc_felder_machen(realm, callee, this_v);
    return bc_env_machen(realm, *f, callee, this_v, args, n & 0xFFFFFFFF, ((n >> 32) & 1) != 0);
}

// A callee of an inline call stopped (status 1): a return that left its code through the
// executor's completion (a return inside with, say) is the call's answer, in the caller frame's
// result, and 1; a throw stays pending, 0.
uint64_t jh_ruf_stopp(Realm* realm, BcFrame* f) {
    jit_rahmen_fertig(realm, f);
    InterpCtx& c = *f->ctx;
    if (c.state != ST_RETURN) return 0;
    c.state = ST_NORMAL;
    f->result = realm->completion;
    return 1;
}

namespace {

// True when p may stand in an append proof: an ordinary object or an array whose property map
// holds no index key (its elements are checked at each append, as they change without a new
// version).
bool ohne_index_schluessel(const Realm* realm, const JsObj* p) {
    if (p->cls != val::CLS_ORDINARY && p->cls != val::CLS_ARRAY) return false;
    const val::PropTable* m = p->props;
    if (m == nullptr) return true;
    const uint64_t* slots = val::prop_slots(m);
    for (uint64_t s = 1; s < m->cap; s++) {
        const uint64_t k = slots[val::PROP_SLOT_WORDS * s];
        if (k != val::KEY_EMPTY && k != val::KEY_DELETED && val::index_of_key(realm, k) >= 0) return false;
    }
    return true;
}

// The append proof for a's chain of two (an array prototype and the last object), kept while it
// still holds: until the next collection (addresses may be reused after it) and while both keep
// their versions (every own put, delete and prototype change moves them). A refusal is kept the
// same way, so that a chain with an index key is looked through once per version, not per append.
void anhang_beweisen(const Realm* realm, const JsObj* a, uint64_t* e) {
    const JsObj* p1 = a->proto;
    const JsObj* p2 = p1 != nullptr ? p1->proto : nullptr;
    if (p2 == nullptr || p2->proto != nullptr) return;
    const uint64_t gc_stand = gc::heap.collections + 1;
    if ((e[0] == gc_stand || e[5] == gc_stand) && e[1] == reinterpret_cast<uint64_t>(p1) && e[2] == p1->ver &&
        e[3] == reinterpret_cast<uint64_t>(p2) && e[4] == p2->ver)
        return;
    const bool frei = ohne_index_schluessel(realm, p1) && ohne_index_schluessel(realm, p2);
    e[0] = frei ? gc_stand : 0;
    e[1] = reinterpret_cast<uint64_t>(p1);
    e[2] = p1->ver;
    e[3] = reinterpret_cast<uint64_t>(p2);
    e[4] = p2->ver;
    e[5] = frei ? 0 : gc_stand;
}

// A store under a string key into a plain object (a dictionary's entry): an own writable data
// property takes the value, a key no prototype holds is added. Accessors, read-only properties,
// proxies, index keys and watched or non-extensible receivers take the cold instruction (0).
// Out of line, so that the array store keeps its own short entry.
[[gnu::noinline]] uint64_t element_text(Realm* realm, JsObj* a, uint64_t index, uint64_t value) {
    JsStr* s = val::as_str(index);
    if (s == nullptr || a->cls != val::CLS_ORDINARY || !bc_add_receiver_ok(realm, a)) return 0;
    Result<val::Key> k = val::key_for_str(realm, s);
    if (!k.ok() || val::index_of_key(realm, k.value) >= 0) return 0;
    if (Prop* p = val::obj_get_own(a, k.value)) {
        if (val::prop_is_accessor(p) || !(p->attrs & val::ATTR_WRITABLE)) return 0;
        val::prop_set_value(p, value);
        zaehle(JIT_ZAEHLER_ELEMENT);
        return 1;
    }
    uint64_t n = 0;
    for (JsObj* o = a->proto; o != nullptr; o = o->proto) {
        if (++n >= KETTE_MAX || o->cls == val::CLS_PROXY || val::is_lazy_fn(o) || val::obj_get_own(o, k.value) != nullptr)
            return 0;
    }
    constexpr uint64_t ALLE = val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE;
    if (define_value(realm, a, k.value, value, ALLE) != STATUS_OK) return 0;
    zaehle(JIT_ZAEHLER_ELEMENT);
    return 1;
}

}  // namespace

uint64_t jh_element(Realm* realm, uint64_t o, uint64_t index, uint64_t value, uint64_t* beweis) {
    JsObj* a = val::as_obj(o);
    if (a == nullptr) return 0;
    if (a->cls != val::CLS_ARRAY || !val::is_smi(index) || val::smi_int(index) < 0) return element_text(realm, a, index, value);
    if (beweis != nullptr && uint64_t(val::smi_int(index)) == a->length) anhang_beweisen(realm, a, beweis);
    // An element the array holds (the inline store refused it during a collection phase) is
    // stored through the vector's full barrier.
    Result<uint8_t> r = array_write(realm, a, uint64_t(val::smi_int(index)), value);
    if (!r.ok() || !r.value) return 0;
    zaehle(JIT_ZAEHLER_ELEMENT);
    return 1;
}

// The second chance of an indexed read of an array past its length or at a hole whose append
// proof the generated code found stale: renews the proof, and 1 when the read answers undefined.
uint64_t jh_element_lesen(Realm* realm, uint64_t o, uint64_t index, uint64_t* beweis) {
    JsObj* a = val::as_obj(o);
    if (a == nullptr || a->cls != val::CLS_ARRAY || !val::is_smi(index) || val::smi_int(index) < 0) return 0;
    anhang_beweisen(realm, a, beweis);
    return array_hole_undefined(realm, a, uint64_t(val::smi_int(index))) ? 1 : 0;
}

uint64_t jit_adr_kalt() { return adr(&jh_kalt); }
uint64_t jit_adr_element_lesen() { return adr(&jh_element_lesen); }

// An inline allocation that found a class's taken word empty: the next word taken for each of the
// classes a and b (b may be null) that has none, as the runtime's allocation takes it (while a
// paced cycle marks, black, between its steps). 1 when one was taken and both have cells now, so
// the code tries again; else 0, the cold instruction (which collects or takes a marking step
// when one is due). Answering 0 when nothing was taken bounds the retries.
uint64_t jh_zellen(gc::AllocFast* a, gc::AllocFast* b) {
    uint64_t genommen = 0;
    for (gc::AllocFast* c : {a, b}) {
        if (c == nullptr || c->free_bits != 0) continue;
        if (!gc::refill_fast(c)) return 0;
        genommen = 1;
    }
    return genommen;
}
uint64_t jit_adr_zellen() { return adr(&jh_zellen); }

// A regular expression literal whose constant holds the RegExp its first evaluation made: the new
// object on that compiled pattern, as the executor's step makes it. 0 (nothing made) before the
// first evaluation and on a failure, which the cold instruction then takes.
uint64_t jh_regexp(Realm* realm, BcFrame* f, uint64_t imm) {
    if (imm >= gc::vec_len(realm->consts)) return 0;
    const uint64_t held = gc::vec_get(realm->consts, imm);
    if (!regexp::is_regexp(held)) return 0;
    jit_rahmen_fertig(realm, f);
    Result<uint64_t> r = regexp::literal_copy(realm, regexp::regexp_rec(held));
    return r.ok() ? r.value : 0;
}
uint64_t jit_adr_regexp() { return adr(&jh_regexp); }

uint64_t jh_newarr(Realm* realm, BcFrame* f, uint64_t bc, uint64_t cap) {
    const uint64_t b = bc & 0xFF, c = bc >> 8;
    if (b + c > bc::REG_FILE || cap < c) return 0;
    jit_rahmen_fertig(realm, f);
    Result<JsObj*> arr = val::array_new_from(realm, &f->registers[b], c, cap);
    return arr.ok() ? val::as_value(arr.value) : 0;
}
uint64_t jit_adr_newarr() { return adr(&jh_newarr); }
uint64_t jit_adr_weiter_neu() { return adr(&jh_weiter_neu); }
uint64_t jit_adr_wahr() { return adr(&jh_wahr); }
uint64_t jit_adr_kante() { return adr(&jh_kante); }
uint64_t jit_adr_prop() { return adr(&jh_prop_setzen); }
uint64_t jit_adr_ruf() { return adr(&jh_ruf); }
uint64_t jit_adr_budget() { return adr(&jh_ruf_budget); }
uint64_t jit_adr_weiter() { return adr(&jh_rumpf_weiter); }
uint64_t jit_adr_fang() { return adr(&jh_fang); }
uint64_t jit_adr_env() { return adr(&jh_env_setzen); }
uint64_t jit_adr_proto() { return adr(&jh_proto); }
uint64_t jit_adr_zahl_box() { return adr(&jh_zahl_box); }
uint64_t jit_adr_feld() { return adr(&jh_feld); }
uint64_t jit_adr_nativ() { return adr(&jh_nativ); }
uint64_t jit_adr_re_ruf() { return adr(&jh_re_ruf); }
uint64_t jit_adr_neu() { return adr(&jh_neu); }
uint64_t jit_adr_neu_objekt() { return adr(&jh_neu_objekt); }
uint64_t jit_adr_ta_laenge() { return adr(&jh_ta_laenge); }
uint64_t jit_adr_name_lesen() { return adr(&jh_name_lesen); }
uint64_t jit_adr_text_gleich() { return adr(&jh_text_gleich); }
uint64_t jit_adr_text_vergleich() { return adr(&jh_text_vergleich); }
uint64_t jit_adr_instanz() { return adr(&jh_instanz); }
uint64_t jit_adr_in() { return adr(&jh_in); }
uint64_t jit_adr_rest() { return adr(&jh_rest); }
uint64_t jit_adr_itnext() { return adr(&jh_itnext); }
uint64_t jit_adr_verketten() { return adr(&jh_verketten); }
uint64_t jit_adr_eigenschaft() { return adr(&jh_eigenschaft); }
uint64_t jit_adr_name_schreiben() { return adr(&jh_name_schreiben); }
uint64_t jit_adr_element() { return adr(&jh_element); }
uint64_t jit_adr_schluessel() { return adr(&jh_schluessel); }
uint64_t jit_adr_anfuegen() { return adr(&jh_anfuegen); }
uint64_t jit_adr_fwdapply() { return adr(&jh_fwdapply); }
uint64_t jit_adr_ruf_env() { return adr(&jh_ruf_env); }
uint64_t jit_adr_ruf_stopp() { return adr(&jh_ruf_stopp); }

uint64_t jit_springen(uint64_t code, uint64_t a, uint64_t b, uint64_t c) {
    using Fn = uint64_t (*)(uint64_t, uint64_t, uint64_t, const uint64_t*);
    const uint64_t cell[1] = {code};
    return reinterpret_cast<Fn>(code)(a, b, c, cell);
}

}  // namespace interp
