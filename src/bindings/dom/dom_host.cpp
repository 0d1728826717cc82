/*
 * Runs the life of the DomHost record: zeroed and given its buffers by host_new, bound to a name
 * table by host_init, given its collected maps and vectors by host_make_tables, and emptied by
 * host_free. The hook slots start out on stub records, and passing null to a hook setter puts the
 * stub back. Questions to the hooks are answered with fixed defaults while the matching context is
 * 0. DOM changes pass through host_mut_log, which hands each record to a sink or appends it to a
 * log and schedules one delivery job for the batch.
 */
#include "bindings/dom/dom_host.h"

#include <cstring>

#include "html/driver.h"
#include "js/interp/interp.h"

namespace domjs {

namespace {

// Process-wide ids of the two collected record types, shared by every host; 0 means not registered
// yet.
uint32_t g_mutrec_type = 0;
uint32_t g_timer_type = 0;

// Registers whichever type is still missing, so a call after a partial failure retries only that
// one. It starts the collected heap first if nobody has.
uint32_t types_ready() {
    if (g_mutrec_type != 0 && g_timer_type != 0) return STATUS_OK;
    if (!gc::heap_ready() && gc::heap_init(nullptr) != STATUS_OK) return STATUS_NO_MEMORY;
    // Bit n of the mask marks word n of the record as a reference. Words 0 to 6 are target through
    // old_value; word 7, the type, is a plain number and stays out. Reordering MutRec means
    // changing this mask too.
    if (g_mutrec_type == 0)
        g_mutrec_type = gc::type_new({"MutRec", sizeof(MutRec), gc::TRACE_MAP,
                                      gc::ref_bit(0) | gc::ref_bit(1) | gc::ref_bit(2) | gc::ref_bit(3) |
                                          gc::ref_bit(4) | gc::ref_bit(5) | gc::ref_bit(6),
                                      nullptr});
    // Only callback (word 0) and args (word 1) are traced; the id, the times and the flags behind
    // them are plain numbers.
    if (g_timer_type == 0)
        g_timer_type = gc::type_new({"Timer", sizeof(Timer), gc::TRACE_MAP, gc::ref_bit(0) | gc::ref_bit(1), nullptr});
    return g_mutrec_type != 0 && g_timer_type != 0 ? STATUS_OK : STATUS_NO_MEMORY;
}

// A map made when missing; status 1 when out of memory.
uint32_t ensure_map(DomHost& h, gc::GcMap** slot, uint64_t flags) {
    (void)h;
    if (*slot) return STATUS_OK;
    Result<gc::GcMap*> m = gc::map_new(flags);
    if (!m.ok() || !m.value) return STATUS_NO_MEMORY;
    *slot = m.value;
    return STATUS_OK;
}

// The vector counterpart of ensure_map: an existing vector is kept with its contents, whatever
// kind is asked for, and the slot stays null on failure.
uint32_t ensure_vec(gc::GcVec** slot, uint64_t kind) {
    if (*slot) return STATUS_OK;
    Result<gc::GcVec*> v = gc::vec_new(kind);
    if (!v.ok() || !v.value) return STATUS_NO_MEMORY;
    *slot = v.value;
    return STATUS_OK;
}

}  // namespace

// The stub answers equal the defaults of the host_* questions below: present (1), no size (-1),
// script not run (0).
uint64_t imgchecker_stub(uint64_t, Elem*, const ImageHook*) { return 1; }
int64_t bildmasse_stub(uint64_t, Elem*, const SizeHook*) { return -1; }
uint64_t skriptlauf_stub(uint64_t, val::Realm*, Elem*, const ScriptHook*) { return 0; }
const ImageHook imgchecker_stub_rec{&imgchecker_stub};
const SizeHook bildmasse_stub_rec{&bildmasse_stub};
const ScriptHook skriptlauf_stub_rec{&skriptlauf_stub};

// Gives 0 unless both types are registered, so a failure with Timer also shows here.
uint32_t mutrec_type() { return types_ready() == STATUS_OK ? g_mutrec_type : 0; }
uint32_t timer_type() { return types_ready() == STATUS_OK ? g_timer_type : 0; }

Result<Timer*> timer_new() {
    const uint32_t t = timer_type();
    if (t == 0) return {STATUS_NO_MEMORY, nullptr};
    Result<Timer*> r = gc::make<Timer>(t);
    if (!r.ok() || !r.value) return {STATUS_NO_MEMORY, nullptr};
    return r;
}

DomHost* host_new(DomHost& h) {
    // A host set up again for the next document keeps one scanned range, not two.
    gc::range_remove(&h);
    // Wipes buffer handles without freeing them, so a host that was in use has to pass through
    // host_free first. Everything set up below relies on coming after this.
    std::memset(static_cast<void*>(&h), 0, sizeof(DomHost));
    h.css_tokens = tok::tokens_new();
    // The selector context gets its name table in host_init; until then it has none.
    h.sel_ctx = SelCtx{};
    mem::cp_new(h.sel_ctx.scratch);
    mem::cp_new(h.sel_ctx.scratch2);
    mem::cp_new(h.sel_ctx.key_buf);
    mem::cp_new(h.sel_ctx.attr_buf);
    mem::cp_new(h.scratch1);
    mem::cp_new(h.scratch2);
    mem::buf_new(h.doc_address);
    h.next_timer_id = 1;
    h.image_hook = &imgchecker_stub_rec;
    h.style_hook = &imgchecker_stub_rec;
    h.size_hook = &bildmasse_stub_rec;
    h.script_hook = &skriptlauf_stub_rec;
    // Without a running heap there is nothing to register the range with; host_init does it when
    // it starts the heap itself.
    if (gc::heap_ready()) (void)gc::range_add(&h, reinterpret_cast<const uint8_t*>(&h) + sizeof(DomHost));
    return &h;
}

uint32_t host_init(DomHost& h, Names* names) {
    if (!gc::heap_ready()) {
        if (gc::heap_init(nullptr) == STATUS_OK) {
            gc::range_remove(&h);
            (void)gc::range_add(&h, reinterpret_cast<const uint8_t*>(&h) + sizeof(DomHost));
        }
    }
    if (names) {
        // The context already owns the four scratch buffers from host_new, or those of an earlier
        // host_init, so it is released before being made anew with the name table. With null names
        // it is left as it was.
        sel::ctx_free(h.sel_ctx);
        sel::ctx_new(h.sel_ctx, *names);
        sel::ctx_init(h.sel_ctx);
        h.sel_ctx.one_pass = 1;
    }
    tok::tokens_init(h.css_tokens);
    mem::cp_clear(h.scratch1);
    mem::cp_clear(h.scratch2);
    mem::buf_clear(h.doc_address);
    h.name_table = names;
    return 1;
}

void host_free(DomHost& h) {
    mem::cp_free(h.scratch1);
    mem::cp_free(h.scratch2);
    mem::buf_free(h.doc_address);
    sel::ctx_free(h.sel_ctx);
    tok::tokens_free(h.css_tokens);
    // From here on references are only dropped; the objects behind them are not freed here.
    // Collected ones are left to the collector, which no longer scans this record.
    gc::range_remove(&h);
    h.wrappers = nullptr;
    h.live_ranges = nullptr;
    h.live_iterators = nullptr;
    h.listeners = nullptr;
    h.timers = nullptr;
    h.dom_protos = nullptr;
    h.realm = nullptr;
    h.main_document = nullptr;
    h.current_script = nullptr;
    h.window_obj = nullptr;
    h.fonts = nullptr;
    h.selection = nullptr;
    h.collection_proto = nullptr;
    h.perf_entries = nullptr;
    h.last_throw = 0;
    h.action_node = nullptr;
    h.focus_node = nullptr;
    h.mut_records = nullptr;
    h.mut_deliver = 0;
    h.mut_sink = nullptr;
    h.ce_registry = nullptr;
    h.ce_defs = nullptr;
    h.ce_waiting = nullptr;
    h.ce_reactions = nullptr;
    h.ce_building = nullptr;
    h.shadow_hosts = nullptr;
    h.shadow_roots = nullptr;
    h.tag_protos = nullptr;
    h.owner_docs = nullptr;
    h.doc_infos = nullptr;
    h.frame_docs = nullptr;
    h.frame_of_doc = nullptr;
    h.load_reported = nullptr;
    h.sheets = nullptr;
    h.started_scripts = nullptr;
    h.ran_scripts = nullptr;
    h.dw_scripts = nullptr;
    h.conn_memo = nullptr;
    h.conn_memo_gen = 0;
    h.conn_memo_in = 0;
    h.root_order = nullptr;
    h.live_lists = nullptr;
    h.attr_nodes = nullptr;
    h.live_handler = nullptr;
    h.nodelist_proto = nullptr;
    h.attrmap_proto = nullptr;
}

uint32_t host_make_tables(DomHost& h) {
    constexpr uint64_t KV = gc::MAP_KEY_REF | gc::MAP_VAL_REF;
    // The chain stops at the first failure. Tables made before it stay in their slots, so a
    // repeated call continues with the missing ones.
    if (ensure_map(h, &h.wrappers, KV) || ensure_vec(&h.live_ranges, gc::VEC_WORDS) ||
        ensure_vec(&h.live_iterators, gc::VEC_REFS) || ensure_map(h, &h.listeners, KV) ||
        ensure_vec(&h.timers, gc::VEC_REFS) || ensure_vec(&h.perf_entries, gc::VEC_REFS) ||
        ensure_vec(&h.mut_records, gc::VEC_REFS) || ensure_map(h, &h.shadow_hosts, KV) ||
        ensure_map(h, &h.shadow_roots, KV) || ensure_map(h, &h.owner_docs, KV) || ensure_map(h, &h.doc_infos, KV) ||
        ensure_map(h, &h.frame_docs, KV) || ensure_map(h, &h.frame_of_doc, KV) ||
        ensure_map(h, &h.load_reported, KV) || ensure_map(h, &h.sheets, KV) || ensure_map(h, &h.ce_defs, KV) ||
        ensure_vec(&h.ce_waiting, gc::VEC_REFS) || ensure_vec(&h.ce_reactions, gc::VEC_REFS))
        return STATUS_NO_MEMORY;
    if (!h.dom_protos) {
        Result<gc::GcVec*> v = gc::vec_new_cap(gc::VEC_REFS, PROTO_COUNT);
        if (!v.ok() || !v.value) return STATUS_NO_MEMORY;
        // Fills the table with PROTO_COUNT zeros before it is published in the host, so a failure
        // here leaves dom_protos null and not half filled.
        if (gc::vec_push_n(v.value, 0, PROTO_COUNT) != STATUS_OK) return STATUS_NO_MEMORY;
        h.dom_protos = v.value;
    }
    // Registering the record types now lets an out-of-memory failure surface during installation
    // and not at the first logged change.
    return types_ready();
}

void host_set_realm(DomHost& h, val::Realm* realm) { h.realm = realm; }
void host_set_document(DomHost& h, Document* doc) { h.main_document = doc; }
void host_set_current_script(DomHost& h, Elem* elem) { h.current_script = elem; }

void host_set_fragment_parser(DomHost& h, ParseRun* run) {
    h.fragment_parser = run;
    // The parser must share the host's name table for its name ids to match. A parser set while
    // the host has no table gets none from here.
    if (run && h.name_table) driver::run_set_names(*run, h.name_table);
}

void host_set_ready(DomHost& h, uint64_t state) {
    if (state > h.ready) h.ready = state;
}

// There is one slot: a second request before host_clear_action replaces the first.
void host_set_action(DomHost& h, uint64_t kind, Node* node) {
    h.action = kind;
    h.action_node = node;
}

void host_clear_action(DomHost& h) {
    h.action = ACTION_NONE;
    h.action_node = nullptr;
}

// Moves the pointer only; the focus and blur events are fired by fokus_fn around this call.
void host_set_focus_node(DomHost& h, Elem* elem) { h.focus_node = elem; }

uint64_t host_timer_count(const DomHost& h) {
    uint64_t n = 0;
    const uint64_t len = gc::vec_len(h.timers);
    for (uint64_t i = 0; i < len; i++) {
        const Timer* t = gc::vec_get_ref<Timer>(h.timers, i);
        if (t && !t->cancelled) n++;
    }
    return n;
}

DomHost* host_of(val::Realm* realm) {
    if (!realm || !realm->ctx) return nullptr;
    return static_cast<DomHost*>(realm->ctx->host);
}

// The context set here also gates and serves the style and size hooks, which have no context of
// their own. Passing 0 therefore puts all three questions back on their defaults, even with real
// hooks installed.
void host_set_imgchecker(DomHost& h, const ImageHook* fn, uint64_t ctx) {
    h.image_hook = fn ? fn : &imgchecker_stub_rec;
    h.hook_ctx = ctx;
}
void host_set_stylechecker(DomHost& h, const ImageHook* fn) { h.style_hook = fn ? fn : &imgchecker_stub_rec; }
void host_set_bildmasse(DomHost& h, const SizeHook* fn) { h.size_hook = fn ? fn : &bildmasse_stub_rec; }
// Script running has its own context, independent of hook_ctx.
void host_set_skriptlauf(DomHost& h, const ScriptHook* fn, uint64_t ctx) {
    h.script_hook = fn ? fn : &skriptlauf_stub_rec;
    h.script_hook_ctx = ctx;
}

uint64_t host_image_present(const DomHost& h, Elem* elem) {
    if (h.hook_ctx == 0 || !h.image_hook) return 1;
    return h.image_hook->code(h.hook_ctx, elem, h.image_hook);
}

uint64_t host_style_present(const DomHost& h, Elem* elem) {
    if (h.hook_ctx == 0 || !h.style_hook) return 1;
    return h.style_hook->code(h.hook_ctx, elem, h.style_hook);
}

int64_t host_image_size(const DomHost& h, Elem* elem) {
    if (h.hook_ctx == 0 || !h.size_hook) return -1;
    return h.size_hook->code(h.hook_ctx, elem, h.size_hook);
}

uint64_t host_run_script_hook(const DomHost& h, Elem* elem) {
    if (h.script_hook_ctx == 0 || !h.script_hook) return 0;
    return h.script_hook->code(h.script_hook_ctx, h.realm, elem, h.script_hook);
}

val::JsObj* host_proto(const DomHost& h, uint32_t i) {
    // The length is checked as well as the bound, since a table may be shorter than PROTO_COUNT:
    // index 30 needs a length of at least 31.
    if (!h.dom_protos || i >= PROTO_COUNT || gc::vec_len(h.dom_protos) < uint64_t(i) + 1) return nullptr;
    return gc::vec_get_ref<val::JsObj>(h.dom_protos, i);
}

uint32_t host_proto_set(DomHost& h, uint32_t i, val::JsObj* proto) {
    // An index past the table is ignored and still reported as success.
    if (i >= PROTO_COUNT) return STATUS_OK;
    if (ensure_vec(&h.dom_protos, gc::VEC_REFS) != STATUS_OK) return STATUS_NO_MEMORY;
    // Pads a short table with empty entries up to PROTO_COUNT, so the store below hits an existing
    // slot; a table just made gets all 31.
    if (gc::vec_len(h.dom_protos) < PROTO_COUNT &&
        gc::vec_push_n(h.dom_protos, 0, PROTO_COUNT - gc::vec_len(h.dom_protos)) != STATUS_OK)
        return STATUS_NO_MEMORY;
    gc::vec_set(h.dom_protos, i, reinterpret_cast<uint64_t>(proto));
    return STATUS_OK;
}

void host_mut_on(DomHost& h, uint64_t deliver) {
    h.mut_on = 1;
    h.mut_deliver = deliver;
}

// Stops new records only; those already logged and a job already scheduled stay.
void host_mut_off(DomHost& h) { h.mut_on = 0; }

uint32_t host_mut_clear(DomHost& h) {
    // Swaps in a new vector instead of emptying the old one, so a caller still holding the result
    // of host_mut_records keeps its records. If the allocation fails, the old log and the queued
    // flag are untouched.
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (!v.ok() || !v.value) return STATUS_NO_MEMORY;
    h.mut_records = v.value;
    // Lets the next logged change schedule a delivery job again.
    h.mut_queued = 0;
    return STATUS_OK;
}

uint32_t host_mut_log(DomHost& h, val::Realm* realm, uint64_t type, Node* target, gc::GcVec* added,
                      gc::GcVec* removed, Node* previous, Node* next, uint64_t attr_name, uint64_t old_value) {
    // With logging off a change costs nothing and counts as success.
    if (!h.mut_on) return STATUS_OK;
    if (ensure_vec(&h.mut_records, gc::VEC_REFS) != STATUS_OK) return STATUS_NO_MEMORY;
    const uint32_t t = mutrec_type();
    if (t == 0) return STATUS_NO_MEMORY;
    Result<MutRec*> r = gc::make<MutRec>(t);
    if (!r.ok() || !r.value) return STATUS_NO_MEMORY;
    MutRec* m = r.value;
    gc::set_fresh(m, &m->target, target);
    gc::set_fresh(m, &m->added, added);
    gc::set_fresh(m, &m->removed, removed);
    gc::set_fresh(m, &m->previous, previous);
    gc::set_fresh(m, &m->next, next);
    gc::set_fresh(m, &m->attr_name, attr_name);
    gc::set_fresh(m, &m->old_value, old_value);
    m->type = type;
    // The sink takes the record in place of the log: nothing is appended, no job is scheduled, and
    // the sink's status becomes the result.
    if (h.mut_sink) return h.mut_sink(h, realm, m);
    if (gc::vec_push_ref(h.mut_records, m) != STATUS_OK) return STATUS_NO_MEMORY;
    // One job serves the whole batch: three changes in a row give three records but a single job,
    // until host_mut_clear resets the flag. Without a delivery value or a realm the record is
    // still logged, and a later change that has both schedules the job.
    if (!h.mut_queued && h.mut_deliver != 0 && realm) {
        if (val::realm_job_push(realm, h.mut_deliver) != STATUS_OK) return STATUS_NO_MEMORY;
        // Set only after the push succeeded, so a failed push is tried again with the next change;
        // the record itself is already in the log by then.
        h.mut_queued = 1;
    }
    return STATUS_OK;
}

}  // namespace domjs
