// The bytecode side of the JIT: the switches, the one-time readiness check with its layout
// self-test, the helper table generated code reads, the helpers, the two tier-up points and the
// call-site records. The JIT compiler itself installs its operations through jit_ops_setzen;
// without them the readiness check fails and every body stays in the interpreter.
//
// The helpers of names, comparisons, for-in steps, property and element access, with the helpers'
// address table, are in interp_bc_jit_prop.cpp.
#include <cstddef>
#include <initializer_list>

#include "foundation/math.h"
#include "js/front/ast.h"
#include "js/bytecode/bc_cc.h"
#include "js/interp/builtin_ids.h"
#include "js/bytecode/interp_bc.h"
#include "js/bytecode/interp_bc_jit_intern.h"
#include "js/interp/interp_eval_fast.h"
#include "js/front/lex.h"
#include "js/regexp/regexp.h"
#include "js/objects/typed.h"
#include "js/value/val.h"

namespace interp {

using bc::BcState;

uint64_t g_jit_tafel[JIT_TABLE_WORDS];

// Read by the helpers of both parts (interp_bc_jit_intern.h).
uint32_t g_zaehlen = 0;
uint64_t g_zaehler[JIT_ZAEHLER_ANZAHL];
// The realm whose code is being translated (null outside a translation): what the translation
// asks of its syntax tree.
Realm* g_uebersetzt = nullptr;

namespace {

uint32_t g_an = 1;
// The status a built-in's call through jh_nativ ended with (1 stopped or threw, 2 failure), which
// the call's slow path (jh_ruf, the next helper generated code calls) answers in place of a call.
uint64_t g_nativ_status = 0;
uint64_t g_kalt_zahl[256];
uint32_t g_bereit = 0;  // 0 unchecked, 1 ready, 2 unusable
uint32_t g_bereit_grund = 0;  // why the check failed: JIT_GRUND_*
uint8_t g_sonde = 0;
uint64_t g_stellen = 0;
// The last site jh_ruf sent back to its own fast path, and the callee: a second miss of the two
// in a row (its depth or stack test failed) takes the executor's call, so a retry is never repeated.
const uint64_t* g_wieder_stelle = nullptr;
uint64_t g_wieder_callee = 0;
const JitOps* g_ops = nullptr;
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
    if (word_at(s.value, 0) != val::TAG_STRING || uint32_t(word_at(s.value, val::STR_LEN_WORD)) != 5 ||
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
    if (r.stop) bc_throw_here(realm, *f->bc, next - 2);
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

// jh_ruf's call itself.
uint64_t ruf_ein(Realm* realm, BcFrame* f, uint32_t word, uint32_t imm, uint64_t next, uint64_t* rec) {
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

}  // namespace

uint64_t jh_ruf(Realm* realm, BcFrame* f, uint32_t word, uint32_t imm, uint64_t next, uint64_t* rec) {
    const uint64_t r = ruf_ein(realm, f, word, imm, next, rec);
    if (r == 1) bc_throw_here(realm, *f->bc, next - 2);
    return r;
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
    if (r.stop) {
        bc_throw_here(realm, *f->bc, next - 2);
        return r.stop;
    }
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

}  // namespace interp
