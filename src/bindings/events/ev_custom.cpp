// Autonomous custom elements: customElements.define, get, whenDefined and upgrade, the upgrade of
// an element to its definition (prototype swap, constructor, initial attribute calls) and the
// connected, disconnected and attribute-changed reactions. There is no reaction queue: a reaction runs at once,
// inside the DOM operation or the timer run that noticed it.
//
// A constructor or callback is page script: whatever it throws is cleared and counted here
// (callbacks also write a "CE-WURF: " line to standard error), nested upgrades are bounded in
// depth, and every walk over a subtree is bounded in steps. Only an exhausted script budget is
// left pending, so a hostile callback cannot keep the page busy.
#include <unistd.h>

#include "bindings/dom/dom_kanal.h"
#include "bindings/events/events.h"
#include "html/api.h"
#include "js/gen/gen.h"

namespace domjs {

namespace {

// With 1, ce_insert_reactions lists the defined elements before page script runs; with 0 it walks
// the tree while callbacks may be changing it.
uint32_t g_cesnap = 1;
// With 0, ce_disconnect_tree, ce_upgrade_fresh and ce_after_parse return at once. No disconnected
// reaction runs then, and a connected flag once set stays set, so connectedCallback is not
// repeated when the element is inserted again.
uint32_t g_cefresh = 1;
uint32_t g_state_type = 0;
uint32_t g_wait_type = 0;

// A walk that reaches its limit stops without an error; the nodes beyond it are simply not
// visited.
constexpr uint64_t WALK_STEPS = 2000000;
constexpr uint64_t TEMPLATE_STEPS = 1000000;
// Upgrades that nest through constructors creating elements: past this depth the constructor of
// the next one is not run (the element still counts as upgraded).
constexpr uint64_t CE_DEPTH_MAX = 32;
// The observedAttributes entries read per upgrade.
constexpr uint64_t OBSERVED_MAX = 10000;

// Registers the type with the collector on first use. A 0 is not kept as an answer: the next call
// registers again, and callers report 0 as out of memory.
uint32_t state_type() {
    if (g_state_type == 0)
        g_state_type = gc::type_new({"CeState", sizeof(CeState), gc::TRACE_MAP, gc::ref_bit(0), nullptr});
    return g_state_type;
}

uint32_t wait_type() {
    if (g_wait_type == 0)
        g_wait_type = gc::type_new({"CeWait", sizeof(CeWait), gc::TRACE_MAP, gc::ref_bit(0), nullptr});
    return g_wait_type;
}

// The table is keyed by the node's address. Having an entry is what counts as upgraded throughout
// this code, even when the constructor threw or was never run.
CeState* state_of(const DomHost& h, const Node* e) {
    uint64_t v = 0;
    return h.ce_defs && gc::map_get(h.ce_defs, reinterpret_cast<uint64_t>(e), &v) ? reinterpret_cast<CeState*>(v)
                                                                                  : nullptr;
}

// The definition an element takes: an HTML element whose name is defined.
JsObj* def_of(const DomHost& h, const Node* n) {
    // The namespace is tested as well as the name, so an SVG element under a defined name gets no
    // definition.
    const Elem* e = node::node_as_elem(n);
    return e && e->ns == node::NS_HTML ? ce_ctor_for(h, e->name) : nullptr;
}

void write_err(const uint8_t* p, uint64_t n) { ce_trace(p, n); }

// The name argument, converted and lowered into the first scratch buffer; false when the
// conversion threw (the exception stays pending).
bool name_arg(DomHost& h, Realm* realm, Args* args) {
    // The name stays in h.scratch1, which observes, ce_initial_attrs and others overwrite, so
    // callers intern it before running anything else. On false they return undefined with
    // STATUS_OK, and a pending exception carries the failure.
    if (arg_str(realm, args, 0, h.scratch1) != STATUS_OK) return false;
    if (interp::abrupt(realm)) return false;
    cp_lower(h.scratch1);
    return true;
}

// Asked before every ce_clear_throw on an abrupt completion: clearing puts the realm back to
// normal, which would let a script with no budget left carry on.
bool budget_left(Realm* realm) { return !budget_out(realm); }

Result<uint64_t> undef_r(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }

// Calls connectedCallback once for the element's current connection.
uint32_t connect_once(DomHost& h, Realm* realm, Elem* e) {
    CeState* s = state_of(h, e);
    if (!s || s->connected) return STATUS_OK;
    // Set before the callback runs, so a callback that inserts its own element again finds the
    // flag and does not call itself once more.
    s->connected = 1;
    Result<uint64_t> w = wrap_node(h, realm, e);
    if (!w.ok()) return w.status;
    return ce_react(h, realm, w.value, "connectedCallback", 17, 0, nullptr);
}

// Upgrade, then the connected reaction, of one element found connected.
uint32_t upgrade_connected(DomHost& h, Realm* realm, Elem* e, JsObj* ctor) {
    // For an element upgraded earlier this returns the existing state without running the
    // constructor, so the same path serves a plain reinsertion: only the connected reaction is
    // left to do.
    Result<CeState*> s = ce_upgrade(h, realm, e, ctor);
    if (!s.ok()) return s.status;
    if (!budget_left(realm)) return STATUS_OK;
    return connect_once(h, realm, e);
}

// The defined elements of root's subtree (root included) in tree order, then those of the shadow
// trees of its hosts, which connect and disconnect with their hosts; fresh 1 takes only those not
// upgraded yet, connected 1 those whose connected reaction has run.
Result<gc::GcVec*> collect(DomHost& h, Node* root, uint8_t fresh, uint8_t connected) {
    // The result is a snapshot. Callers run page script while going through it, so they must check
    // again whatever that script can change, such as connection or the connected flag.
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (!v.ok() || !v.value) return {STATUS_NO_MEMORY, nullptr};
    Result<gc::GcVec*> shadows = gc::vec_new(gc::VEC_REFS);
    if (!shadows.ok() || !shadows.value) return {STATUS_NO_MEMORY, nullptr};
    // One step count covers root's tree and the shadow trees together.
    uint64_t steps = 0, next_shadow = 0;
    // shadows works as a queue that grows while it is read, so nested shadow trees are reached
    // too. If root holds host A with shadow tree S1, and S1 holds host B with S2, the order is
    // root's elements, then those of S1, then those of S2.
    for (Node* top = root; top && steps < WALK_STEPS;) {
        for (Node* n = top; n && steps < WALK_STEPS; n = next_in_tree_in(n, top), steps++) {
            // Queued before the filter below, because a host that is not a defined element can
            // still have defined elements in its shadow tree.
            if (Node* sr = shadow_root_of(h, n))
                if (gc::vec_push_ref(shadows.value, sr) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
            // The connected case goes by the state alone and does not look at the registry: what
            // matters for a disconnect is that the connected reaction has run.
            if (connected) {
                const CeState* s = state_of(h, n);
                if (!s || !s->connected) continue;
            } else if (!def_of(h, n) || (fresh && state_of(h, n))) {
                continue;
            }
            if (gc::vec_push_ref(v.value, n) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
        }
        top = next_shadow < gc::vec_len(shadows.value) ? gc::vec_get_ref<Node>(shadows.value, next_shadow++) : nullptr;
    }
    return v;
}

// Upgrades without the connected reaction, for subtrees that need not be in the document. An
// element that an earlier constructor in this loop has already upgraded comes back from ce_upgrade
// unchanged.
uint32_t upgrade_fresh_all(DomHost& h, Realm* realm, Node* root) {
    Result<gc::GcVec*> v = collect(h, root, 1, 0);
    if (!v.ok()) return v.status;
    const uint64_t n = gc::vec_len(v.value);
    for (uint64_t i = 0; i < n && budget_left(realm); i++) {
        Elem* e = gc::vec_get_ref<Elem>(v.value, i);
        if (JsObj* ctor = def_of(h, e)) {
            Result<CeState*> s = ce_upgrade(h, realm, e, ctor);
            if (!s.ok()) return s.status;
        }
    }
    return STATUS_OK;
}

// Whether the definition's observedAttributes (an array, read now) names the attribute.
Result<uint8_t> observes(DomHost& h, Realm* realm, JsObj* ctor, uint32_t name) {
    // The property is fetched at each attribute change, so a getter on the class runs each time,
    // and changes to the array count from the next attribute change on. A getter that throws, or a
    // value that is not an array, answers 0.
    Result<uint64_t> k = key_ascii_dom(realm, "observedAttributes", 18);
    if (!k.ok()) return {k.status, 0};
    Result<uint64_t> oa = interp::get_prop(realm, val::as_value(ctor), k.value);
    if (!oa.ok()) return {oa.status, 0};
    if (interp::abrupt(realm)) {
        if (budget_left(realm)) ce_clear_throw(h, realm);
        return {STATUS_OK, 0};
    }
    if (!val::is_object(oa.value) || val::obj_class(val::as_obj(oa.value)) != val::CLS_ARRAY) return {STATUS_OK, 0};
    const uint64_t len = val::array_length(val::as_obj(oa.value));
    for (uint64_t i = 0; i < len && i < OBSERVED_MAX && budget_left(realm); i++) {
        Result<val::Key> ik = val::key_for_index(realm, i);
        if (!ik.ok()) return {ik.status, 0};
        Result<uint64_t> item = interp::get_prop(realm, oa.value, ik.value);
        if (!item.ok()) return {item.status, 0};
        // After a throwing read the conversion is skipped, and the abrupt test below handles both
        // cases. Either one ends the search with 0.
        Result<uint64_t> s = interp::abrupt(realm) ? Result<uint64_t>{STATUS_OK, 0} : interp::to_string(realm, item.value);
        if (!s.ok()) return {s.status, 0};
        if (interp::abrupt(realm)) {
            if (budget_left(realm)) ce_clear_throw(h, realm);
            return {STATUS_OK, 0};
        }
        js_to_cp(s.value, h.scratch1);
        // Compares interned numbers, so name must come from the same name table. h.scratch1 is
        // overwritten for each entry.
        if (intern_cp(h, h.scratch1) == name) return {STATUS_OK, 1};
    }
    return {STATUS_OK, 0};
}

// Records the constructor under the interned name and settles the promises waiting for it.
// Elements already in the page are not upgraded here: the raised change count makes ce_sweep do
// that when it next runs.
Result<uint64_t> define(DomHost& h, Realm* realm, Args* args) {
    if (!name_arg(h, realm, args)) return undef_r(realm);
    if (!ce_name_ok(h.scratch1)) return type_err(realm, "not a valid custom element name", 31);
    const uint64_t ctor = arg(realm, args, 1);
    if (!val::is_callable(ctor)) return type_err(realm, "the constructor is not a function", 33);
    // Interned straight from the scratch buffer that name_arg filled. From here on the number
    // stands for the name, in the registry and in the waiting list.
    const uint32_t id = intern_cp(h, h.scratch1);
    if (id == 0) return {STATUS_NO_MEMORY, 0};
    if (!h.ce_registry) {
        Result<gc::GcMap*> m = gc::map_new(gc::MAP_VAL_REF);
        if (!m.ok() || !m.value) return {STATUS_NO_MEMORY, 0};
        h.ce_registry = m.value;
    }
    if (const uint32_t st = gc::map_put(h.ce_registry, id, ctor)) return {st, 0};
    // A count of 0 makes the insertion, removal, parse and sweep paths return at once, so pages
    // without custom elements skip the tree walks.
    h.ce_count++;
    // A sweep becomes due, and the next geometry read sees a new layout.
    h.change_count++;
    change_gen_bump();
    const uint64_t n = gc::vec_len(h.ce_waiting);
    for (uint64_t i = 0; i < n; i++) {
        CeWait* w = gc::vec_get_ref<CeWait>(h.ce_waiting, i);
        if (!w || w->name != id || !w->promise) continue;
        val::JsPromise* p = w->promise;
        // Taken out of the entry before settling, so one promise is settled once. The entry itself
        // stays in the list, and the test above passes over it on later definitions.
        gc::set(w, &w->promise, static_cast<val::JsPromise*>(nullptr));
        if (const uint32_t st = gen::settle_promise(realm, p, ctor, val::PROMISE_FULFILLED)) return {st, 0};
    }
    return undef_r(realm);
}

// Three outcomes: a defined name gives a promise resolved with its constructor, an invalid name a
// rejected one, and a valid but undefined name one that waits in h.ce_waiting until define settles
// it.
Result<uint64_t> when_defined(DomHost& h, Realm* realm, Args* args) {
    if (!name_arg(h, realm, args)) return undef_r(realm);
    const bool valid = ce_name_ok(h.scratch1);
    const uint32_t id = intern_cp(h, h.scratch1);
    if (id == 0) return {STATUS_NO_MEMORY, 0};
    if (JsObj* ctor = valid ? ce_ctor_for(h, id) : nullptr) {
        Result<val::JsPromise*> p = gen::promise_resolve_value(realm, val::as_value(ctor));
        if (!p.ok() || !p.value) return {STATUS_NO_MEMORY, 0};
        return {STATUS_OK, val::as_value(p.value)};
    }
    Result<val::JsPromise*> p = gen::new_promise(realm);
    if (!p.ok() || !p.value) return {STATUS_NO_MEMORY, 0};
    // A name that can never be defined is refused at once rather than left waiting for ever.
    if (!valid) {
        Result<uint64_t> ex = dom_exc(realm, 12, "not a valid custom element name", 31);
        if (!ex.ok()) return {ex.status, 0};
        if (const uint32_t st = gen::settle_promise(realm, p.value, ex.value, val::PROMISE_REJECTED)) return {st, 0};
        return {STATUS_OK, val::as_value(p.value)};
    }
    const uint32_t t = wait_type();
    if (t == 0 || !h.ce_waiting) return {STATUS_NO_MEMORY, 0};
    Result<CeWait*> w = gc::make<CeWait>(t);
    if (!w.ok() || !w.value) return {STATUS_NO_MEMORY, 0};
    // Each call makes its own entry, even for a name already waited for; define goes through the
    // whole list and settles every match.
    gc::set(w.value, &w.value->promise, p.value);
    w.value->name = id;
    if (const uint32_t st = gc::vec_push_ref(h.ce_waiting, w.value)) return {st, 0};
    return {STATUS_OK, val::as_value(p.value)};
}

Result<uint64_t> upgrade_native(DomHost& h, Realm* realm, Args* args) {
    Node* root = node_of(arg(realm, args, 0));
    if (!root || h.ce_count == 0) return undef_r(realm);
    // Takes the whole subtree, connected or not, and elements already upgraded as well, for which
    // ce_upgrade does nothing more. No connected reaction runs from here.
    Result<gc::GcVec*> v = collect(h, root, 0, 0);
    if (!v.ok()) return {v.status, 0};
    const uint64_t n = gc::vec_len(v.value);
    for (uint64_t i = 0; i < n && budget_left(realm); i++) {
        Elem* e = gc::vec_get_ref<Elem>(v.value, i);
        if (JsObj* ctor = def_of(h, e)) {
            Result<CeState*> s = ce_upgrade(h, realm, e, ctor);
            if (!s.ok()) return {s.status, 0};
        }
    }
    return undef_r(realm);
}

// The slots of the DOM core.
uint32_t slot_inserted(DomHost& h, Realm* realm, Node* root) { return ce_insert_reactions(h, realm, root); }
uint32_t slot_removed(DomHost& h, Realm* realm, Node* root) { return ce_disconnect_tree(h, realm, root); }
uint32_t slot_scripts(DomHost& h, Realm* realm, Node* root) { return skript_nach_einfuegen(h, realm, root); }
// A copy that lies in template content stays as it is; its elements are upgraded once they are
// copied or inserted outside it.
uint32_t slot_copied(DomHost& h, Realm* realm, Node* root) {
    return ce_in_template(root) ? STATUS_OK : ce_upgrade_fresh(h, realm, root);
}
uint32_t slot_parsed(DomHost& h, Realm* realm, Node* parent, Node* first, Node* after) {
    return ce_after_parse(h, realm, parent, first, after);
}
uint32_t slot_attr(DomHost& h, Realm* realm, Elem* e, uint32_t name, uint64_t old) {
    return ce_attr_changed(h, realm, e, name, old);
}
uint32_t slot_created(DomHost& h, Realm* realm, Elem* e) {
    // Elements created for another document get no constructor call at creation.
    if (owner_doc(h, e) != h.main_document) return STATUS_OK;
    JsObj* ctor = def_of(h, e);
    // A new element is upgraded at once, so script gets it with its constructor already run.
    // connectedCallback waits for the insertion.
    if (!ctor) return STATUS_OK;
    Result<CeState*> s = ce_upgrade(h, realm, e, ctor);
    return s.status;
}

}  // namespace

void c074_cesnap(bool on) { g_cesnap = on ? 1 : 0; }
void yt_cefresh(bool on) { g_cefresh = on ? 1 : 0; }

// Tests for a hyphen anywhere after the first character: "my-tag" has one at index 2 and passes,
// "-tag" has its only one at index 0 and fails, and "tag" has none.
uint8_t ce_name_ok(const CpBuf& b) {
    if (b.len < 2) return 0;
    for (uint64_t i = 1; i < b.len; i++)
        if (b.ptr[i] == '-') return 1;
    return 0;
}

JsObj* ce_ctor_for(const DomHost& h, uint32_t name) {
    uint64_t v = 0;
    // The count is tested first because def_of comes through here for the nodes of whole subtree
    // walks.
    if (h.ce_count == 0 || !h.ce_registry || !gc::map_get(h.ce_registry, name, &v) || v == 0) return nullptr;
    return val::is_object(v) ? val::as_obj(v) : nullptr;
}

// Climbs to the topmost ancestor and tests whether that is the fragment of a template. If the step
// limit ends the climb early, the node reached still has a parent.
uint8_t ce_in_template(const Node* n) {
    if (!n) return 0;
    uint64_t steps = 0;
    while (n->parent && steps < TEMPLATE_STEPS) {
        n = n->parent;
        steps++;
    }
    return n->kind == node::KIND_FRAGMENT && static_cast<const Fragment*>(n)->host_name == NAME_TEMPLATE ? 1 : 0;
}

void ce_trace(const uint8_t* p, uint64_t n) {
    uint64_t done = 0;
    // A write may take only part of the bytes, so the rest is sent again. An error drops the
    // remainder without telling the caller, as tracing must not disturb the reaction.
    while (done < n) {
        const ssize_t w = ::write(2, p + done, n - done);
        if (w <= 0) return;
        done += uint64_t(w);
    }
}

void ce_clear_throw(DomHost& h, Realm* realm) {
    if (!interp::abrupt(realm)) return;
    // Only a real throw has a value worth keeping in last_throw; any other abrupt state is counted
    // and cleared all the same. Callers make sure first that budget is left.
    if (realm->ctx->state == interp::ST_THROW) h.last_throw = realm->completion;
    h.listener_errors++;
    realm->ctx->state = interp::ST_NORMAL;
}

// Runs one reaction. The callback is looked up on the wrapper at the time of the call, so a method
// replaced after the definition is the one used, and a missing one is no error. name_n must be the
// exact length of name, and at most four arguments are passed. A script exception still returns
// STATUS_OK; other statuses are engine failures such as lack of memory.
uint32_t ce_react(DomHost& h, Realm* realm, uint64_t receiver, const char* name, uint64_t name_n, uint64_t argc,
                  const uint64_t* argv) {
    if (!val::is_object(receiver)) return STATUS_OK;
    Result<uint64_t> k = key_ascii_dom(realm, name, name_n);
    if (!k.ok()) return k.status;
    Result<uint64_t> f = interp::get_prop(realm, receiver, k.value);
    if (!f.ok()) return f.status;
    if (interp::abrupt(realm)) {
        if (budget_left(realm)) ce_clear_throw(h, realm);
        return STATUS_OK;
    }
    if (!val::is_callable(f.value)) return STATUS_OK;
    Result<Args*> a = interp::args_new(realm);
    if (!a.ok() || !a.value) return STATUS_NO_MEMORY;
    for (uint64_t i = 0; i < argc && i < 4; i++)
        if (gc::vec_push(a.value, argv[i]) != STATUS_OK) return STATUS_NO_MEMORY;
    Result<uint64_t> r = interp::call_function(realm, f.value, receiver, a.value);
    if (!r.ok()) return r.status;
    // With the budget gone the abrupt state is left pending, so that the loops in the callers stop
    // as well.
    if (!interp::abrupt(realm) || !budget_left(realm)) return STATUS_OK;
    if (realm->ctx->state == interp::ST_THROW) {
        static const uint8_t head[] = "CE-WURF: ";
        write_err(head, sizeof head - 1);
        // The thrown value's text, converted with the throw set aside; ASCII only.
        const uint64_t thrown = realm->completion;
        // The conversion may run page script, such as a toString method, and needs a normal state
        // to start from.
        realm->ctx->state = interp::ST_NORMAL;
        Result<uint64_t> s = interp::to_string(realm, thrown);
        const bool good = s.ok() && !interp::abrupt(realm) && val::is_string(s.value);
        if (good) {
            CpBuf b{};
            mem::cp_new(b);
            js_to_cp(s.value, b);
            // The text goes out in blocks: 600 ASCII characters are written as 256, 256 and 88.
            // When nothing is left over, the last call gets length 0 and writes nothing.
            uint8_t chunk[256];
            uint64_t used = 0;
            for (uint64_t i = 0; i < b.len; i++) {
                if (b.ptr[i] >= 128) continue;
                chunk[used++] = uint8_t(b.ptr[i]);
                if (used == sizeof chunk) {
                    write_err(chunk, used);
                    used = 0;
                }
            }
            write_err(chunk, used);
            mem::cp_free(b);
        }
        static const uint8_t lf[] = "\n";
        write_err(lf, 1);
        // Puts the original throw back, whatever the conversion did, so that ce_clear_throw
        // records the callback's own exception.
        realm->ctx->state = interp::ST_THROW;
        realm->completion = thrown;
    }
    ce_clear_throw(h, realm);
    return STATUS_OK;
}

// Acts only on elements that have a state, and uses the constructor stored there, not the
// registry. The attribute must already be changed when this is called, because the new value is
// read from the element.
uint32_t ce_attr_changed(DomHost& h, Realm* realm, Elem* e, uint32_t name, uint64_t old) {
    CeState* s = state_of(h, e);
    if (!s || !s->ctor || !h.name_table || !budget_left(realm)) return STATUS_OK;
    Result<uint8_t> seen = observes(h, realm, s->ctor, name);
    if (!seen.ok() || !seen.value) return seen.status;
    Result<uint64_t> w = wrap_node(h, realm, e);
    if (!w.ok()) return w.status;
    Result<uint64_t> n = name_to_js(realm, *h.name_table, name, h.scratch1);
    if (!n.ok()) return n.status;
    // An attribute no longer found was removed, and its new value is null. Removing size with the
    // old value "4" calls the callback with "size", "4", null and null, the last being the
    // namespace.
    const Attr* a = node::attr_find(e, name, 0);
    uint64_t now = val::realm_null(realm);
    if (a) {
        Result<uint64_t> v = chain_to_js(realm, a->value, h.scratch2);
        if (!v.ok()) return v.status;
        now = v.value;
    }
    const uint64_t argv[4] = {n.value, old, now, val::realm_null(realm)};
    return ce_react(h, realm, w.value, "attributeChangedCallback", 24, 4, argv);
}

// Calls follow the order of observedAttributes, not that of the attributes on the element, with
// null as the old value. For the list b, a, b and an element carrying both, the callback runs for
// b, a and b again.
uint32_t ce_initial_attrs(DomHost& h, Realm* realm, JsObj* ctor, Elem* e, uint64_t wrapper) {
    Result<uint64_t> k = key_ascii_dom(realm, "observedAttributes", 18);
    if (!k.ok()) return k.status;
    Result<uint64_t> oa = interp::get_prop(realm, val::as_value(ctor), k.value);
    if (!oa.ok()) return oa.status;
    if (interp::abrupt(realm)) {
        if (budget_left(realm)) ce_clear_throw(h, realm);
        return STATUS_OK;
    }
    if (!val::is_object(oa.value) || val::obj_class(val::as_obj(oa.value)) != val::CLS_ARRAY) return STATUS_OK;
    // The length is fixed here but the entries are read one by one, so a callback that alters the
    // array affects the entries still to come.
    const uint64_t len = val::array_length(val::as_obj(oa.value));
    for (uint64_t i = 0; i < len && i < OBSERVED_MAX && budget_left(realm); i++) {
        Result<val::Key> ik = val::key_for_index(realm, i);
        if (!ik.ok()) return ik.status;
        Result<uint64_t> item = interp::get_prop(realm, oa.value, ik.value);
        if (!item.ok()) return item.status;
        if (interp::abrupt(realm)) {
            if (budget_left(realm)) ce_clear_throw(h, realm);
            return STATUS_OK;
        }
        Result<uint64_t> s = interp::to_string(realm, item.value);
        if (!s.ok()) return s.status;
        if (interp::abrupt(realm)) {
            if (budget_left(realm)) ce_clear_throw(h, realm);
            // An entry that cannot be converted is skipped, while a throwing read of the array
            // above ends the whole pass.
            continue;
        }
        js_to_cp(s.value, h.scratch1);
        const uint32_t id = intern_cp(h, h.scratch1);
        if (id == 0) return STATUS_NO_MEMORY;
        const Attr* a = node::attr_find(e, id, 0);
        if (!a) continue;
        Result<uint64_t> value = chain_to_js(realm, a->value, h.scratch2);
        if (!value.ok()) return value.status;
        // The name is passed as the converted string, not from the scratch buffer, which a
        // callback may overwrite.
        const uint64_t argv[4] = {s.value, val::realm_null(realm), value.value, val::realm_null(realm)};
        const uint32_t st = ce_react(h, realm, wrapper, "attributeChangedCallback", 24, 4, argv);
        if (st != STATUS_OK) return st;
    }
    return STATUS_OK;
}

// Gives an element its state, the class's prototype, the constructor call and the first attribute
// calls, in that order. A null state comes only with a failing status; a script exception still
// returns the state with STATUS_OK. The connected reaction is left to the caller.
Result<CeState*> ce_upgrade(DomHost& h, Realm* realm, Elem* e, JsObj* ctor) {
    if (CeState* s = state_of(h, e)) return {STATUS_OK, s};
    const uint32_t t = state_type();
    if (t == 0 || !h.ce_defs) return {STATUS_NO_MEMORY, nullptr};
    Result<CeState*> r = gc::make<CeState>(t);
    if (!r.ok() || !r.value) return {STATUS_NO_MEMORY, nullptr};
    CeState* s = r.value;
    gc::set(s, &s->ctor, ctor);
    s->connected = 0;
    // Entered before any page script runs. A constructor that inserts or upgrades its own element
    // then finds it already upgraded instead of starting over, and one that throws is not tried
    // again.
    if (const uint32_t st = gc::map_put(h.ce_defs, reinterpret_cast<uint64_t>(e), reinterpret_cast<uint64_t>(s)))
        return {st, nullptr};
    Result<uint64_t> w = wrap_node(h, realm, e);
    if (!w.ok()) return {w.status, nullptr};
    if (!val::is_object(w.value)) return {STATUS_OK, s};
    Result<uint64_t> k = key_ascii_dom(realm, "prototype", 9);
    if (!k.ok()) return {k.status, nullptr};
    Result<uint64_t> proto = interp::get_prop(realm, val::as_value(ctor), k.value);
    if (!proto.ok()) return {proto.status, nullptr};
    if (interp::abrupt(realm)) {
        if (budget_left(realm)) ce_clear_throw(h, realm);
        return {STATUS_OK, s};
    }
    JsObj* wo = val::as_obj(w.value);
    // Done before the constructor call, so that the constructor already sees the methods of its
    // class on this.
    if (val::is_object(proto.value)) val::obj_set_proto(wo, val::as_obj(proto.value));
    if (h.ce_depth >= CE_DEPTH_MAX) {
        // A constructor that keeps making its own kind: this one is not run.
        h.listener_errors++;
        return {STATUS_OK, s};
    }
    // Saved because a constructor can create further custom elements, and each nested upgrade sets
    // ce_building to its own wrapper.
    JsObj* saved = h.ce_building;
    h.ce_building = wo;
    h.ce_depth++;
    Result<Args*> a = interp::args_new(realm);
    // The constructor is called with itself as new target. Its super call reaches ce_building_fn,
    // which hands back the wrapper in ce_building.
    Result<uint64_t> c = a.ok() && a.value ? interp::call_internal(realm, val::as_value(ctor), w.value, a.value,
                                                                   val::as_value(ctor))
                                           : Result<uint64_t>{STATUS_NO_MEMORY, 0};
    // Restored ahead of the checks below, so that no early return leaves a finished element as the
    // one being built.
    h.ce_depth--;
    h.ce_building = saved;
    if (!c.ok()) return {c.status, nullptr};
    if (interp::abrupt(realm)) {
        if (!budget_left(realm)) return {STATUS_OK, s};
        ce_clear_throw(h, realm);
    }
    // Reached also after a throwing constructor whose exception was cleared: the element keeps its
    // state and still gets its attribute calls.
    const uint32_t st = ce_initial_attrs(h, realm, ctor, e, w.value);
    return {st, st == STATUS_OK ? s : nullptr};
}

// Upgrades the defined elements of an inserted subtree and runs their connected reactions.
// Elements upgraded while detached only get the reaction.
uint32_t ce_insert_reactions(DomHost& h, Realm* realm, Node* root) {
    if (h.ce_count == 0 || !root) return STATUS_OK;
    if (g_cesnap) {
        // The subtree's defined elements first: most insertions have none and skip the walk up.
        Result<gc::GcVec*> v = collect(h, root, 0, 0);
        if (!v.ok()) return v.status;
        const uint64_t n = gc::vec_len(v.value);
        if (n == 0 || !node_is_connected(h, root)) return STATUS_OK;
        for (uint64_t i = 0; i < n && budget_left(realm); i++) {
            Elem* e = gc::vec_get_ref<Elem>(v.value, i);
            JsObj* ctor = def_of(h, e);
            // Tested again for each element, since an earlier constructor or callback may have
            // taken it out of the document.
            if (!ctor || !node_is_connected(h, e)) continue;
            if (const uint32_t st = upgrade_connected(h, realm, e, ctor)) return st;
        }
        return STATUS_OK;
    }
    // Without the list, the connection is tested once for root, and the walk follows the links as
    // the callbacks leave them.
    if (!node_is_connected(h, root)) return STATUS_OK;
    uint64_t steps = 0;
    for (Node* n = root; n && steps < WALK_STEPS && budget_left(realm); n = next_in_tree_in(n, root), steps++)
        if (JsObj* ctor = def_of(h, n))
            if (const uint32_t st = upgrade_connected(h, realm, static_cast<Elem*>(n), ctor)) return st;
    return STATUS_OK;
}

// Runs after a removal and relies on the connected flags, not on the tree, to tell which elements
// still owe a disconnected reaction.
uint32_t ce_disconnect_tree(DomHost& h, Realm* realm, Node* root) {
    if (h.ce_count == 0 || !g_cefresh || !root || !h.ce_defs) return STATUS_OK;
    Result<gc::GcVec*> v = collect(h, root, 0, 1);
    if (!v.ok()) return v.status;
    const uint64_t n = gc::vec_len(v.value);
    for (uint64_t i = 0; i < n && budget_left(realm); i++) {
        Elem* e = gc::vec_get_ref<Elem>(v.value, i);
        CeState* s = state_of(h, e);
        // An earlier callback in this loop may have caused a nested removal that already served
        // this element.
        if (!s || !s->connected) continue;
        // Cleared before the callback, so that if the callback inserts the element again,
        // connect_once runs its connected reaction anew.
        s->connected = 0;
        Result<uint64_t> w = wrap_node(h, realm, e);
        if (!w.ok()) return w.status;
        if (const uint32_t st = ce_react(h, realm, w.value, "disconnectedCallback", 20, 0, nullptr)) return st;
    }
    return STATUS_OK;
}

// Catches up on the main document, including elements that were there before their name was
// defined. The value is 1 when a walk was made and 0 when none was due.
Result<uint8_t> ce_sweep(DomHost& h, Realm* realm) {
    if (!ce_sweep_due(h)) return {STATUS_OK, 0};
    // Marked before the walk, so changes made by the callbacks make another sweep due. With the
    // mark at 7 and the count at 8 a sweep runs and sets the mark to 8; a callback that raises the
    // count to 9 makes the next one due.
    h.ce_sweep_mark = h.change_count;
    Node* doc = h.main_document;
    uint64_t steps = 0;
    for (Node* n = doc; n && steps < WALK_STEPS && budget_left(realm); n = api::dom_next(n, doc), steps++)
        if (JsObj* ctor = def_of(h, n))
            if (const uint32_t st = upgrade_connected(h, realm, static_cast<Elem*>(n), ctor)) return {st, 1};
    return {STATUS_OK, 1};
}

// Any difference between count and mark will do, so several changes between two sweeps cost one
// walk.
uint8_t ce_sweep_due(const DomHost& h) {
    return h.ce_count != 0 && h.main_document && h.change_count != h.ce_sweep_mark ? 1 : 0;
}

// Needs no connection to the document, so a detached copy has its constructors run before script
// uses it.
uint32_t ce_upgrade_fresh(DomHost& h, Realm* realm, Node* root) {
    if (!g_cefresh || h.ce_count == 0 || !root) return STATUS_OK;
    return upgrade_fresh_all(h, realm, root);
}

uint32_t ce_after_parse(DomHost& h, Realm* realm, Node* target, Node* first, Node* stop) {
    if (!g_cefresh || h.ce_count == 0 || !target) return STATUS_OK;
    // Only a detached target of the main document, outside template content, is handled here.
    // Under a connected one, ce_insert_reactions and ce_sweep upgrade the elements together with
    // their connected reaction.
    if (ce_in_template(target) || owner_doc(h, target) != h.main_document || node_is_connected(h, target))
        return STATUS_OK;
    uint64_t steps = 0;
    for (Node* n = first; n && n != stop && steps < WALK_STEPS; steps++) {
        // Read before the upgrade, because a constructor may move or remove n and so change its
        // sibling link.
        Node* next = n->next_sibling;
        if (const uint32_t st = upgrade_fresh_all(h, realm, n)) return st;
        n = next;
    }
    return STATUS_OK;
}

Result<uint64_t> ce_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    (void)this_v;
    switch (id) {
        case NID_CE_DEFINE: return define(h, realm, args);
        case NID_CE_GET: {
            // An exception from the name's conversion stays pending here and reaches the script
            // that called.
            if (!name_arg(h, realm, args)) return undef_r(realm);
            const uint32_t name = intern_cp(h, h.scratch1);
            if (name == 0) return {STATUS_NO_MEMORY, 0};
            JsObj* ctor = ce_ctor_for(h, name);
            return ctor ? Result<uint64_t>{STATUS_OK, val::as_value(ctor)} : undef_r(realm);
        }
        case NID_CE_WHEN_DEFINED: return when_defined(h, realm, args);
        case NID_CE_UPGRADE: return upgrade_native(h, realm, args);
        default: return undef_r(realm);
    }
}

// Answers the base constructor that custom element classes reach through super. nt is the new
// target, 0 when there is none.
Result<uint64_t> ce_building_fn(DomHost& h, Realm* realm, uint64_t nt) {
    // Inside an upgrade, the super call of the element's own constructor gets that element.
    if (h.ce_depth != 0 && h.ce_building) {
        // The new target is compared with the constructor of the element being built, so creating
        // an element of another class inside a constructor goes on to the code below instead of
        // getting this one.
        const CeState* s = state_of(h, node_of(val::as_value(h.ce_building)));
        if (!s || nt == 0 || val::as_value(s->ctor) == nt) return {STATUS_OK, val::as_value(h.ce_building)};
    }
    // new on a defined class makes a new element of its name in the page's document.
    uint32_t name = 0;
    uint64_t pos = 0, key = 0, value = 0;
    // Searches the registry backwards, from constructor to name. 0 can stand for not found because
    // define refuses a name whose number is 0.
    if (nt != 0 && h.ce_count != 0 && h.ce_registry && h.main_document)
        while (gc::map_next(h.ce_registry, &pos, &key, &value))
            if (value == nt) name = uint32_t(key);
    if (name == 0) return type_err(realm, "Illegal constructor", 19);
    Result<Elem*> e = node::elem_new(name, node::NS_HTML);
    if (!e.ok() || !e.value) return {STATUS_NO_MEMORY, 0};
    uint32_t st = born_in(h, e.value, h.main_document);
    const uint32_t t = state_type();
    if (st == STATUS_OK && (t == 0 || !h.ce_defs)) st = STATUS_NO_MEMORY;
    if (st != STATUS_OK) return {st, 0};
    // The class constructor is already running, as this is its super call, so the state is entered
    // here. Without it a later insertion would upgrade the element and run the constructor a
    // second time.
    Result<CeState*> r = gc::make<CeState>(t);
    if (!r.ok() || !r.value) return {STATUS_NO_MEMORY, 0};
    gc::set(r.value, &r.value->ctor, val::as_obj(nt));
    // Left at 0 so that the first insertion into the document runs connectedCallback.
    r.value->connected = 0;
    if ((st = gc::map_put(h.ce_defs, reinterpret_cast<uint64_t>(e.value), reinterpret_cast<uint64_t>(r.value))))
        return {st, 0};
    Result<uint64_t> w = wrap_node(h, realm, e.value);
    if (!w.ok() || !val::is_object(w.value)) return w;
    Result<uint64_t> k = key_ascii_dom(realm, "prototype", 9);
    if (!k.ok()) return {k.status, 0};
    Result<uint64_t> proto = interp::get_prop(realm, nt, k.value);
    if (!proto.ok()) return proto;
    // The prototype comes from the new target, so instances get the methods of their class. If
    // reading it threw, the exception stays pending and the wrapper keeps the prototype it had.
    if (!interp::abrupt(realm) && val::is_object(proto.value)) val::obj_set_proto(val::as_obj(w.value), val::as_obj(proto.value));
    return w;
}

void ce_bind() {
    // Starts from the hooks already set and writes the whole table back, so slots filled by others
    // are kept.
    LiveHooks hk = live_hooks();
    hk.ce_inserted = &slot_inserted;
    hk.scripts_inserted = &slot_scripts;
    hk.ce_removed = &slot_removed;
    hk.ce_created = &slot_created;
    hk.ce_copied = &slot_copied;
    hk.after_parse = &slot_parsed;
    hk.ce_attr_changed = &slot_attr;
    live_hooks_set(hk);
}

}  // namespace domjs
