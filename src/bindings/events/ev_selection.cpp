// The document's Selection (40920-40943): one object per document, made on the first
// getSelection, holding at most one live range. Nothing but these natives reads or changes it.
//
// The selection object is a DomObj of KIND_SELECTION: payload its range record (0 for none),
// extra1 the range's script object, extra2 the direction (0 forward, 1 backward).
#include <cmath>

#include "bindings/events/events.h"
#include "bindings/events/ranges.h"

namespace domjs {

namespace {

using rangejs::node_length;

// The undefined value is paired with STATUS_OK, so it also ends calls where script threw: the
// status reports host failures, while a script exception is seen through interp::abrupt.
Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }
Result<uint64_t> boolean(Realm* realm, bool b) {
    return {STATUS_OK, val::as_value(b ? realm->true_val : realm->false_val)};
}

// The payload word is checked again on each read: range_at gives null for 0 and for a word that
// does not address the start of a Range record, and the callers below take null as an empty
// selection.
Range* sel_range(const DomObj* s) { return rangejs::range_at(s->payload); }

// Drops the selection's hold on the range without touching the range, so a script that still has
// the Range object sees its boundary points unchanged. Payload and script object go together,
// since one is used for the work and the other is handed to script.
void sel_clear(DomObj* s) {
    gc::set(s, &s->payload, uint64_t(0));
    gc::set(s, &s->extra1, uint64_t(0));
    s->extra2 = 0;
}

bool backward(const DomObj* s) { return s->extra2 == 1; }

// A range keeps its start before its end, so a backward selection is told only by extra2.
// Selecting from offset 5 back to offset 2 of one text stores the range 2 to 5 with extra2 1; the
// anchor is then the range's end, 5, and the focus its start, 2.
Node* anchor_node(const DomObj* s) {
    Range* r = sel_range(s);
    return r ? (backward(s) ? r->end : r->start) : nullptr;
}
uint64_t anchor_off(const DomObj* s) {
    Range* r = sel_range(s);
    return r ? (backward(s) ? r->end_off : r->start_off) : 0;
}
Node* focus_node(const DomObj* s) {
    Range* r = sel_range(s);
    return r ? (backward(s) ? r->start : r->end) : nullptr;
}
uint64_t focus_off(const DomObj* s) {
    Range* r = sel_range(s);
    return r ? (backward(s) ? r->start_off : r->end_off) : 0;
}

Result<uint64_t> no_range(Realm* realm) { return dom_throw(realm, 11, "there is no range in the selection", 34); }

// A fresh live range from anchor to focus, in document order, with its direction.
uint32_t sel_set(DomHost& h, Realm* realm, DomObj* s, Node* an, uint64_t ao, Node* fn, uint64_t fo) {
    // A new record is made on each call instead of moving the current one, so a Range that script
    // got from getRangeAt or passed to addRange keeps its points when the selection moves on.
    Result<Range*> r = rangejs::range_new_for(an);
    if (!r.ok()) return r.status;
    // The points go in through the range's own setters, so two points of different trees (a
    // shadow root's and the document's) leave the range collapsed at the anchor.
    const bool ordered = an == fn ? ao <= fo : rangejs::bp_cmp(an, ao, fn, fo) == -1;
    // The new range begins with both ends at offset 0 of the anchor node, and each setter drags
    // the other end along when the order would break. With anchor 5 and focus 2 in one text,
    // set_start(2) moves both ends to 2 and set_end(5) leaves 2 to 5. For different trees bp_cmp
    // gives 2, so the second branch runs and its last call, with the anchor, decides where the
    // range collapses.
    if (ordered) {
        rangejs::set_start(r.value, an, ao);
        rangejs::set_end(r.value, fn, fo);
    } else {
        rangejs::set_start(r.value, fn, fo);
        rangejs::set_end(r.value, an, ao);
    }
    // Equal points and points of different trees both count as forward, as only a focus strictly
    // before the anchor sets the flag.
    const bool back = an == fn ? fo < ao : rangejs::bp_cmp(fn, fo, an, ao) == -1;
    // The wrapper is made before the selection is written, so a failure here leaves the former
    // range, script object and direction in place.
    Result<uint64_t> obj = wrap_range(h, realm, r.value, 0);
    if (!obj.ok()) return obj.status;
    gc::set(s, &s->payload, reinterpret_cast<uint64_t>(r.value));
    gc::set(s, &s->extra1, obj.value);
    s->extra2 = back ? 1 : 0;
    return STATUS_OK;
}

// WebIDL's unsigned long of a number.
uint64_t idl_u32(double d) {
    // NaN and the infinities become 0; other numbers are truncated and wrapped modulo 2^32. fmod
    // keeps the sign of its operand, hence the addition: -1 becomes 4294967295, while 4294967297.5
    // becomes 1.
    if (!std::isfinite(d)) return 0;
    double t = std::fmod(std::trunc(d), 4294967296.0);
    if (t < 0) t += 4294967296.0;
    return uint64_t(t);
}

// When the conversion throws, this still answers STATUS_OK with 0, so a caller has to test
// interp::abrupt before it uses the offset. The number arrives as the bit pattern of a double,
// which is why it is copied out and not cast.
Result<uint64_t> offset_arg(Realm* realm, Args* args, uint64_t i) {
    Result<uint64_t> v = interp::to_number(realm, arg(realm, args, i));
    if (!v.ok()) return v;
    if (interp::abrupt(realm)) return {STATUS_OK, 0};
    double d;
    __builtin_memcpy(&d, &v.value, sizeof d);
    return {STATUS_OK, idl_u32(d)};
}

// Throws and answers false when the point cannot hold a selection.
Result<uint8_t> point_ok(Realm* realm, Node* n, uint64_t off) {
    // A doctype needs its own test: its length is its child count, so offset 0 would pass the
    // range check below.
    if (n->kind == node::KIND_DOCTYPE) {
        Result<uint64_t> e = dom_throw(realm, 24, "a doctype cannot hold a selection point", 39);
        return {e.status, 0};
    }
    // An offset equal to the length is valid, being the point after the last character or child: a
    // text of length 5 takes 0 to 5.
    if (off > node_length(n)) {
        Result<uint64_t> e = dom_throw(realm, 1, "the offset is past the end of the", 33);
        return {e.status, 0};
    }
    return {STATUS_OK, 1};
}

// The object is kept in the host, so repeated calls give script the same identity. When creation
// fails nothing is stored, and the next call tries again.
Result<uint64_t> sel_obj(DomHost& h, Realm* realm) {
    if (h.selection) return {STATUS_OK, val::as_value(h.selection)};
    Result<DomObj*> o = dom_obj(h, realm, P_SELECTION, 0, KIND_SELECTION);
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, 0};
    h.selection = o.value;
    return {STATUS_OK, val::as_value(o.value)};
}

// The least number of arguments for each method id; sel_fn checks it before any argument is read.
// It has to agree with the arities in the METHODS table of selection_install.
uint64_t required(uint64_t id) {
    switch (id) {
        case 40920:
        case 40921:
        case 40922:
        case 40924:
        case 40928:
        case 40929:
        case 40934:
        case 40927: return 1;
        case 40932: return 4;
        default: return 0;
    }
}

// Whether the node lies in the selection's document (through shadow roots to their hosts): a
// point elsewhere leaves the selection as it is.
bool in_document(const DomHost& h, Node* n) { return host_including_root(h, n) == h.main_document; }

// collapse, setPosition and extend: a node, an offset, the point's checks.
Result<uint64_t> to_point(DomHost& h, Realm* realm, DomObj* s, Args* args, bool extend) {
    Node* n = node_of(arg(realm, args, 0));
    if (!n) return not_a_node(realm);
    Result<uint64_t> off = offset_arg(realm, args, 1);
    if (!off.ok()) return off;
    if (interp::abrupt(realm)) return undef(realm);
    // The point is checked before the document test, so a bad offset throws even for a node
    // outside the document, whereas a valid point there is ignored silently. Both the status and
    // the value are tested, because a throw may come back with an OK status and value 0.
    Result<uint8_t> ok = point_ok(realm, n, off.value);
    if (!ok.ok() || !ok.value) return {ok.status, val::realm_undefined(realm)};
    if (!in_document(h, n)) return undef(realm);
    // Extending keeps the present anchor and moves only the focus to the given point. Otherwise
    // the point serves as both, which gives a collapsed selection.
    Node* an = extend ? anchor_node(s) : n;
    const uint64_t ao = extend ? anchor_off(s) : off.value;
    return {sel_set(h, realm, s, an, ao, n, off.value), val::realm_undefined(realm)};
}

}  // namespace

// One entry serves all the natives of this object, told apart by id. getSelection is handled first
// because its receiver is not a Selection; every other id passes the receiver check and then the
// argument count.
Result<uint64_t> sel_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    if (id == NID_GET_SELECTION) {
        // Only the page's own document has a selection; one a script made has none.
        Node* d = node_of(this_v);
        // A receiver that is no document node, such as the global object, falls through to the
        // main document's selection.
        if (d && d->kind == node::KIND_DOCUMENT && d != h.main_document) return {STATUS_OK, val::realm_null(realm)};
        return sel_obj(h, realm);
    }
    DomObj* s = as_dom(this_v);
    if (!s || s->kind != KIND_SELECTION) return type_err(realm, "this is not a Selection", 23);
    if (const uint64_t need = required(id); need && (!args || interp::args_count(args) < need))
        return too_few_args(realm, need);
    Range* r = sel_range(s);
    switch (id) {
        case 40935: return wrap_node(h, realm, anchor_node(s));
        case 40936: return val::realm_num(realm, double(anchor_off(s)));
        case 40937: return wrap_node(h, realm, focus_node(s));
        case 40938: return val::realm_num(realm, double(focus_off(s)));
        // An empty selection counts as collapsed, though its type is "None" and not "Caret".
        case 40939: return boolean(realm, !r || rangejs::is_collapsed(r));
        case 40940: return {STATUS_OK, val::smi_new(r ? 1 : 0)};
        case 40941:
            if (!r) return ascii_js(realm, "None", 4);
            return rangejs::is_collapsed(r) ? ascii_js(realm, "Caret", 5) : ascii_js(realm, "Range", 5);
        case 40942:
            if (!r) return ascii_js(realm, "none", 4);
            return backward(s) ? ascii_js(realm, "backward", 8) : ascii_js(realm, "forward", 7);
        case 40920: {
            Result<uint64_t> v = interp::to_number(realm, arg(realm, args, 0));
            if (!v.ok()) return v;
            if (interp::abrupt(realm)) return undef(realm);
            double d;
            __builtin_memcpy(&d, &v.value, sizeof d);
            // With at most one range, index 0 is the only valid one. The index wraps first, so
            // 4294967296 is accepted as 0 and -1 is refused.
            if (!r || idl_u32(d) != 0) return dom_throw(realm, 1, "there is no range at that index", 31);
            return {STATUS_OK, s->extra1};
        }
        case 40921: {
            Range* add = range_of(arg(realm, args, 0));
            if (!add) return type_err(realm, "this is not a Range", 19);
            // A second range is ignored without an error; the first stays until it is removed or
            // replaced.
            if (r) return undef(realm);
            // A range of another tree than the document's stays out.
            if (!in_document(h, add->start)) return undef(realm);
            // The caller's own range is taken, not a copy, so later changes script makes to it
            // move the selection, and getRangeAt gives back the very object passed in.
            gc::set(s, &s->payload, reinterpret_cast<uint64_t>(add));
            gc::set(s, &s->extra1, arg(realm, args, 0));
            s->extra2 = 0;
            return undef(realm);
        }
        case 40922: {
            Range* rm = range_of(arg(realm, args, 0));
            if (!rm) return type_err(realm, "this is not a Range", 19);
            // Ranges are matched by record: another Range with equal boundary points is still
            // refused.
            if (!r || rm != r) return dom_throw(realm, 8, "that range is not in the selection", 34);
            sel_clear(s);
            return undef(realm);
        }
        case 40923:
        case 40933: sel_clear(s); return undef(realm);
        case 40924:
        case 40934:
            // A null or undefined node empties the selection, so this has to come before to_point,
            // which rejects anything that is not a node.
            if (val::is_nullish(arg(realm, args, 0))) {
                sel_clear(s);
                return undef(realm);
            }
            return to_point(h, realm, s, args, false);
        case 40925:
        case 40926: {
            if (!r) return no_range(realm);
            // These ends are in document order, not anchor and focus: for a backward selection
            // from 5 to 2, collapseToStart lands on 2.
            Node* n = id == 40925 ? r->start : r->end;
            const uint64_t o = id == 40925 ? r->start_off : r->end_off;
            return {sel_set(h, realm, s, n, o, n, o), val::realm_undefined(realm)};
        }
        case 40928:
            // A node outside the document returns quietly even when the selection is empty, so
            // this test precedes the missing range error.
            if (Node* n = node_of(arg(realm, args, 0)); n && !in_document(h, n)) return undef(realm);
            if (!r) return no_range(realm);
            return to_point(h, realm, s, args, true);
        case 40932: {
            Node* an = node_of(arg(realm, args, 0));
            Node* fn = node_of(arg(realm, args, 2));
            if (!an || !fn) return not_a_node(realm);
            Result<uint64_t> ao = offset_arg(realm, args, 1);
            if (!ao.ok()) return ao;
            Result<uint64_t> fo = offset_arg(realm, args, 3);
            if (!fo.ok()) return fo;
            if (interp::abrupt(realm)) return undef(realm);
            Result<uint8_t> ok = point_ok(realm, an, ao.value);
            // The focus is checked only if the anchor passed, so at most one exception is raised.
            if (ok.ok() && ok.value) ok = point_ok(realm, fn, fo.value);
            if (!ok.ok() || !ok.value) return {ok.status, val::realm_undefined(realm)};
            if (!in_document(h, an) || !in_document(h, fn)) return undef(realm);
            return {sel_set(h, realm, s, an, ao.value, fn, fo.value), val::realm_undefined(realm)};
        }
        case 40927: {
            Node* n = node_of(arg(realm, args, 0));
            if (!n) return not_a_node(realm);
            if (n->kind == node::KIND_DOCTYPE) return dom_throw(realm, 24, "node type not allowed", 21);
            if (!in_document(h, n)) return undef(realm);
            // Offsets 0 and child_count enclose all the children: an element with three gives 0 to
            // 3, with no bounds check needed.
            return {sel_set(h, realm, s, n, 0, n, n->child_count), val::realm_undefined(realm)};
        }
        case 40929: {
            Node* n = node_of(arg(realm, args, 0));
            // A node without a parent has no position to compare, so it is reported as not
            // contained.
            if (!n || !r || !n->parent) return boolean(realm, false);
            if (rangejs::root_of(n) != rangejs::root_of(r->start)) return boolean(realm, false);
            const bool partial = interp::to_boolean(realm, arg(realm, args, 1));
            Node* p = n->parent;
            const uint64_t i = rangejs::index_of(n);
            // The node occupies the points i to i + 1 of its parent, and full containment needs
            // both within the range. For a range from 1 to 3 in the same parent, child 1 gives 0
            // and -1 and is contained; child 0 starts before the range and is not. The value 2
            // means the points have no order; b <= 0 already excludes it, a needs the extra test.
            if (!partial) {
                const int32_t a = rangejs::bp_cmp(p, i, r->start, r->start_off);
                const int32_t b = rangejs::bp_cmp(p, i + 1, r->end, r->end_off);
                return boolean(realm, a >= 0 && a != 2 && b <= 0);
            }
            // Partial containment asks only that the node starts no later than the range ends and
            // ends no earlier than the range starts. Touching is enough: with the range 1 to 3,
            // child 0 gives -1 and 0 and counts.
            const int32_t a = rangejs::bp_cmp(p, i, r->end, r->end_off);
            const int32_t b = rangejs::bp_cmp(p, i + 1, r->start, r->start_off);
            return boolean(realm, a <= 0 && b >= 0 && b != 2);
        }
        case 40930:
            if (!r) return undef(realm);
            return range_contents(h, realm, r, NID_RANGE_DELETE);
        case 40931: {
            if (!r) return ascii_js(realm, "", 0);
            // The text is gathered in the host's shared scratch buffer and turned into a script
            // string at once, before other code can reuse the buffer.
            const uint32_t st = range_text(h, r, h.scratch1);
            if (st != STATUS_OK) return {st, 0};
            return cp_to_js(realm, h.scratch1);
        }
        default: return undef(realm);
    }
}

// Builds the prototype, or adds to the one the host already has, then the constructor and
// getSelection. The first failing step ends the work with its status, and what was installed
// before it stays.
uint32_t selection_install(DomHost& h, Realm* realm) {
    JsObj* proto = host_proto(h, P_SELECTION);
    if (!proto) {
        Result<JsObj*> p = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
        if (!p.ok() || !p.value) return STATUS_NO_MEMORY;
        if (const uint32_t st = host_proto_set(h, P_SELECTION, p.value)) return st;
        proto = p.value;
    }
    // The ids here and in METHODS are the case labels of sel_fn; an id without a case there would
    // answer undefined.
    static const struct {
        const char* name;
        uint64_t id;
    } GETTERS[] = {{"anchorNode", 40935}, {"anchorOffset", 40936}, {"focusNode", 40937}, {"focusOffset", 40938},
                   {"isCollapsed", 40939}, {"rangeCount", 40940}, {"type", 40941}, {"direction", 40942}};
    static const struct {
        const char* name;
        uint64_t id;
        uint64_t arity;
    } METHODS[] = {{"getRangeAt", 40920, 1},      {"addRange", 40921, 1},          {"removeRange", 40922, 1},
                   {"removeAllRanges", 40923, 0}, {"empty", 40933, 0},             {"collapse", 40924, 1},
                   {"setPosition", 40934, 1},     {"collapseToStart", 40925, 0},   {"collapseToEnd", 40926, 0},
                   {"extend", 40928, 1},          {"setBaseAndExtent", 40932, 4},  {"selectAllChildren", 40927, 1},
                   {"containsNode", 40929, 1},    {"deleteFromDocument", 40930, 0}, {"toString", 40931, 0}};
    auto len = [](const char* s) {
        uint64_t n = 0;
        while (s[n]) n++;
        return n;
    };
    uint32_t st;
    for (const auto& g : GETTERS)
        if ((st = acc(realm, proto, g.name, len(g.name), g.id, 0, 0))) return st;
    for (const auto& m : METHODS)
        if ((st = nat(realm, proto, m.name, len(m.name), m.id, m.arity))) return st;
    if ((st = tostringtag_dom(realm, proto, "Selection", 9))) return st;
    // The Selection function is registered under the illegal constructor id; script obtains the
    // object through getSelection. The definitions below link the function and the prototype in
    // both directions.
    Result<uint64_t> f = interp::make_native(realm, NID_ILLEGAL_CTOR, 0, reinterpret_cast<const uint8_t*>("Selection"), 9);
    if (!f.ok()) return f.status;
    val::as_obj(f.value)->flags |= val::FN_CONSTRUCTOR;
    Result<uint64_t> pk = key_ascii_dom(realm, "prototype", 9);
    if (!pk.ok()) return pk.status;
    if ((st = interp::define_value(realm, val::as_obj(f.value), pk.value, val::as_value(proto), 0)) ||
        (st = put_obj(realm, proto, "constructor", 11, f.value)) ||
        (st = put_obj(realm, realm->global, "Selection", 9, f.value)))
        return st;
    // The global and the document prototype share one id, and sel_fn tells them apart by the
    // receiver. The document prototype must already exist when this runs, otherwise its
    // getSelection is skipped without an error.
    if ((st = nat(realm, realm->global, "getSelection", 12, NID_GET_SELECTION, 0))) return st;
    if (JsObj* doc = host_proto(h, P_DOCUMENT))
        if ((st = nat(realm, doc, "getSelection", 12, NID_GET_SELECTION, 0))) return st;
    return STATUS_OK;
}

}  // namespace domjs
