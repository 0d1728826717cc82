// The JIT compiler's state, its triggers, the helper table that generated code calls through,
// and executable memory.
//
// The bytecode executor asks at every loop back-edge (`jit_kante`) and every body entry
// (`jit_rumpf`); a key (a loop head, or a body start with bit 31 set) is counted in an
// open-addressing table until it reaches its threshold, then translated once. The answer is the
// machine code's address, or 0 to go on interpreting; a failed translation is remembered as
// refused and never retried. All code of one `BcState` is recorded in one `JitState`, which caps
// executable memory at 64 MiB and releases it all in `jit_frei`.
//
// Executable blocks are mapped read-write, filled, then switched to read-execute: never writable
// and executable at once. Every growth (code buffer, translation lists, code table, block list)
// is checked; one that fails refuses the translation.
//
// Generated code is a System V function (RDI register file, RSI frame, RDX realm) answering a
// result word: a bytecode position below 2^62, W_RUECKGABE, W_ENDE, or W_STATUS | status.
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "foundation/result.h"
#include "js/jit/x86.h"

namespace bc {
struct BcState;
}

namespace jit {

// ---------------------------------------------------------------------------------------------
// Limits and fixed numbers

constexpr uint32_t SCHWELLE_SCHLEIFE = 64;  // back-edges before a loop is translated
constexpr uint32_t SCHWELLE_RUMPF = 64;     // entries before a body is translated
// Code words of a loop from its head to the asking back-edge past which its threshold grows in
// proportion: a long body's translation costs all of it, while few of its turns run all of it.
constexpr uint64_t SCHLEIFE_LANG = 512;
constexpr uint64_t KAPPE = uint64_t(64) << 20;  // executable bytes of one JitState
constexpr uint32_t POS_MAX = 0x7FFFFFF0;    // keys from here on are never looked up
constexpr uint32_t RUMPF_BIT = 0x80000000;  // marks a body key
constexpr uint64_t TAB_ANFANG = 256;        // slots of a new code table
constexpr uint64_t HASH_MUL = 40503;
constexpr uint64_t STATE_SEITE = 4096;
constexpr uint32_t FELD_PLAETZE = 256;  // loop heads with array proofs per state
constexpr uint32_t FELD_TA = 4;  // typed-array bases per loop head
constexpr uint32_t FELD_INV = 10 + 2 * FELD_TA;  // the head's tested number and small-integer registers
constexpr uint32_t FELD_WORTE = FELD_INV + 16;
constexpr uint32_t FELD_FEHL_MAX = 4;  // failed head tests before a loop's unit is made without
constexpr uint32_t LISTEN_VORRAT = 43;                 // lists of a unit
constexpr uint64_t LISTE_VORRAT_MAX = uint64_t(1) << 14;  // words of a list kept for the next unit
constexpr uint64_t BEREICH = KAPPE + (uint64_t(16) << 20);  // the cap and room for the unit that passes it
// The data blocks the generated code reads (call-site slots, memos) come from this many bytes
// beside the code range, read-write, never executable.
constexpr uint64_t DATEN_BEREICH = uint64_t(64) << 20;
// One reservation near the binary: the state's page, the data blocks, the code range.
constexpr uint64_t GEBIET = STATE_SEITE + DATEN_BEREICH + BEREICH;

// Code words of a table slot: 0 not compiled yet, 1 refused, else the machine code's address.
constexpr uint64_t CODE_NEU = 0;
constexpr uint64_t CODE_ABGELEHNT = 1;

// Result words of generated code.
constexpr uint64_t W_RUECKGABE = (uint64_t(1) << 62) + 1;  // the body returned its result
constexpr uint64_t W_ENDE = (uint64_t(1) << 62) + 2;       // the body ended without a value
constexpr uint64_t W_STATUS = uint64_t(1) << 63;           // OR a helper's status

// Translation modes.
constexpr uint8_t MODUS_SCHLEIFE = 0;
constexpr uint8_t MODUS_RUMPF = 1;

// ---------------------------------------------------------------------------------------------
// JitHelperTable: helper addresses and record offsets that generated code uses; filled once by
// the executor's JIT glue before the first translation.

constexpr uint32_t K_ANZAHL = 81;

constexpr uint32_t K_KALT = 0;             // interp::jh_kalt (realm, frame, word, imm, next)
constexpr uint32_t K_WAHR = 1;             // interp::jh_wahr (realm, value)
constexpr uint32_t K_KANTE = 2;            // interp::jh_kante (realm, frame)
constexpr uint32_t K_F_BC = 3;             // frame: BcState
constexpr uint32_t K_F_CTX = 4;            // frame: InterpCtx
constexpr uint32_t K_F_ENV = 5;            // frame: environment
constexpr uint32_t K_F_POS = 6;            // frame: current position (u64)
constexpr uint32_t K_F_KONST = 7;          // frame: constant pool
constexpr uint32_t K_F_UNDEF = 8;          // frame: the undefined value
constexpr uint32_t K_F_WAHR = 9;           // frame: the true value
constexpr uint32_t K_F_FALSCH = 10;        // frame: the false value
constexpr uint32_t K_KEY_PROTOTYPE = 11;   // the property key of "prototype" (0 none): new allocates inline
constexpr uint32_t K_C_STAPEL_RAND = 12;   // InterpCtx: the native stack's lowest frame address (all ones unknown)
constexpr uint32_t K_BC_IC = 13;           // BcState: inline-cache word array
constexpr uint32_t K_F_GLOBAL_ENV = 14;    // frame: global environment
constexpr uint32_t K_R_STEMPEL = 15;       // realm: the word name caches compare
constexpr uint32_t K_R_GLOBAL = 16;        // realm: global object
constexpr uint32_t K_PROP_SETZEN = 17;     // interp::jh_prop_setzen (Prop, value)
constexpr uint32_t K_LENGTH = 18;          // the property key of "length"
constexpr uint32_t K_F_REGS = 19;          // frame: register file
constexpr uint32_t K_F_THIS = 20;          // frame: this value
constexpr uint32_t K_F_FLAGS = 21;         // frame: call flags word
constexpr uint32_t K_F_STRICT = 22;        // frame: strict byte
constexpr uint32_t K_F_ERGEBNIS = 23;      // frame: result value
constexpr uint32_t K_F_TRY = 24;           // frame: try-handler count (end of the header)
constexpr uint32_t K_C_TIEFE = 25;         // InterpCtx: call depth (u32)
constexpr uint32_t K_C_TIEFE_MAX = 26;     // InterpCtx: call-depth limit (u32)
constexpr uint32_t K_C_RUFE = 27;          // InterpCtx: call counter (u64)
constexpr uint32_t K_C_STOPP = 28;         // InterpCtx: forced-stop byte
constexpr uint32_t K_C_STAPEL_TOP = 29;    // InterpCtx: native stack top
constexpr uint32_t K_C_STAPEL_GROESSE = 30;  // InterpCtx: native stack size (0 unknown)
constexpr uint32_t K_RUF = 31;             // interp::jh_ruf (realm, frame, word, imm, next, slot)
constexpr uint32_t K_RUF_BUDGET = 32;      // interp::jh_ruf_budget (realm, frame)
constexpr uint32_t K_RUMPF_WEITER = 33;    // interp::jh_rumpf_weiter (realm, frame, position)
constexpr uint32_t K_BC_GC_ZAHL = 34;      // BcState: remembered collection count
constexpr uint32_t K_GC_ZAEHLER = 35;      // address of the collector's collection counter
constexpr uint32_t K_STAPEL_RESERVE = 36;  // 0x40000
constexpr uint32_t K_C_COUNTDOWN = 37;     // InterpCtx: steps until the budget's slow step (u64)
constexpr uint32_t K_TEXT_VERGLEICH = 38;  // interp::jh_text_vergleich (string, string): 0 less, 1 equal, 2 greater
constexpr uint32_t K_INSTANZ = 39;         // interp::jh_instanz (realm, value, target): the boolean, 0 for the cold instruction
constexpr uint32_t K_NATIV_RUF = 40;       // interp::jh_nativ (realm, frame, callee, this, argument words, count)
constexpr uint32_t K_ENV_SETZEN = 41;      // interp::jh_env_setzen (Env, slot, value)
constexpr uint32_t K_GC_STATUS = 42;       // the collector's state record, 0 without fast barrier
constexpr uint32_t K_PROTO = 43;           // interp::jh_proto (object, hit word, key)
constexpr uint32_t K_ZAHL_BOX = 44;        // interp::jh_zahl_box (realm, f64 bits)
constexpr uint32_t K_EPOCHE = 45;          // address of the global inline-cache epoch word
constexpr uint32_t K_NEU = 46;             // interp::jh_neu (realm, frame, word, imm, next, slot)
constexpr uint32_t K_TA_LAENGE = 47;       // interp::jh_ta_laenge (typed array, proof record)
constexpr uint32_t K_NAME_LESEN = 48;      // interp::jh_name_lesen (realm, frame, position, key, out)
constexpr uint32_t K_TEXT_GLEICH = 49;     // interp::jh_text_gleich (string, string, realm): 1 equal; an object and a primitive 0/1, 2 unknown
constexpr uint32_t K_EIGENSCHAFT = 50;     // interp::jh_eigenschaft (realm, frame, position, value, key, out)
constexpr uint32_t K_NAME_SCHREIBEN = 51;  // interp::jh_name_schreiben (realm, frame, position, key, value)
constexpr uint32_t K_ELEMENT = 52;         // interp::jh_element (realm, array, index, value, append proof)
constexpr uint32_t K_FWDAPPLY = 53;        // interp::jh_fwdapply (realm, frame, word, imm, next, slot)
constexpr uint32_t K_NEU_OBJEKT = 54;      // interp::jh_neu_objekt (realm, frame, callee, site entry, proto or 0): the object new makes
constexpr uint32_t K_ANFUEGEN = 55;        // interp::jh_anfuegen (realm, frame, position, object, key, value): 1 added
constexpr uint32_t K_KEY_CALL = 56;        // the property key of "call" (0 none): x.call(...) sites call x inline
constexpr uint32_t K_FELD = 57;            // interp::jh_feld (realm, this, argument words, op): push, pop, indexOf
constexpr uint32_t K_RUF_ENV = 58;         // interp::jh_ruf_env (realm, frame, callee, this, argument words, count)
constexpr uint32_t K_RUF_STOPP = 59;       // interp::jh_ruf_stopp (realm, frame): 1 when a stopped callee returned
constexpr uint32_t K_ZAHL_KLASSE = 60;     // address of the word holding the number records' allocation class, 0 none
constexpr uint32_t K_BC_SKIP = 61;         // BcState: the name sites' skip memo (BcSkipMemo array), 0 none
constexpr uint32_t K_VERKETTEN = 62;       // interp::jh_verketten (realm, left, right, out): 1 when it joined two texts
constexpr uint32_t K_C_STAPEL_KANTE = 63;  // InterpCtx: complement of the native stack's lowest frame address (0 unknown)
constexpr uint32_t K_SCHLUESSEL = 64;      // interp::jh_schluessel (realm, frame, position, value, key string, key memo)
constexpr uint32_t K_R_INTERN = 65;        // realm: the intern table (intern id -> string record)
constexpr uint32_t K_ELEMENT_LESEN = 66;   // interp::jh_element_lesen (realm, array, index, append proof)
constexpr uint32_t K_ZELLEN = 67;          // interp::jh_zellen (class, class or 0): 1 when a taken word was refilled
constexpr uint32_t K_REGEXP = 68;          // interp::jh_regexp (realm, frame, constant index): a literal's copy, 0 for the cold instruction
constexpr uint32_t K_IN = 69;              // interp::jh_in (realm, key, object): key in object as a boolean, 0 for the cold instruction
constexpr uint32_t K_REST = 70;            // interp::jh_rest (realm, number, number): the remainder's value word, 0 for the cold instruction
constexpr uint32_t K_ITNEXT = 71;          // interp::jh_itnext (realm, frame, a | b << 8): 1 stepped, 0 done, 2 for the cold instruction
constexpr uint32_t K_NEWARR = 72;          // interp::jh_newarr (realm, frame, b | c << 8, room): a long literal's array, 0 for the cold instruction
constexpr uint32_t K_WEITER_NEU = 73;      // interp::jh_weiter_neu (realm, frame, record, callee, object, argc): a new site's forwarder proof
constexpr uint32_t K_RE_RUF = 74;          // interp::jh_re_ruf (realm, frame, this, argument words, count, id): exec or replace, as jh_nativ answers
constexpr uint32_t K_RE_EXEC = 75;         // regexp::regexp_exec (realm, this, subject): the Result (status RAX, value RDX)
constexpr uint32_t K_NATIV_FEHL = 76;      // interp::jh_nativ_fehl (frame, status): a built-in's call that stopped, threw or failed, as jh_nativ answers it
constexpr uint32_t K_RE_ERSETZEN = 77;     // regexp::replace_quick (realm, string, pattern, template): the memo's result, 0 unknown
constexpr uint32_t K_R_UNDEF = 78;         // realm: the undefined value
constexpr uint32_t K_R_KONST = 79;         // realm: the bytecode tier's constant pool
constexpr uint32_t K_FANG = 80;            // interp::jh_fang (realm, frame, status): a handler's position, or the status exit's word

// Proofs that the length of a typed array is the built-in getter's answer, by kind AND 15: in
// word n the epoch proof n was made under (0 = none; every collection clears these words), in
// word TA_PLAETZE + n the prototype it proved. That prototype and its own are watched, so the
// stamp holds while neither changed.
constexpr uint32_t TA_PLAETZE = 16;
// A proof that an array's chain can answer no index an append writes (made by helper-table entry
// 52): the collection count + 1 it was made under (0 = none), the array prototype and its
// version, that one's prototype (the last of the chain) and its version; then the count + 1 of a
// refusal of the same chain (word 0 being 0), so that it is not looked through again.
constexpr uint32_t ANHANG_BEWEIS_WORTE = 6;

struct JitHelperTable {
    uint64_t eintrag[K_ANZAHL];
};

void jit_konfig(uint32_t i, uint64_t v);
uint64_t k(uint32_t i);
// The entry as a 32-bit displacement.
uint32_t ko(uint32_t i);
// True when the helpers no translation can do without are present.
bool jit_konfig_ok();

// ---------------------------------------------------------------------------------------------
// JitState: one page of its own. The code table holds four u32 words per slot (stored key = key
// + 1, 0 empty; counter; code word low, high); the block list four per mapped block (address
// low, high; mapped length low, high).

constexpr uint32_t RUMPF_MERK = 128;

// Shared routines: one a unit emitted serves the units translated after it, whose calls reach it
// through rel32 fields patched when their code is mapped (code lives until jit_frei, and these
// routines depend on nothing of their unit: the status and position exits they take are every
// unit's same epilogue). The entry's address, 0 none yet.
constexpr uint32_t BIB_WAHR = 0;   // the ToBoolean routine
constexpr uint32_t BIB_NATIV = 1;  // the built-in routine
constexpr uint32_t BIB_KALT = 2;   // + the cold-call tail's kind (four kinds)
constexpr uint32_t BIB_ZAHL = 6;   // + ZAHL_* (ten kinds)
constexpr uint32_t BIB_RUF = 16;   // + one of BIB_RUF_PLAETZE call routines, by key
constexpr uint32_t BIB_RUF_PLAETZE = 32;
constexpr uint32_t BIB_NAME = BIB_RUF + BIB_RUF_PLAETZE;  // the name-read routine
constexpr uint32_t BIB_EIGEN = BIB_NAME + 1;              // the property routine's own-entry entry
constexpr uint32_t BIB_PROTO = BIB_NAME + 2;              // the property routine's prototype walk
constexpr uint32_t BIB_MERK = BIB_NAME + 3;               // the memo-hit routine, then the own probe
constexpr uint32_t BIB_VERKETTEN = BIB_NAME + 4;          // the string-join routine
constexpr uint32_t BIB_ZEICHEN = BIB_NAME + 5;            // the string-element routine
constexpr uint32_t BIB_SCHLUESSEL = BIB_NAME + 6;         // the key routine
constexpr uint32_t BIB_PROTO_MERK = BIB_NAME + 7;         // the property routine's walk into a site's memo
constexpr uint32_t BIB_SONDE = BIB_NAME + 8;              // the own-probe routine
constexpr uint32_t BIB_TA = BIB_NAME + 9;                 // the typed-array length routine
constexpr uint32_t BIB_FEHLT = BIB_NAME + 10;             // the probe for a key's absence
constexpr uint32_t BIB_ANFUEGEN = BIB_NAME + 11;          // the add of a store's second chance
constexpr uint32_t BIB_HELFER_KALT = BIB_NAME + 12;       // + HK_*: a second chance's helper, then the cold instruction
constexpr uint32_t BIB_NEU = BIB_NAME + 15;               // the object maker of new sites
constexpr uint32_t BIB_WEITER = BIB_NAME + 16;            // the proof of a forwarder's record at new sites
constexpr uint32_t BIB_ANZAHL = BIB_NAME + 17;

// A kept list's block: a CpBuf without its length, so that every unit list fits the state's page.
struct ListeVorrat {
    uint32_t* ptr;
    uint64_t cap;
};

struct JitState {
    CpBuf tab;
    uint64_t maske;  // slot count - 1; the slot count is a power of two
    uint64_t belegt;
    CpBuf bloecke;
    uint64_t n_schleifen;
    uint64_t n_abgelehnt;
    uint64_t n_oktette;  // executable bytes mapped; the cap is checked against it
    uint64_t n_eintritte;
    uint64_t n_rumpfe;
    uint64_t ta_beweis[2 * TA_PLAETZE];
    uint64_t anhang_beweis[ANHANG_BEWEIS_WORTE];
    // Compiled bodies by start position, direct-mapped (start + 1, 0 empty): a body's code only
    // changes when its unit is made again, which empties its place here, so the entry of a call
    // the executor makes skips the table probe.
    uint64_t rumpf_start[RUMPF_MERK];
    uint64_t rumpf_code[RUMPF_MERK];
    uint64_t bib[BIB_ANZAHL];
    uint32_t bib_ruf_key[BIB_RUF_PLAETZE];  // key + 1 of a call routine's place, 0 free
    // Address space reserved (no access) for the code blocks, so that every call of a shared
    // routine reaches it with rel32: its start (0 none) and the bytes handed out. Its blocks are
    // recorded as the others, and unmapped with it.
    uint64_t bereich;
    uint64_t bereich_benutzt;
    // Bytes after bereich_benutzt already made writable (never executable), so that a unit
    // there costs one protection change.
    uint64_t bereich_offen;
    uint8_t bereich_versucht;  // reserved at the first mapping, once
    // With the state at the start of a reservation of GEBIET bytes near the binary (gebiet set,
    // 0 a page of its own): the code range is its end, and the data blocks are taken from the
    // DATEN_BEREICH bytes after the state's page, daten_benutzt of them handed out. Units then
    // know their address before they are encoded (Puf::ort) and reach near words RIP-relative.
    uint64_t gebiet;
    uint64_t daten_benutzt;
    uint64_t daten_offen;      // bytes after daten_benutzt already writable
    uint64_t n_daten;          // bytes of data blocks mapped for the executor (jit_daten)
    // The code buffer of the last unit, kept for the next one (its bytes are stale; ptr null none):
    // a translation then starts without allocating and clearing a fresh one.
    Buf code_vorrat;
    // The lists of the last unit likewise (their blocks and capacities, ptr null none), in the
    // order unit_frei keeps.
    ListeVorrat listen_vorrat[LISTEN_VORRAT];
    // The call-site slots of the units and their overflows, two words per region as the block
    // list keeps them (address low, high; bytes low, high). With memo_wache set, every
    // collection puts interp::JIT_MEMO_LEER into each entry's memo word: a memo a site matches
    // then names a callee met since the last collection, and the call routines test no stamp.
    CpBuf stellen;
    // The prototype memos of the units' property reads (MERK_BYTES each), listed as stellen is:
    // with memo_wache set, every collection clears their stamps, so that an entry names objects
    // alive since the last collection and its stamp is the epoch alone.
    CpBuf merke;
    uint8_t memo_wache;
    // Loop heads whose test proves element bases arrays, FELD_WORTE words each (up to
    // FELD_PLAETZE): the head, the tests that failed since (from FELD_FEHL_MAX on no unit tests
    // the head that way), the registers the loop's own unit found arrays when it was made (a
    // body's unit tests those alone), a bit per register, up to FELD_TA it found typed arrays, a
    // word each: 1 + the register, the element kind from bit 16 (0 none), and as many that the
    // loop writes but held typed arrays, in the same form (their sites test that kind first);
    // then from FELD_INV the registers it found number records, and those it found small
    // integers, among those it reads in arithmetic and never writes (a bit per register each).
    CpBuf felder;
    const uint64_t* kante_regs;  // the asking frame's registers while a loop is translated, null none
};
static_assert(sizeof(JitState) <= STATE_SEITE, "the state lives on one page");
// Where in its first page a unit of the reserved range starts: a few cache lines further for
// each page handed out, so that the units' entries do not all share the same cache sets.
inline uint64_t code_farbe(const JitState* st) { return ((st->bereich_benutzt >> 12) * 320) & 4095; }

JitState* jit_neu();
void jit_frei(JitState* st);
// The words of a loop head in the state's array proofs (see felder), claimed when `anlegen` and
// there is room; null none.
uint32_t* feld_platz(JitState* st, uint64_t kopf, bool anlegen);
// Called by a unit's head test that found a base no array of references: counts the failure,
// and at FELD_FEHL_MAX drops the head's loop unit, made again without the test.
void jit_feld_fehl(JitState* st, uint64_t kopf);
// Called where a read's proof of a table failed (its position | STRECKE_BIT): counts the failure
// in the place it claims at the first, and at FELD_FEHL_MAX drops the loop unit whose head is
// kopf (a body's start with RUMPF_BIT: the body's unit), made again without the proof. The count
// is the read's in every unit that holds it (a loop's and its body's): a failure past it drops
// that unit too.
void jit_strecke_fehl(JitState* st, uint64_t schluessel, uint64_t kopf);
// Page-aligned memory for call-site slots that lives until jit_frei, up to DATEN_KAPPE bytes in
// all: zeroed, but for the entries' memo words (empty); 0 refused.
constexpr uint64_t DATEN_KAPPE = uint64_t(4) << 20;
uint64_t jit_daten(JitState* st, uint64_t bytes);
// Zeroed read-write pages for the generated code's data: from the reservation while it has room,
// else mapped on their own; 0 refused. daten_zurueck gives back what daten_holen gave.
uint64_t daten_holen(JitState* st, uint64_t bytes);
void daten_zurueck(JitState* st, uint64_t adresse, uint64_t bytes);
// The code range reserved (once): the reservation's end, else address space anywhere.
void bereich_holen(JitState* st);
// Makes `bytes` at `adresse` of a reservation writable, with some of the `rest` bytes after them
// when that is the first of a few units' worth; `offen` counts the bytes from `adresse` that
// already are. False when not even `bytes` could be made writable.
bool vorab_schreibbar(uint64_t adresse, uint64_t bytes, uint64_t rest, uint64_t* offen);
// A state made while set takes no reservation near the binary: every unit is encoded as if its
// address were unknown (64-bit address loads, no RIP-relative operand).
void jit_test_fern(bool an);
// Records bytes of call-site slots at adresse (whole entries) for the memo clearing, their memo
// words made empty; status 1 when the list cannot grow: the slots must then not be used.
uint32_t stellen_merken(JitState* st, uint64_t adresse, uint64_t bytes);
// Records bytes of prototype memos at adresse for the clearing; status 1 when they cannot be
// (the list cannot grow, or no collection clears them): the memos must then not be used.
uint32_t merke_merken(JitState* st, uint64_t adresse, uint64_t bytes);

// mal multiplies the loop threshold: code the eval built-in runs mostly runs once, and a loop in
// it must prove hot by a longer count before its translation pays.
uint64_t jit_kante(JitState* st, bc::BcState* bc, uint64_t head, uint64_t sprung, uint64_t konstanten, uint32_t mal = 1,
                   uint8_t this_art = 0);
// The same, but CODE_ABGELEHNT for a loop refused for good (at the refusal and every offer after).
uint64_t jit_kante_art(JitState* st, bc::BcState* bc, uint64_t head, uint64_t sprung, uint64_t konstanten, uint32_t mal,
                       uint8_t this_art);
uint64_t jit_rumpf(JitState* st, bc::BcState* bc, uint64_t start, uint64_t end, uint64_t konstanten, uint8_t this_art = 0);

// The slot of a key, claimed when new; -1 when the key is absent and the table cannot take it.
int64_t tab_platz(JitState* st, uint32_t key);
// Doubles the table; status 1 (table unchanged) when the memory is not there.
[[nodiscard]] uint32_t tab_wachsen(JitState* st);
// The code word of a slot.
uint64_t tab_code(const JitState* st, int64_t slot);

void jit_schwelle(uint32_t v);
void jit_schwelle_fn(uint32_t v);

uint64_t jit_n_schleifen(const JitState* st);
uint64_t jit_n_abgelehnt(const JitState* st);
uint64_t jit_n_oktette(const JitState* st);
uint64_t jit_n_eintritte(const JitState* st);
uint64_t jit_n_rumpfe(const JitState* st);
uint64_t jit_n_rufe_direkt(const JitState* st);

// Records a block that jit_frei is to unmap; status 1 when the list cannot grow (nothing
// recorded: the caller still owns the block).
[[nodiscard]] uint32_t block_merken(JitState* st, uint64_t adresse, uint64_t laenge);

// ---------------------------------------------------------------------------------------------
// JitUnit: the context of one translation. The lists are u32 words; a push that cannot grow its
// list marks the unit failed, and a failed unit is never made executable.

constexpr uint32_t KW_MAX = 16;  // constant words known at once
// The most stores a run of adds takes (JitUnit::lauf_n).
constexpr uint32_t LAUF_MAX = 7;

constexpr uint32_t STILL_MAX = 4;  // loops of a unit whose leading reads are held
constexpr uint32_t STRECKE_MAX = 64;  // reads of a unit whose hits prove tables for later accesses
constexpr uint32_t BELEG_MAX = 128;   // reads of a unit that take such a proof
// A word of JitUnit::beleg_art for a read whose hit proves its table's size for a later one: that
// size (a platz from 1) with this bit; the word of a later read is the platz its table holds.
constexpr uint32_t BELEG_BEDARF = 0x80000000u;
// The key bit of a read's failure count among the state's array proofs (felder), apart from
// loop heads.
constexpr uint32_t STRECKE_BIT = 0x40000000u;
struct JitUnit {
    x86::Puf code;
    uint64_t start;
    uint64_t end;  // exclusive
    CpBuf befehl_off;        // per instruction: code offset + 1, 0 = not emitted
    CpBuf bc_spruenge;       // pairs (jump field, target position)
    CpBuf wachen;            // guard fields of the instruction being translated
    CpBuf stubs;             // six words per slow-path stub
    CpBuf stub_fix;          // pairs (guard field, stub index)
    CpBuf ausgaenge;         // jump fields to the epilogue
    CpBuf status_ausgaenge;  // jump fields to the status exit
    uint64_t konstanten;
    bc::BcState* bc;
    JitState* st;
    uint64_t akt;  // the position of the instruction being translated
    uint8_t modus;
    // The call flags' low byte of the frame whose run asked for the translation, when it gave this
    // (1 or 3: this given, strict or not), else 0: ldthis tests the byte against it in one compare.
    uint8_t this_art;
    // A body of sloppy code whose executor entry proves this an object given by the frame before
    // it goes in (else the executor runs it): every call into its fast entry gives one, so ldthis
    // loads the word with no test.
    uint8_t this_bewiesen;
    uint8_t handler_frei;  // a body without try, a loop that no try handler of the frame can see (ohne_handler)
    uint64_t stellen_block;  // call-site cache block, 0 = none
    uint64_t stellen_benutzt;
    // The prototype memos of property reads, in the same block behind the call sites
    // (MERK_BYTES each, one per getp of the range), 0 = none; behind them the ways of the read
    // sites' second chances (WEG_BYTES each, one per getp).
    uint64_t merk_block;
    uint64_t merk_benutzt;
    uint64_t merk_zahl;
    uint64_t weg_benutzt;
    // The key memos of element reads (interp::SCHLUESSEL_WORTE words each, one per geti of the
    // range), in the same block behind the prototype memos, 0 = none.
    uint64_t schluessel_block;
    uint64_t schluessel_benutzt;
    uint64_t schluessel_zahl;
    // The way memos of name sites (NAMEN_BYTES each, one per ldname and stname of the range), in
    // the same block behind the key memos, 0 = none.
    uint64_t namen_block;
    uint64_t namen_benutzt;
    uint64_t namen_zahl;
    // Behind them the cell memos of global reads in inlined callees (einbett_global).
    uint64_t einbett_namen_benutzt;
    uint64_t einbett_namen_zahl;
    // Behind those, one call-site entry's worth of words per call site (the site's number as its
    // slot's), listed with the slots: word JIT_STELLE_MEMO the callee an inlined body's site
    // proved last (einbetten_ruf), emptied at every collection as the entries' memos are. 0 = none.
    uint64_t einbett_memo_block;
    uint8_t proto_flag;
    uint64_t proto_feld;
    CpBuf kalt_liste;  // the cold blocks the generators leave for after the body (kalt_bloecke)
    // The BcState's code array, for the position map of the code dump.
    const uint32_t* bc_worte;
    uint64_t bc_worte_len;
    // Doubles handed on unboxed inside a body: per instruction a word (XMM_WEITER: its double
    // result goes to the next instruction in XMM0; XMM_EINGANG: it has an entry that takes the
    // register its predecessor wrote in XMM0), and the jump fields waiting for that entry.
    CpBuf xmm_art;
    CpBuf xmm_spruenge;
    uint8_t xmm_weiter;  // set while an instruction with XMM_WEITER is translated
    uint8_t xmm_fern;    // set while an instruction with XMM_FERN_AUS is translated
    uint8_t xmm_auch;    // set while an instruction with XMM_AUCH is translated
    uint8_t xmm_gesichert;  // the XMM0 entry being emitted has its register boxed already
    uint32_t fern_ein;   // XMM_FERN_EIN: 1 + the register its double path tests, 0 once emitted
    // A loop-carried double (traeger_planen): register traeger - 1 takes the result of the
    // arithmetic at index traeger_aus - 1, which leaves a copy of its double in XMM15; arithmetic
    // of the next turn (indices traeger_ab .. traeger_aus - 2) reads the register from XMM15 when its
    // record holds the same bits. 0: none.
    uint32_t traeger;
    uint64_t traeger_aus;
    uint64_t traeger_ab;
    uint8_t traeger_setzen;  // set while the producer is translated
    uint8_t traeger_lesen;   // set while a reader of the next turn is translated
    // The jump fields last filled with the code offset hier_pos (flicken_hier), up to eight: the
    // ends of an instruction's paths, which the driver sends past the entries emitted behind it.
    uint64_t hier_pos;
    uint64_t hier_felder[8];
    uint32_t hier_n;
    // A property access whose object register the instruction before proved on its fast path
    // (an object the caches take): that path jumps past the object test (field kopf_feld, 0 =
    // none) of the access at the next position, on object register kopf_reg; kopf_at is the
    // position of the instruction that left the jump.
    uint64_t kopf_feld;
    uint64_t kopf_at;
    uint32_t kopf_reg;
    // A method call's jump (ruf_kopf_weiter): the position of the callt it waits for past the
    // moves of its arguments between, 0 = the next instruction.
    uint64_t kopf_bis;
    // The path ends that landed on that jump as it was emitted: filled with it, straight to its
    // target (kopf_flicken).
    uint64_t kopf_zuvor[8];
    uint32_t kopf_zuvor_n;
    // The loops whose leading reads are held across their turns (see still_planen), [von, bis]
    // each: a slow path in one that may run script code leaves the generated code behind it
    // (still_raus).
    uint64_t still_von[STILL_MAX];
    uint64_t still_bis[STILL_MAX];
    uint32_t still_n;
    // The reads whose own hits at a fixed platz prove their receiver's class and table for later
    // accesses on the same register (see strecken_planen): a way out of such a read but its hit
    // proves them again or leaves the generated code (strecke_raus). The accesses that take a
    // proof (position and the platz, from 1, their table holds) and those reads, with the size
    // their hits prove (BELEG_BEDARF).
    uint64_t strecke_at[STRECKE_MAX];
    uint32_t strecke_n;
    uint64_t beleg_at[BELEG_MAX];
    uint32_t beleg_art[BELEG_MAX];
    uint32_t beleg_n;
    // A store that added its key inline to the object in register kette_reg: that path jumps
    // (field kette_feld, 0 = none) past the receiver's tests of the add at the next position on
    // the same register, which the add proved and left as they were; kette_at is the store's
    // position. kette_art says what else the add left for the next one: 0 nothing, 1 RDX the
    // cache words, 2 also RCX the receiver's prototype (not null), R10D its version and the
    // table's slot count kette_cap, all proved, 3 also RSI that prototype's own (not null) and
    // EDI its version.
    uint64_t kette_feld;
    uint64_t kette_at;
    uint32_t kette_reg;
    uint32_t kette_art;
    uint32_t kette_cap;
    // An add whose proofs reach a later store on the same register across a short stretch that
    // touches no object (kette_fern_ziel): that store's position, 0 = none, with kette_reg,
    // kette_art and kette_cap as the add left them. The add's fast path leaves the receiver in
    // the spill word [RSP + 8], every other path through the store clears it; the later store
    // takes the chained way when the word still holds its receiver.
    uint64_t kette_fern;
    // A run of adds taken as one at its first store (anfuegen_lauf): the jump of its fast path
    // (field lauf_feld, 0 = none) to the end of the store at position lauf_at. The run's later
    // stores behind moves, constant loads and forward jumps (lauf_stellen, at landing slots
    // lauf_plaetze, lauf_n of them, 0 = no run) find their keys added and store just their
    // values when the spill word [RSP + 8] holds their receiver.
    uint64_t lauf_feld;
    uint64_t lauf_at;
    uint64_t lauf_stellen[LAUF_MAX];
    uint32_t lauf_plaetze[LAUF_MAX];
    uint32_t lauf_n;
    uint32_t lauf_gesehen;  // a bit per store of the run that was translated
    // An own hit at a fixed platz on object register tafel_reg, at position tafel_at: that path
    // jumps (field tafel_feld, 0 = none) into the next access on the same register past its
    // object test, its load of the table and its null test, RAX the object and RCX its table,
    // which holds at least tafel_platz slots (past the size test too when its platz lies within).
    uint64_t tafel_feld;
    uint64_t tafel_at;
    uint32_t tafel_reg;
    uint32_t tafel_platz;
    CpBuf fern;          // pairs (call field, BIB_* index) of calls of another unit's shared routine
    CpBuf bib_neu;       // pairs (BIB_* index, code offset) of shared routines the unit emits
    CpBuf wahr_rufe;     // call fields of the unit's ToBoolean routine
    CpBuf ruf_rufe;      // pairs (call field, key) of the unit's shared call routines
    CpBuf nativ_rufe;    // call fields of the unit's built-in routine (emitted once, after the stubs)
    CpBuf kalt_rufe;     // pairs (call field, helper kind) of the unit's shared cold-call tails
    CpBuf name_rufe;     // call fields of the unit's shared name-read routine (emitted once, after the stubs)
    CpBuf zell_rufe;     // call fields of the unit's global-read cell refill (emitted once, after the stubs)
    CpBuf proto_rufe;    // call fields of the unit's shared prototype-hit routine
    CpBuf eigen_rufe;    // call fields of its own-entry entry
    CpBuf proto_merk_rufe;  // call fields of its walk that fills the site's memo
    CpBuf ta_rufe;       // call fields of the unit's shared typed-array length routine
    CpBuf merk_rufe;     // call fields of the unit's shared memo-hit and own-probe routine (second chances of reads)
    CpBuf fehlt_rufe;    // call fields of the unit's shared probe for a key's absence
    CpBuf anfuegen_rufe;  // call fields of the unit's shared add routine (second chances of stores)
    CpBuf hk_rufe;        // pairs (call field, HK_*) of the unit's shared helper-then-cold routines
    CpBuf neu_rufe;       // call fields of the unit's shared object maker (new sites)
    CpBuf weiter_rufe;    // call fields of the unit's shared proof of a forwarder's record (new sites)
    CpBuf zahl_rufe;     // pairs (call field, ZAHL_*) of the unit's shared number and element routines
    CpBuf verketten_rufe;  // call fields of the unit's shared string-join routine (second chances of additions)
    CpBuf zeichen_rufe;    // call fields of the unit's shared string-element routine (second chances of element reads)
    CpBuf sonde_rufe;      // call fields of the unit's shared own-probe routine (second chances of reads)
    CpBuf schluessel_rufe;  // call fields of the unit's shared key routine (string keys of element reads)
    uint8_t geteilt;     // set while that routine is emitted: slot words, key and site come from its frame
    uint8_t fehler;  // 1 once a list could not grow
    uint32_t global_innen;  // name sites given the inline walk out of a function (bounded per unit)
    // Small integers known before each instruction (KLEIN_WORTE words per instruction: a bit per
    // register for magnitude at most 2^32, one for int32 range, one for 0 .. 2^16 - 1, one for
    // magnitude at most 2^25, one for a number of magnitude at most 2^50), and the words of the
    // instruction being translated (all clear outside the driver's loop and where unboxed
    // doubles are handed on).
    CpBuf klein_plan;
    // Per instruction: 1 on a compare whose boolean the jump behind it tests and no path from that
    // jump reads (only the jump's own code does, which the compare's fast path goes past), and on
    // an increment or decrement whose result register no path behind it reads.
    CpBuf gabel_tot;
    // Per instruction: 1 where the store of its result register into the frame may be left out
    // (weg_planen): the next instruction alone reads it, from RAX, and nothing reads it after.
    // While that store's bytes are the last emitted, speicher_ende is their end, speicher_anfang
    // their start, speicher_reg 1 + the register, and speicher_summe, speicher_stubs and
    // speicher_kalt the lists' lengths then. weg_reg: 1 + the register whose frame word is stale
    // while its reader is translated (0 none), weg_summe the lists' lengths as it began;
    // weg_verletzt: the reader read the word, and the unit is translated again with that store
    // kept.
    CpBuf speicher_weg;
    uint64_t speicher_anfang;
    uint64_t speicher_ende;
    uint32_t speicher_reg;
    uint64_t speicher_summe;
    uint64_t speicher_stubs;
    uint64_t speicher_fix;
    uint64_t speicher_kalt;
    uint32_t weg_reg;
    uint64_t weg_summe;
    uint8_t weg_verletzt;
    // Where that reader's code starts and the stubs, guard fields and cold blocks it found, and
    // the pairs (stub index, 1 + register) of the stubs that write RAX to that register's word
    // first; a pair whose first word has WEG_KALT set names the offset of a cold block's record
    // in kalt_liste instead, every entry of which writes it first.
    uint64_t weg_start;
    uint64_t weg_stubs0;
    uint64_t weg_fix0;
    uint64_t weg_kalt0;
    CpBuf weg_stubs;
    uint32_t klein[40];
    // Registers known to hold an object reference when the instruction being translated starts
    // (a bit per register; clear outside the driver's loop): its object tests on them are left
    // out. A reference's tag never changes, so only a write of the register, or a jump landing,
    // ends what a fast path proved. objekt_beweis is 1 + the register the instruction's every
    // fast path proves an object (0 none): its slow-path stub proves it again before going back,
    // and leaves the generated code at the next position where it is none.
    uint32_t objekt_fakt[8];
    uint32_t objekt_beweis;
    // 1 + the register of a body's this (see this_planen) whose load proves its class word as well
    // (ordinary, function or RegExp, its map showing every property; a class is set once and
    // that flag only ever cleared), 0 none: the property accesses on it behind klasse_at leave out
    // their class test. klasse_beweis: the instruction being translated is that load, and its
    // slow-path stub proves the class again (STUB_KLASSE in the stub's proof word).
    uint32_t klasse_fest;
    uint64_t klasse_at;
    bool klasse_beweis;
    // Registers of other objects known to pass that class test when the instruction being
    // translated starts (a bit per register, kept and ended as objekt_fakt is: an object's class
    // and that flag never come back, so only a write of the register or a jump landing ends it).
    // A property access proves it (klasse_beweis with objekt_beweis) on its fast path, its stub
    // again before going back.
    uint32_t klasse_fakt[8];
    // The same for small integers (a tag test, not a range: see klein): registers known to hold
    // one, and 1 + the element index register the instruction proves one (0 none).
    uint32_t smi_fakt[8];
    uint32_t smi_beweis;
    // Registers known to hold a small integer in 0 .. 2^31 - 1, as an element access that went on
    // proved its index (below a dense storage's count or a typed array's length, both at most
    // 2^31), kept and ended as smi_fakt is; an element access whose index register it proves
    // sets bereich_beweis (its stub tests the range too, with the tag of smi_beweis). The
    // increments, decrements and element accesses that read such a register see it in klein.
    uint32_t bereich_fakt[8];
    bool bereich_beweis;
    // Registers known to hold a number record (a loop head's test, a constant load): their
    // double is read from the record without a tag test.
    uint32_t zahl_fakt[8];
    // Registers known to hold an array whose dense storage holds references (a loop head's test):
    // an array's class and its storage vector are set once at its making, so only a write of the
    // register ends it. Their element accesses leave out the class and storage-kind tests.
    uint32_t feld_fakt[8];
    // Registers known to hold a typed array of the kind ta_art names (a loop head's test), kept
    // and ended as feld_fakt is: a view's class and kind are set once too. Their element
    // accesses go straight to that kind's code; the bound and the buffer's store stay tested.
    uint32_t ta_fakt[8];
    uint8_t ta_art[256];
    // Element bases a loop writes that held a typed array of the kind wink_art names when its
    // own unit was made: their sites test for that kind first, the array's path behind.
    uint32_t ta_wink[8];
    uint8_t wink_art[256];
    // Registers known to hold one small-integer word (a loop's pool constant tested at its head).
    uint32_t kw_n;
    uint32_t kw_reg[KW_MAX];
    uint64_t kw_wort[KW_MAX];
    // The string constant the instruction before loaded on the straight line: 1 + its register
    // (0 none) and its word.
    uint32_t kt_reg;
    uint64_t kt_wort;
    // RAX equal to a register's frame word: at code offset rax_pos on the straight line (1 + the
    // register in rax_reg, 0 none); the jump fields emitted where that held (pairs field, 1 +
    // register, in code order); and the offsets where a load of RAX was left out because of it
    // (pairs offset, 1 + register, in code order): every jump landing there must carry the same.
    // The jump fields whose landing kept RAX (pairs field, 1 + register, in landing order): a jump
    // patched later to one of those jumps must carry the same.
    uint64_t rax_pos;
    uint32_t rax_reg;
    // The offset behind the last jump jmp_feld emitted (nothing falls through to a landing
    // there, so the jumps alone say what RAX holds), and the last offset where RAX was forgotten
    // or a jump landed without it (no later jump there gives RAX back).
    uint64_t sprung_ende;
    uint64_t rax_fremd;
    CpBuf rax_felder;
    CpBuf rax_marken;
    CpBuf rax_durch;
    // 64-bit words the code reads from behind its end (konst_op): the words (pairs low, high
    // half), and the displacement fields that reach them (pairs field, word index), filled in
    // when the words are placed (konst_ablegen).
    CpBuf konst_worte;
    CpBuf konst_felder;
    // The 32-bit fields of the jumps jcc_feld and jmp_feld emitted (a guard's not), in code order.
    CpBuf sprung_felder;
    uint32_t konst_index;  // the word of the operand konst_mem gave last
    uint64_t listen_grenze;  // test hook: a list may not grow past this many words (0 = no limit)
};

// A property read's prototype memo: MERK_WEGE entries of four words (the receiver's prototype,
// the epoch and the collection count it was proved under, the holder's Prop), made by the code
// itself after it walked the chain.
constexpr uint32_t MERK_WEGE = 4;
constexpr uint32_t MERK_BYTES = 32 * MERK_WEGE;
// A read site's way for its second chance: the first object searched, the stamp and the Prop.
constexpr uint32_t WEG_BYTES = 32;
// A name site's memo: its way (the site's environment it was proved from, the stamp, declarations
// in watched environments plus the collection count, and the environment holding the binding),
// then a global read's cell (the epoch stamp its cache slot held and that slot's Prop).
constexpr uint32_t NAMEN_BYTES = 48;
// Cell memos a unit keeps for the global reads of the callees it inlines.
constexpr uint32_t EINBETT_NAMEN = 8;

constexpr uint32_t XMM_WEITER = 1;
constexpr uint32_t XMM_EINGANG = 2;
// A double result a consumer a few quiet instructions further on reads and leaves dead: the
// producer (XMM_FERN_AUS) keeps its bits in the unit's frame word FERN_PLATZ (and in XMM14) and a
// zero word in the register; the consumer (XMM_FERN_EIN, the register in bits 8 to 15) takes the bits when it
// finds the zero word there.
constexpr uint32_t XMM_FERN_AUS = 4;
constexpr uint32_t XMM_FERN_EIN = 8;
// With XMM_WEITER: the result register stays live behind the consumer, so the producer boxes it
// into the register too and hands the double on in XMM0 as well (the boxing routine keeps XMM0).
constexpr uint32_t XMM_AUCH = 16;
// The unit's shared routines of number and element sites: boxing XMM0, the double path of each
// arithmetic operator, an array's append, a typed array's element read and store, and the
// equalities past the words.
constexpr uint32_t ZAHL_BOX = 0;
constexpr uint32_t ZAHL_ADD = 1;
constexpr uint32_t ZAHL_SUB = 2;
constexpr uint32_t ZAHL_MUL = 3;
constexpr uint32_t ZAHL_DIV = 4;
constexpr uint32_t ZAHL_ANHAENGEN = 5;  // an array's append
constexpr uint32_t ZAHL_TA_LESEN = 6;   // a typed array's element read
constexpr uint32_t ZAHL_TA_SCHREIBEN = 7;  // a typed array's element store
constexpr uint32_t ZAHL_STRENG = 8;        // strict equality past the words
constexpr uint32_t ZAHL_LOSE = 9;          // loose equality past the words
constexpr uint32_t ZAHL_ARTEN = 10;
static_assert(BIB_ZAHL + ZAHL_ARTEN <= BIB_RUF, "every number routine has its shared entry");

// True when the state holds shared routine `index`: the n call fields at `felder` (every
// `schritt`-th word) go to it (versatz bytes past its start) when the code is mapped.
bool bib_nutzen(JitUnit& u, const uint32_t* felder, uint64_t n, uint64_t schritt, uint32_t index, uint32_t versatz = 0);
// Notes that the unit emits shared routine `index` at code offset off.
void bib_merken(JitUnit& u, uint32_t index, uint64_t off);
void unit_neu(JitUnit& u);
void unit_frei(JitUnit& u);
// The unit's constant words behind its code, 8-aligned, and the fields that read them filled in:
// done once the code is complete (the translation's end, or at the latest ausfuehrbar).
void konst_ablegen(JitUnit& u);
// The unit's code buffer = the one st keeps (nothing when it keeps none), before any emit.
void unit_vorrat_nehmen(JitUnit& u, JitState* st);
// Code buffers larger than this are not kept between units.
constexpr uint64_t VORRAT_MAX = uint64_t(1) << 20;
// Appends v to one of the unit's lists; the common case, room in the list and no test limit, is
// inline.
void liste_an_lang(JitUnit& u, CpBuf& liste, uint32_t v);
inline void liste_an(JitUnit& u, CpBuf& liste, uint32_t v) {
    if (u.fehler == 0 && u.listen_grenze == 0 && liste.len < liste.cap) {
        liste.ptr[liste.len++] = v;
        return;
    }
    liste_an_lang(u, liste, v);
}
// 0 while the code buffer and every list took what was appended, else 1.
[[nodiscard]] uint32_t unit_status(const JitUnit& u);
// Plans which double results go on unboxed in XMM0 (u.xmm_art, one word per instruction of
// [u.start, u.end) read from u.bc_worte): the translation's first step, open to tests.
void xmm_planen(JitUnit& u);
// Plans the loop-carried double of a range's loop (u.traeger, u.traeger_aus, u.traeger_ab).
void traeger_planen(JitUnit& u);

// Translates a loop (mode 0) or a body (mode 1): the code's address or 0 (refused).
uint64_t uebersetzen(JitState* st, bc::BcState* bc, uint64_t start, uint64_t end, uint64_t konstanten, uint8_t modus,
                     uint8_t this_art = 0);

// Why the last translation was refused, and how many were.
constexpr uint32_t GRUND_KEINER = 0;
constexpr uint32_t GRUND_KONFIG = 1;    // a required helper-table entry is missing
constexpr uint32_t GRUND_BEREICH = 2;   // the range is empty, mixed in parity or past the code
constexpr uint32_t GRUND_LAENGE = 3;    // more than 4,000 instructions
constexpr uint32_t GRUND_OPCODE = 4;    // an instruction the JIT does not take (opcode named)
constexpr uint32_t GRUND_SPEICHER = 5;  // the code buffer, a list or executable memory could not grow
struct Ablehnung {
    uint32_t grund;
    uint32_t opcode;
    uint64_t anzahl;
};
Ablehnung jit_ablehnung();

// Test hook: translations from now on fail to grow their code buffer past code_grenze bytes and
// their lists past listen_grenze words (0 = no limit).
void jit_test_wachstum(uint64_t code_grenze, uint64_t listen_grenze);

// Instructions translated and microseconds spent translating, over the process.
uint64_t jit_n_befehle();
uint64_t jit_n_mikros();

// 1 (the default): prototype hits of property reads are proven inline; 0: through the
// executor's prototype walk (helper-table entry 43).
void jit_proto_inline(uint32_t v);
// 0: a store that adds its key always asks helper-table entry 55 (the machine-code add is off).
void jit_add_inline(uint32_t v);

// Installs the JIT's operations in the bytecode executor's coupling.
void jit_installieren();

// ---------------------------------------------------------------------------------------------
// Executable memory and the code dump

// Copies the unit's code into read-execute pages of its own and records them: the address, or
// 0 when the unit failed, holds no code or the memory cannot be had.
uint64_t ausfuehrbar(JitState* st, JitUnit& u);

// The dump is off while the prefix is null. The prefix must stay valid while it is set.
void jit_ablage_setzen(const char* praefix);
bool ablage_aktiv();
void ablage(uint64_t adresse, uint64_t n);
void ablage_karte(const JitUnit& u, uint64_t start, uint64_t end);

}  // namespace jit
