// AbstractRange, StaticRange and Range: the range objects, their natives (40800-40829) and their
// installation over the prototypes the DOM installer made (slots 15 to 17).
//
// Offsets and the comparison kind are converted as WebIDL converts an unsigned long and an
// unsigned short (ToNumber, then NaN and the infinities as 0, truncation, modulo 2^32 or 2^16),
// so -1 is 4294967295 and past every node's end, and 65537 compares as START_TO_END. Every check
// runs before the first change: a refused call leaves the range as it was.
#include <cmath>
#include <initializer_list>

#include "bindings/events/events.h"
#include "bindings/events/ranges.h"

namespace domjs {

namespace {

using rangejs::bp_cmp;
using rangejs::node_length;
using rangejs::root_of;

// Doubles as the answer after a script exception: the status stays STATUS_OK and the throw waits
// in the realm, so callers must test interp::abrupt as well as ok().
Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }
Result<uint64_t> boolean(Realm* realm, bool b) {
    return {STATUS_OK, val::as_value(b ? realm->true_val : realm->false_val)};
}
Result<uint64_t> number(Realm* realm, double d) { return val::realm_num(realm, d); }

// The last argument of these three helpers is the length of the message, counted by hand; change
// it together with the text.
Result<uint64_t> not_a_range(Realm* realm) { return type_err(realm, "this is not a Range", 19); }
Result<uint64_t> bad_nodetype(Realm* realm) { return dom_throw(realm, 24, "node type not allowed", 21); }
Result<uint64_t> wrong_doc(Realm* realm) { return dom_throw(realm, 4, "boundary points differ", 22); }

// WebIDL's integer conversion of a number modulo 2^bits (NaN and the infinities give 0).
uint64_t idl_unsigned(double d, uint32_t bits) {
    // Must come first: fmod of an infinity is NaN, and casting NaN to an integer is undefined.
    if (!std::isfinite(d)) return 0;
    double t = std::trunc(d);
    const double m = std::ldexp(1.0, int(bits));
    // fmod keeps the sign of its left operand, so t lies strictly between -m and m and one
    // addition is enough. With 32 bits, 4294967298.7 becomes 2 and -1.5 becomes 4294967295; -0.5
    // truncates to negative zero, skips the addition and gives 0.
    t = std::fmod(t, m);
    if (t < 0) t += m;
    return uint64_t(t);
}

// ToNumber of the argument as an unsigned long; a throwing conversion gives 0 with its throw
// pending (the caller then stops before any change).
Result<uint64_t> offset_arg(Realm* realm, Args* args, uint64_t i, uint32_t bits = 32) {
    // ToNumber may run script (a valueOf method, for instance), so callers should measure nodes
    // and read the range's points after this call, not before.
    Result<uint64_t> v = interp::to_number(realm, arg(realm, args, i));
    if (!v.ok()) return v;
    if (interp::abrupt(realm)) return {STATUS_OK, 0};
    double d;
    // The converted number arrives as the raw 64 bits of a double; copying the bytes reads it back
    // without a numeric conversion.
    __builtin_memcpy(&d, &v.value, sizeof d);
    return {STATUS_OK, idl_unsigned(d, bits)};
}

// The arguments WebIDL requires of each method.
uint64_t required(uint64_t id) {
    // These counts repeat the arities in the METHODS table of ranges_install. A method added there
    // with required arguments needs its id here too, or range_fn lets short calls through to the
    // handlers.
    switch (id) {
        case 40802:
        case 40811:
        case 40812:
        case 40813:
        case 40814:
        case 40816:
        case 40817:
        case 40822:
        case 40823:
        case 40828: return 1;
        case 40809:
        case 40810:
        case 40818:
        case 40826:
        case 40827: return 2;
        default: return 0;
    }
}

Result<uint64_t> start_container(DomHost& h, Realm* realm, const Range* r, bool start) {
    return wrap_node(h, realm, start ? r->start : r->end);
}

// setStart and setEnd: node, doctype, offset, length.
Result<uint64_t> set_point(Realm* realm, Range* r, Args* args, bool start) {
    // The order of the checks decides which error script sees: a doctype is refused before the
    // offset is converted, so the offset's valueOf does not run for it.
    Node* n = node_of(arg(realm, args, 0));
    if (!n) return not_a_node(realm);
    if (n->kind == node::KIND_DOCTYPE) return bad_nodetype(realm);
    Result<uint64_t> off = offset_arg(realm, args, 1);
    if (!off.ok()) return off;
    if (interp::abrupt(realm)) return undef(realm);
    // An offset equal to the length is valid, being the point after the last child or unit: a node
    // of length 3 takes 0 to 3 and refuses 4.
    if (off.value > node_length(n)) return throw_index_size(realm);
    if (start) rangejs::set_start(r, n, off.value);
    else rangejs::set_end(r, n, off.value);
    return undef(realm);
}

// setStartBefore and its three siblings.
Result<uint64_t> set_beside(Realm* realm, Range* r, Args* args, bool start, bool after) {
    Node* n = node_of(arg(realm, args, 0));
    if (!n) return not_a_node(realm);
    Node* p = n->parent;
    // The point is expressed in the parent, so a node without one has no position before or after
    // it.
    if (!p) return bad_nodetype(realm);
    // For a child at index 2, "before" gives the point (p, 2) and "after" gives (p, 3).
    const uint64_t i = rangejs::index_of(n) + (after ? 1 : 0);
    if (start) rangejs::set_start(r, p, i);
    else rangejs::set_end(r, p, i);
    return undef(realm);
}

// Answers -1, 0 or 1 for this range's chosen point against the source range's chosen point. The
// kind is converted first but its value is judged only after the source range, so a call wrong in
// both gets the range error.
Result<uint64_t> compare_points(Realm* realm, Range* r, Args* args) {
    Result<uint64_t> how = offset_arg(realm, args, 0, 16);
    if (!how.ok()) return how;
    if (interp::abrupt(realm)) return undef(realm);
    Range* src = range_of(arg(realm, args, 1));
    if (!src) return not_a_range(realm);
    if (how.value > 3) return throw_not_supported(realm);
    // Points in different trees have no order; comparing the roots of the two starts is enough
    // because a range keeps both its ends in one tree.
    if (root_of(r->start) != root_of(src->start)) return wrong_doc(realm);
    int32_t c = 0;
    // In each constant's name the first word is the point of the source range and the last that of
    // this range. With this range at 2 to 5 and the source at 4 to 8 in one node, kind 0 compares
    // 2 with 4 (-1), kind 1 compares 5 with 4 (1), kind 2 compares 5 with 8 (-1) and kind 3
    // compares 2 with 8 (-1).
    switch (how.value) {
        case 0: c = bp_cmp(r->start, r->start_off, src->start, src->start_off); break;
        case 1: c = bp_cmp(r->end, r->end_off, src->start, src->start_off); break;
        case 2: c = bp_cmp(r->end, r->end_off, src->end, src->end_off); break;
        default: c = bp_cmp(r->start, r->start_off, src->end, src->end_off); break;
    }
    // bp_cmp's 2 is no ordering but the sign that the points could not be compared, so it must not
    // reach script as a number.
    if (c == 2) return wrong_doc(realm);
    return number(realm, double(c));
}

// isPointInRange (point 1) and comparePoint (point 0).
Result<uint64_t> point_test(Realm* realm, Range* r, Args* args, bool in_range) {
    Node* n = node_of(arg(realm, args, 0));
    if (!n) return not_a_node(realm);
    Result<uint64_t> off = offset_arg(realm, args, 1);
    if (!off.ok()) return off;
    if (interp::abrupt(realm)) return undef(realm);
    // Comes before the doctype and length checks, so for a node of another tree isPointInRange
    // answers false even when the offset is too large, while comparePoint throws.
    if (root_of(n) != root_of(r->start)) return in_range ? boolean(realm, false) : wrong_doc(realm);
    if (n->kind == node::KIND_DOCTYPE) return bad_nodetype(realm);
    if (off.value > node_length(n)) return throw_index_size(realm);
    const int32_t s = bp_cmp(n, off.value, r->start, r->start_off);
    const int32_t e = bp_cmp(n, off.value, r->end, r->end_off);
    // Both ends count as inside: for a range from 2 to 5 in one node, offsets 2 and 5 answer true,
    // 1 and 6 false.
    if (in_range) return boolean(realm, s != 2 && e != 2 && s >= 0 && e <= 0);
    // Before the start is -1, past the end is 1, and a point on either boundary or between them is
    // 0.
    if (s == -1) return number(realm, -1);
    return number(realm, e == 1 ? 1 : 0);
}

Result<uint64_t> static_range(DomHost& h, Realm* realm, Args* args) {
    const uint64_t init = arg(realm, args, 0);
    if (!val::is_object(init)) return type_err(realm, "StaticRange needs an init object", 32);
    // The members in WebIDL's order: by name.
    Result<uint64_t> ec = get_by_name(realm, init, "endContainer", 12);
    // Each read can run a getter, so a throw must stop the sequence before the next member is
    // read; the status is passed on with undefined as the value.
    if (!ec.ok() || interp::abrupt(realm)) return {ec.status, val::realm_undefined(realm)};
    Result<uint64_t> eo = get_by_name(realm, init, "endOffset", 9);
    if (!eo.ok() || interp::abrupt(realm)) return {eo.status, val::realm_undefined(realm)};
    Result<uint64_t> sc = get_by_name(realm, init, "startContainer", 14);
    if (!sc.ok() || interp::abrupt(realm)) return {sc.status, val::realm_undefined(realm)};
    Result<uint64_t> so = get_by_name(realm, init, "startOffset", 11);
    if (!so.ok() || interp::abrupt(realm)) return {so.status, val::realm_undefined(realm)};
    // All four members are required.
    if (val::is_undefined(so.value) || val::is_undefined(eo.value))
        return type_err(realm, "StaticRange needs both offsets", 30);
    // An Attr object (kind 31 of the live collections) is a node no boundary point may sit in.
    constexpr uint64_t KIND_ATTR_OBJ = 31;
    // Runs ahead of node_of so that an Attr gets the node type error instead of the missing
    // container message below.
    for (uint64_t v : {sc.value, ec.value})
        if (DomObj* o = as_dom(v); o && o->kind == KIND_ATTR_OBJ) return bad_nodetype(realm);
    Node* s = node_of(sc.value);
    Node* e = node_of(ec.value);
    if (!s || !e) return type_err(realm, "StaticRange needs two containers", 32);
    if (s->kind == node::KIND_DOCTYPE || e->kind == node::KIND_DOCTYPE) return bad_nodetype(realm);
    uint64_t offs[2] = {0, 0};
    const uint64_t vals[2] = {so.value, eo.value};
    // Offsets are converted only once both containers are accepted, start before end. They are not
    // compared with the containers' lengths here, unlike in set_point: startOffset 10 on a
    // three-unit text node passes.
    for (int i = 0; i < 2; i++) {
        Result<uint64_t> v = interp::to_number(realm, vals[i]);
        if (!v.ok()) return v;
        if (interp::abrupt(realm)) return undef(realm);
        double d;
        __builtin_memcpy(&d, &v.value, sizeof d);
        offs[i] = idl_unsigned(d, 32);
    }
    Result<Range*> r = rangejs::range_new_static(s, offs[0], e, offs[1]);
    if (!r.ok()) return {r.status, 0};
    return wrap_range(h, realm, r.value, 1);
}

// Shared by createRange and the Range constructor, which differ only in the document the new range
// is placed in.
Result<uint64_t> new_live(DomHost& h, Realm* realm, Node* at) {
    Result<Range*> r = rangejs::range_new_for(at);
    if (!r.ok()) return {r.status, 0};
    return wrap_range(h, realm, r.value, 0);
}

}  // namespace

// Live and static ranges carry the same object kind, so the accessors on the abstract prototype
// resolve either through here. Anything else gives null, which callers turn into the "not a Range"
// error.
Range* range_of(uint64_t v) {
    DomObj* o = as_dom(v);
    if (!o || o->kind != KIND_RANGE) return nullptr;
    return rangejs::range_at(o->payload);
}

Result<uint64_t> wrap_range(DomHost& h, Realm* realm, Range* r, uint8_t is_static) {
    // Only live ranges join the host's range list; a static one keeps its points whatever happens
    // to the tree.
    if (!is_static) {
        const uint32_t st = range_list_add(h, r);
        if (st != STATUS_OK) return {st, 0};
    }
    // The wrapper holds the Range's address as its payload, which range_of reads back; the static
    // flag otherwise picks only the prototype.
    Result<DomObj*> o = dom_obj(h, realm, is_static ? P_STATIC_RANGE : P_RANGE, reinterpret_cast<uint64_t>(r), KIND_RANGE);
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, 0};
    return {STATUS_OK, val::as_value(o.value)};
}

Result<uint64_t> range_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    // Counted before the receiver is looked at, so a short call on a wrong receiver reports the
    // missing arguments. A null args counts as none given.
    if (const uint64_t need = required(id); need && (!args || interp::args_count(args) < need))
        return too_few_args(realm, need);
    // These three ids make a range and so must be handled before range_of, which would refuse
    // their receiver.
    if (id == NID_CREATE_RANGE) return new_live(h, realm, this_doc(h, this_v));
    if (id == NID_RANGE_CTOR) return new_live(h, realm, h.main_document);
    if (id == NID_STATIC_RANGE_CTOR) return static_range(h, realm, args);
    Range* r = range_of(this_v);
    if (!r) return not_a_range(realm);
    switch (id) {
        case 40803: return start_container(h, realm, r, true);
        case 40804: return number(realm, double(r->start_off));
        case 40805: return start_container(h, realm, r, false);
        case 40806: return number(realm, double(r->end_off));
        case 40807: return boolean(realm, rangejs::is_collapsed(r));
        case 40808: return wrap_node(h, realm, rangejs::common_ancestor(r));
        case 40809: return set_point(realm, r, args, true);
        case 40810: return set_point(realm, r, args, false);
        case 40811: return set_beside(realm, r, args, true, false);
        case 40812: return set_beside(realm, r, args, true, true);
        case 40813: return set_beside(realm, r, args, false, false);
        case 40814: return set_beside(realm, r, args, false, true);
        case 40815: {
            // The argument is optional and a missing one means false: a range from 2 to 5
            // collapses to 5 by default and to 2 when passed true.
            const bool to_start = args && interp::args_count(args) > 0 && interp::to_boolean(realm, arg(realm, args, 0));
            if (to_start) rangejs::set_both(r, r->start, r->start_off, r->start, r->start_off);
            else rangejs::set_both(r, r->end, r->end_off, r->end, r->end_off);
            return undef(realm);
        }
        case 40816: {
            Node* n = node_of(arg(realm, args, 0));
            if (!n) return not_a_node(realm);
            Node* p = n->parent;
            if (!p) return bad_nodetype(realm);
            const uint64_t i = rangejs::index_of(n);
            // Selects the node as its parent sees it: a child at index 2 gives (p, 2) to (p, 3).
            // selectNodeContents below sets both points inside the node instead.
            rangejs::set_both(r, p, i, p, i + 1);
            return undef(realm);
        }
        case 40817: {
            Node* n = node_of(arg(realm, args, 0));
            if (!n) return not_a_node(realm);
            if (n->kind == node::KIND_DOCTYPE) return bad_nodetype(realm);
            rangejs::set_both(r, n, 0, n, node_length(n));
            return undef(realm);
        }
        case 40818: return compare_points(realm, r, args);
        // One routine does all three, telling them apart by the id it is passed.
        case NID_RANGE_DELETE:
        case NID_RANGE_EXTRACT:
        case NID_RANGE_CLONE: return range_contents(h, realm, r, id);
        case 40822: {
            Node* n = node_of(arg(realm, args, 0));
            if (!n) return not_a_node(realm);
            // A refused insertion can come back with a good status and its throw pending, so only
            // the status is passed on and ok.value is not examined.
            Result<uint8_t> ok = range_insert(h, realm, r, n);
            return {ok.status, val::realm_undefined(realm)};
        }
        case 40823: {
            Node* n = node_of(arg(realm, args, 0));
            if (!n) return not_a_node(realm);
            return range_surround(h, realm, r, n);
        }
        case 40824: {
            Result<Range*> c = rangejs::range_new_for(r->start);
            if (!c.ok()) return {c.status, 0};
            // range_new_for is given only the start node; the offsets and the end are copied here.
            // The clone is then registered as a live range of its own.
            rangejs::set_both(c.value, r->start, r->start_off, r->end, r->end_off);
            return wrap_range(h, realm, c.value, 0);
        }
        // Deliberately inert: the range stays usable and stays in the live list.
        case 40825: return undef(realm);
        case 40826: return point_test(realm, r, args, true);
        case 40827: return point_test(realm, r, args, false);
        case 40828: {
            Node* n = node_of(arg(realm, args, 0));
            if (!n) return not_a_node(realm);
            // The order of these tests matters. A root has no parent and range_touches answers 0
            // for such a node, so the root of the range's own tree must be answered true before
            // that call.
            if (root_of(n) != root_of(r->start)) return boolean(realm, false);
            if (!n->parent) return boolean(realm, true);
            return boolean(realm, range_touches(r, n));
        }
        case 40829: {
            // range_text uses h.scratch2 for each piece of text while it fills the output, so the
            // output has to be a different buffer; scratch1 serves.
            const uint32_t st = range_text(h, r, h.scratch1);
            if (st != STATUS_OK) return {st, 0};
            return cp_to_js(realm, h.scratch1);
        }
        default: return undef(realm);
    }
}

// ---- Installation ----

namespace {

uint32_t iface_of(Realm* realm, const char* name, uint64_t name_n, uint64_t id, uint64_t arity, JsObj* proto,
                  JsObj** out) {
    Result<uint64_t> f = interp::make_native(realm, id, arity, reinterpret_cast<const uint8_t*>(name), name_n);
    if (!f.ok()) return f.status;
    JsObj* fo = val::as_obj(f.value);
    // Marks the native as usable with new; range_family separately refuses a plain call to the two
    // range constructors.
    fo->flags |= val::FN_CONSTRUCTOR;
    Result<uint64_t> pk = key_ascii_dom(realm, "prototype", 9);
    if (!pk.ok()) return pk.status;
    // No attribute is set, so prototype is not enumerable, unlike the comparison constants. Each
    // later step runs only while st is still STATUS_OK, so the first failure is the one returned.
    uint32_t st = interp::define_value(realm, fo, pk.value, val::as_value(proto), 0);
    if (st == STATUS_OK) st = put_obj(realm, proto, "constructor", 11, f.value);
    if (st == STATUS_OK) st = put_obj(realm, realm->global, name, name_n, f.value);
    if (st == STATUS_OK) st = tostringtag_dom(realm, proto, name, name_n);
    // Written even when a step above failed, so the caller must look at the status before using
    // the object.
    if (out) *out = fo;
    return st;
}

uint32_t constants(Realm* realm, JsObj* o) {
    static const struct {
        const char* name;
        uint64_t n;
        double v;
    } C[] = {{"START_TO_START", 14, 0}, {"START_TO_END", 12, 1}, {"END_TO_END", 10, 2}, {"END_TO_START", 12, 3}};
    // The values must match the cases in compare_points, which switches on the bare numbers.
    for (const auto& c : C) {
        Result<uint64_t> key = key_ascii_dom(realm, c.name, c.n);
        if (!key.ok()) return key.status;
        if (const uint32_t st = interp::define_value(realm, o, key.value, val::smi_new(int64_t(c.v)), val::ATTR_ENUMERABLE))
            return st;
    }
    return STATUS_OK;
}

}  // namespace

uint32_t ranges_install(DomHost& h, Realm* realm) {
    JsObj* abstract = host_proto(h, P_ABSTRACT_RANGE);
    JsObj* stat = host_proto(h, P_STATIC_RANGE);
    JsObj* live = host_proto(h, P_RANGE);
    // The prototypes must exist before this runs; nothing is installed unless all three are there.
    if (!abstract || !stat || !live) return STATUS_NO_MEMORY;
    uint32_t st;
    // The five accessors common to both kinds of range go on the abstract prototype and
    // commonAncestorContainer on the live one. The chain relies on STATUS_OK being zero: the first
    // nonzero status ends it.
    if ((st = acc(realm, abstract, "startContainer", 14, 40803, 0, 0)) ||
        (st = acc(realm, abstract, "startOffset", 11, 40804, 0, 0)) ||
        (st = acc(realm, abstract, "endContainer", 12, 40805, 0, 0)) ||
        (st = acc(realm, abstract, "endOffset", 9, 40806, 0, 0)) || (st = acc(realm, abstract, "collapsed", 9, 40807, 0, 0)) ||
        (st = acc(realm, live, "commonAncestorContainer", 23, 40808, 0, 0)))
        return st;
    // Each id ties a name to its case in range_fn.
    static const struct {
        const char* name;
        uint64_t id;
        uint64_t arity;
    } METHODS[] = {
        {"setStart", 40809, 2},          {"setEnd", 40810, 2},
        {"setStartBefore", 40811, 1},    {"setStartAfter", 40812, 1},
        {"setEndBefore", 40813, 1},      {"setEndAfter", 40814, 1},
        {"collapse", 40815, 0},          {"selectNode", 40816, 1},
        {"selectNodeContents", 40817, 1}, {"compareBoundaryPoints", 40818, 2},
        {"deleteContents", 40819, 0},    {"extractContents", 40820, 0},
        {"cloneContents", 40821, 0},     {"insertNode", 40822, 1},
        {"surroundContents", 40823, 1},  {"cloneRange", 40824, 0},
        {"detach", 40825, 0},            {"isPointInRange", 40826, 2},
        {"comparePoint", 40827, 2},      {"intersectsNode", 40828, 1},
        {"toString", 40829, 0},
    };
    for (const auto& m : METHODS) {
        uint64_t n = 0;
        while (m.name[n]) n++;
        if ((st = nat(realm, live, m.name, n, m.id, m.arity))) return st;
    }
    JsObj* range_ctor = nullptr;
    // AbstractRange gets the illegal constructor id, so script can name the interface without
    // making an instance. Only Range's constructor object is kept, for the constants below.
    if ((st = iface_of(realm, "AbstractRange", 13, NID_ILLEGAL_CTOR, 0, abstract, nullptr)) ||
        (st = iface_of(realm, "StaticRange", 11, NID_STATIC_RANGE_CTOR, 1, stat, nullptr)) ||
        (st = iface_of(realm, "Range", 5, NID_RANGE_CTOR, 0, live, &range_ctor)))
        return st;
    // The constants are defined twice so that they can be read from Range itself as well as
    // through any live range.
    if ((st = constants(realm, live)) || (st = constants(realm, range_ctor))) return st;
    return STATUS_OK;
}

// ---- Binding ----

namespace {

// nt is zero for a plain call and nonzero under new; the other ids ignore it.
Result<uint64_t> range_family(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    // The two constructors construct; called as plain functions they refuse, as WebIDL's do.
    if ((id == NID_RANGE_CTOR || id == NID_STATIC_RANGE_CTOR) && nt == 0)
        return type_err(realm, "Illegal constructor", 19);
    return range_fn(h, realm, id, this_v, args);
}

// Only adapts sel_fn to the signature the family table expects.
Result<uint64_t> sel_family(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    (void)nt;
    return sel_fn(h, realm, id, this_v, args);
}

}  // namespace

void ranges_bind() {
    family_set(FAM_RANGE, &range_family);
    family_set(FAM_SELECTION, &sel_family);
    // Only the empty slots are filled: a hook set before (a test's probe) stays.
    LiveHooks hooks = live_hooks();
    // The tests and assignments work on a local copy, so hooks that belong to others are written
    // back as they were read, and a second call finds these slots filled and changes nothing.
    if (!hooks.range_will_remove) hooks.range_will_remove = &range_all_will_remove;
    if (!hooks.range_did_insert) hooks.range_did_insert = &range_all_did_insert;
    if (!hooks.range_data_change) hooks.range_data_change = &range_all_data_change;
    if (!hooks.range_did_split) hooks.range_did_split = &range_all_did_split;
    if (!hooks.range_text_merge) hooks.range_text_merge = &range_all_merge;
    live_hooks_set(hooks);
}

}  // namespace domjs
