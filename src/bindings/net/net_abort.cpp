// AbortController and AbortSignal (the natives keep only the aborted flag; the reason, the abort
// event and the static members come from the script prelude) and the byte buffer's byteLength.
#include "bindings/net/net.h"

namespace netjs {

namespace {

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }

Result<uint64_t> controller_new(Netz& n, Realm* realm) {
    Result<NetObj*> c = net_obj(n, realm, P_ABORT_CONTROLLER, KIND_ABORT_CONTROLLER);
    if (!c.ok() || !c.value) return {STATUS_NO_MEMORY, 0};
    Result<NetObj*> s = net_obj(n, realm, P_ABORT_SIGNAL, KIND_ABORT_SIGNAL);
    if (!s.ok() || !s.value) return {STATUS_NO_MEMORY, 0};
    net_set(c.value, &c.value->ref7, val::as_value(s.value));
    return {STATUS_OK, val::as_value(c.value)};
}

}  // namespace

bool signal_aborted(uint64_t signal) {
    const NetObj* s = as_net(signal, KIND_ABORT_SIGNAL);
    return s && s->flag0 != 0;
}

Result<uint64_t> misc_fn(Netz& n, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    (void)args;
    switch (id) {
        case NID_ABORT_CTOR: return controller_new(n, realm);
        case NID_ABORT_ABORT: {
            NetObj* c = as_net(this_v, KIND_ABORT_CONTROLLER);
            NetObj* s = c ? as_net(c->ref7, KIND_ABORT_SIGNAL) : nullptr;
            if (s) s->flag0 = 1;
            return undef(realm);
        }
        case NID_ABORT_SIGNAL: {
            NetObj* c = as_net(this_v, KIND_ABORT_CONTROLLER);
            if (!c || !val::is_object(c->ref7)) return undef(realm);
            return {STATUS_OK, c->ref7};
        }
        case NID_SIGNAL_ABORTED: return {STATUS_OK, val::realm_bool(realm, signal_aborted(this_v) ? 1 : 0)};
        case NID_BUF_BYTE_LENGTH: {
            const NetObj* b = as_net(this_v, KIND_BYTES);
            const uint64_t len = b ? gc::vec_len(reinterpret_cast<const gc::GcVec*>(b->ref6)) : 0;
            Result<uint64_t> v = val::realm_num(realm, double(len));
            return v;
        }
        default: return undef(realm);
    }
}

}  // namespace netjs
