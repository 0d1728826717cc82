// JSON.parse of arbitrary text under a step budget: the bytes taken two at a time as UTF-16 code
// units (an odd last byte as one unit), parsed in a realm of the test host. Whatever the text,
// the call must end with a value or a pending SyntaxError (never a crash, no hang), and a value
// must survive JSON.stringify and parse again.
#include <cstdint>
#include <cstdlib>

#include "js/builtins/builtin.h"
#include "js/js_host.h"

namespace {

constexpr uint64_t STEPS = 20000;
constexpr uint64_t DEADLINE_MS = 200;
constexpr uint64_t ID_STRINGIFY = 220;
constexpr uint64_t ID_PARSE = 221;
constexpr uint64_t NEW_REALM_EVERY = 256;

Result<uint64_t> call_json(val::Realm* realm, uint64_t id, uint64_t v) {
    Result<interp::Args*> a = interp::args_new(realm);
    if (!a.ok() || gc::vec_push(a.value, v) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    return builtin::json_fn(realm, id, a.value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static js_host::Host* h = nullptr;
    static uint64_t runs = 0;
    if (!h) {
        h = js_host::host_open(0);
        if (!h || !js_host::host_new_realm(*h)) abort();
    }
    if (++runs % NEW_REALM_EVERY == 0 && !js_host::host_new_realm(*h)) return 0;
    val::Realm* realm = h->realm;
    Result<val::JsStr*> s = val::str_new(realm);
    if (!s.ok()) return 0;
    for (size_t i = 0; i < size; i += 2) {
        uint32_t unit = i + 1 < size ? (uint32_t(data[i]) << 8) | data[i + 1] : data[i];
        if (val::str_push(s.value, unit) != STATUS_OK) return 0;
    }
    if (!interp::ctx_arm_budget(realm, STEPS, DEADLINE_MS).ok()) return 0;
    Result<uint64_t> v = call_json(realm, ID_PARSE, val::as_value(s.value));
    if (v.ok() && h->ctx.state == 0) {
        Result<uint64_t> text = call_json(realm, ID_STRINGIFY, v.value);
        if (text.ok() && h->ctx.state == 0 && val::is_string(text.value)) {
            Result<uint64_t> again = call_json(realm, ID_PARSE, text.value);
            // Stringify writes only what parse reads back (the budget may still run out).
            if (again.ok() && h->ctx.state != 0 && !interp::ctx_budget_hit(realm)) abort();
        }
    }
    interp::ctx_disarm_budget(realm);
    h->ctx.state = 0;
    if (h->ctx.depth != 0) abort();
    return 0;
}
