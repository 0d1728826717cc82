// Error objects and throwing, with the throw-trace and read-only diagnostic lines of
// "--wurfspur=".
#include "js/interp/interp.h"
#include "js/front/lex.h"

namespace interp {

namespace {

// Throw-trace lines still to print; 0 = tracing off.
uint64_t wurf_spur = 0;

// Kinds without a case of their own get the plain Error prototype.
uint64_t proto_slot_of_kind(uint32_t kind) {
    switch (kind) {
        case ERR_TYPE: return val::PROTO_TYPE_ERROR;
        case ERR_RANGE: return val::PROTO_RANGE_ERROR;
        case ERR_SYNTAX: return val::PROTO_SYNTAX_ERROR;
        case ERR_REFERENCE: return val::PROTO_REFERENCE_ERROR;
        case ERR_EVAL: return val::PROTO_EVAL_ERROR;
        case ERR_URI: return val::PROTO_URI_ERROR;
        default: return val::PROTO_ERROR;
    }
}

// The error object without its message.
Result<JsObj*> error_shell(Realm* realm, uint32_t kind) {
    Result<JsObj*> o = val::obj_new_proto(realm, val::realm_proto(realm, proto_slot_of_kind(kind)));
    if (!o.ok()) return o;
    val::obj_set_class(o.value, val::CLS_ERROR);
    return o;
}

// A null or empty message adds no own property, so reading message then falls to the prototype. A
// real message is writable and configurable but not enumerable, which keeps it out of for-in and
// Object.keys.
Result<uint64_t> error_with(Realm* realm, uint32_t kind, JsStr* msg) {
    Result<JsObj*> o = error_shell(realm, kind);
    if (!o.ok()) return {o.status, 0};
    if (msg != nullptr && msg->len > 0) {
        Result<val::Key> k = val::key_for_name(realm, lex::ID_MESSAGE);
        if (!k.ok()) return {k.status, 0};
        uint32_t st = define_value(realm, o.value, k.value, val::as_value(msg),
                                   val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE);
        if (st != STATUS_OK) return {st, 0};
    }
    return {STATUS_OK, val::as_value(o.value)};
}

// Ends the line, writes it to standard error and frees the buffer. The caller hands b over and
// must not use it afterwards.
void write_line(Buf& b) {
    mem::buf_push(b, '\n');
    (void)mem::write_all(2, b.ptr, b.len);  // a failing write only ends the line early
    mem::buf_free(b);
}

// Appends the printable units (32-126) among the first `limit` units of s; others become
// `other`, or are left out when it is 0.
void push_units(Buf& b, const JsStr* s, uint64_t limit, uint8_t other) {
    // The limit counts units read, not bytes written: with a limit of 30 and 5 unprintable units
    // left out, 25 come through.
    uint64_t n = s->len < limit ? s->len : limit;
    const val::Unit* u = val::str_base(s);
    for (uint64_t i = 0; i < n; i++) {
        uint64_t c = u[i];
        // Control characters fail this range test, so a newline inside a message cannot split the
        // diagnostic line.
        if (c >= 32 && c <= 126) mem::buf_push(b, uint8_t(c));
        else if (other != 0) mem::buf_push(b, other);
    }
}

// The value of an own data property of o, or 0.
uint64_t own_data(Realm* realm, JsObj* o, uint32_t name_id) {
    Result<val::Key> k = val::key_for_name(realm, name_id);
    if (!k.ok()) return 0;
    Prop* p = val::obj_get_own(o, k.value);
    // An accessor is treated as absent, because calling its getter would run script in the middle
    // of a trace.
    if (p == nullptr || val::prop_is_accessor(p)) return 0;
    return p->value;
}

}  // namespace

// The one place that puts the realm into ST_THROW. The exception goes into realm->completion, and
// the undefined returned is only a placeholder. A throw while another is pending replaces the
// value but is not counted, and the recorded lines stay as they are.
uint64_t throw_value(Realm* realm, uint64_t value) {
    InterpCtx& c = *realm->ctx;
    if (wurf_spur != 0) wurf_spur_zeigen(realm, c.line, value);
    if (c.state != ST_THROW) {
        c.throw_line = c.line;
        uint64_t n = c.throw_count++;
        // Only the first eight lines are kept, while throw_count goes on counting.
        if (n < 8) c.throw_lines[n] = c.line;
        c.throw_unplaced = THROW_UNPLACED;
        // Zero means no throw has been seen yet. THROW_FIRST records that this throw set the
        // field, so that throw_place may correct it.
        if (c.first_throw_line == 0) {
            c.first_throw_line = c.line;
            c.throw_unplaced |= THROW_FIRST;
        }
    }
    c.state = ST_THROW;
    gc::set(realm, &realm->completion, value);
    return val::realm_undefined(realm);
}

void throw_place(Realm* realm, uint32_t line) {
    InterpCtx& c = *realm->ctx;
    const uint8_t mark = c.throw_unplaced;
    c.throw_unplaced = 0;
    if (!(mark & THROW_UNPLACED) || line == 0 || c.state != ST_THROW) return;
    c.throw_line = line;
    // The latest throw sits at throw_count - 1: the third throw is in entry 2. From the ninth on
    // there is no entry to correct, and the test for 0 keeps the subtraction from wrapping.
    if (c.throw_count != 0 && c.throw_count <= 8) c.throw_lines[c.throw_count - 1] = line;
    if (mark & THROW_FIRST) c.first_throw_line = line;
}

Result<uint64_t> make_error(Realm* realm, uint32_t kind, const char* msg, uint64_t count) {
    // Stack exhaustion is recognised by the message text, so rewording that message at a call site
    // would stop the counting. The length test comes first and keeps the comparison inside msg.
    if (kind == ERR_RANGE && count >= 18 && realm->ctx && mem::mem_eq(msg, "Maximum call stack", 18))
        realm->ctx->stack_trips++;
    if (count == 0) return error_with(realm, kind, nullptr);
    Result<JsStr*> s = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(msg), count);
    if (!s.ok()) return {s.status, 0};
    return error_with(realm, kind, s.value);
}

// For messages that are already engine strings; the check in make_error does not see them.
Result<uint64_t> make_error_str(Realm* realm, uint32_t kind, uint64_t msg_str) {
    return error_with(realm, kind, val::as_str(msg_str));
}

// Success here means the exception is pending, so the caller must return at once. If the error
// object cannot be made, nothing is thrown and the failed status goes up.
Result<uint64_t> throw_error(Realm* realm, uint32_t kind, const char* msg, uint64_t count) {
    Result<uint64_t> e = make_error(realm, kind, msg, count);
    if (!e.ok()) return e;
    return {STATUS_OK, throw_value(realm, e.value)};
}

Result<uint64_t> throw_type_here(Realm* realm, const char* msg, uint64_t count) {
    return throw_error(realm, ERR_TYPE, msg, count);
}

// Joins prefix, key name and suffix: for key x, throw_getter_only yields "Cannot set property x
// which has only a getter". A symbol key, or one without a name string, appears as "Symbol()".
Result<uint64_t> throw_type_key(Realm* realm, const char* prefix, uint64_t prefix_count, uint64_t key,
                                const char* suffix, uint64_t suffix_count) {
    Result<JsStr*> pre = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(prefix), prefix_count);
    if (!pre.ok()) return {pre.status, 0};
    JsStr* name = val::key_is_symbol(key) ? nullptr : val::as_str(val::key_name_str(realm, key));
    if (name == nullptr) {
        Result<JsStr*> s = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>("Symbol()"), 8);
        if (!s.ok()) return {s.status, 0};
        name = s.value;
    }
    Result<JsStr*> msg = val::str_concat(realm, pre.value, name);
    if (!msg.ok()) return {msg.status, 0};
    Result<JsStr*> suf = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(suffix), suffix_count);
    if (!suf.ok()) return {suf.status, 0};
    msg = val::str_concat(realm, msg.value, suf.value);
    if (!msg.ok()) return {msg.status, 0};
    Result<uint64_t> e = make_error_str(realm, ERR_TYPE, val::as_value(msg.value));
    if (!e.ok()) return e;
    return {STATUS_OK, throw_value(realm, e.value)};
}

Result<uint64_t> throw_getter_only(Realm* realm, uint64_t key) {
    return throw_type_key(realm, "Cannot set property ", 20, key, " which has only a getter", 24);
}

Result<uint64_t> throw_read_only(Realm* realm, uint64_t key) {
    return throw_type_key(realm, "Cannot assign to read only property ", 36, key, "", 0);
}

// Prints the class number, a colon and up to 14 keys, each followed by a comma; symbols show as
// '@'. An object of class 3 with keys a, b and a symbol gives "3:a,b,@,".
void ro_diag_keys(Realm* realm, Buf& b, JsObj* obj) {
    mem::buf_push_dec(b, obj->cls);
    mem::buf_push(b, ':');
    uint64_t n = val::obj_key_count(obj);
    if (n > 14) n = 14;
    for (uint64_t i = 0; i < n; i++) {
        val::Key k = val::obj_key_at(obj, i);
        JsStr* name = val::key_is_symbol(k) ? nullptr : val::as_str(val::key_name_str(realm, k));
        if (name != nullptr) push_units(b, name, 30, 0);
        else mem::buf_push(b, '@');
        mem::buf_push(b, ',');
    }
}

void ro_diag(Realm* realm, JsObj* holder, uint64_t receiver) {
    Buf b;
    mem::buf_new(b);
    const char head[] = "RODIAG w";
    mem::buf_append(b, head, sizeof(head) - 1);
    ro_diag_keys(realm, b, holder);
    mem::buf_append(b, " r", 2);
    JsObj* r = val::as_obj(receiver);
    if (r != nullptr) {
        // '=' says the receiver is the holder itself, which saves printing the same keys twice. A
        // receiver that is not an object leaves nothing after the r.
        if (r == holder) mem::buf_push(b, '=');
        else ro_diag_keys(realm, b, r);
    }
    write_line(b);
}

// Each call uses up one of the remaining lines, and the test keeps the counter from wrapping below
// 0. A line reads like "WURF 12 x is not defined @fn=map", the last part only when a native with a
// name is running.
void wurf_spur_zeigen(Realm* realm, uint32_t line, uint64_t value) {
    if (wurf_spur != 0) wurf_spur--;
    Buf b;
    mem::buf_new(b);
    mem::buf_append(b, "WURF ", 5);
    mem::buf_push_dec(b, line);
    mem::buf_push(b, ' ');
    uint64_t text = value;
    // An object is shown by its own message data property. Without one, or for a thrown value that
    // is not a string, the line says "(value)".
    if (JsObj* o = val::as_obj(value)) text = own_data(realm, o, lex::ID_MESSAGE);
    if (JsStr* s = val::as_str(text)) push_units(b, s, 300, '?');
    else mem::buf_append(b, "(value)", 7);
    if (JsObj* fn = val::as_obj(realm->ctx->current_native)) {
        if (JsStr* name = val::as_str(own_data(realm, fn, lex::ID_NAME))) {
            mem::buf_append(b, " @fn=", 5);
            push_units(b, name, 60, 0);
        }
    }
    write_line(b);
}

// A count of 5 traces the next five throws and then falls silent; 0 switches tracing off.
void wurf_spur_setzen(uint64_t count) { wurf_spur = count; }
int wurf_spur_an() { return wurf_spur != 0 ? 1 : 0; }

// Unlike own_data this is an ordinary property read, so it finds inherited messages and may run
// getters and toString. If the read throws, the answer is an empty string and the throw stays
// pending.
Result<uint64_t> error_message(Realm* realm, uint64_t value) {
    if (val::is_object(value)) {
        Result<val::Key> k = val::key_for_name(realm, lex::ID_MESSAGE);
        if (!k.ok()) return {k.status, 0};
        Result<uint64_t> m = get_prop(realm, value, k.value);
        if (!m.ok()) return m;
        if (abrupt(realm)) return {STATUS_OK, val::as_value(val::str_empty(realm))};
        return to_string(realm, m.value);
    }
    return to_string(realm, value);
}

}  // namespace interp
