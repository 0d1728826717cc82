// Date.parse of arbitrary bytes, in a realm of the test host: with an even first byte each byte is
// one code unit, with an odd one the rest is taken two bytes at a time as UTF-16 code units. The
// answer must be NaN or an integral time value within ±8.64e15, and a valid one must come back
// unchanged through toISOString and parsing, and to the same second through toString and
// toUTCString for the years the fallback parser reads (0 and later).
#include <cstdint>
#include <cstdlib>

#include "js/objects/date.h"
#include "js/js_host.h"

namespace {

constexpr uint64_t NEW_REALM_EVERY = 4096;

double second_of(double t) { return 1000.0 * __builtin_floor(t / 1000.0); }

void round_trip(val::Realm* realm, double t) {
    Result<uint64_t> iso = date::format_iso(realm, t);
    if (!iso.ok()) return;
    if (date::parse_date(iso.value) != t) abort();
    date::TimeFields f{0, 0, 0, 0, 0, 0, 0, 0};
    date::split_time(f, t);
    if (f.year < 0) return;
    for (uint64_t id : {date::NATIVE_TO_STRING, date::NATIVE_TO_UTC_STRING}) {
        Result<uint64_t> s = date::format_date(realm, id, t);
        if (!s.ok()) return;
        if (date::parse_date(s.value) != second_of(t)) abort();
    }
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
    if (size == 0) return 0;
    val::Realm* realm = h->realm;
    Result<val::JsStr*> s = val::str_new(realm);
    if (!s.ok()) return 0;
    const bool wide = data[0] & 1;
    for (size_t i = 1; i < size; i += wide ? 2 : 1) {
        uint32_t unit = wide && i + 1 < size ? (uint32_t(data[i]) << 8) | data[i + 1] : data[i];
        if (val::str_push(s.value, unit) != STATUS_OK) return 0;
    }
    const double t = date::parse_date(val::as_value(s.value));
    if (t != t) return 0;
    if (t > date::TIME_BOUND || t < -date::TIME_BOUND || t != __builtin_trunc(t)) abort();
    round_trip(realm, t);
    return 0;
}
