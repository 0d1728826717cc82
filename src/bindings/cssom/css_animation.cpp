// The Animation interface: the records of an animation and its keyframes, the timing operations
// (play, pause, current time, the end), and the members of Animation objects over them.
//
// Each animation has one Animation object, kept in its record, so getAnimations and animate
// answer the same object for it. The finished promise settles when the animation finishes (by
// finish(), by a current time at or past the end, or when a read finds its time past the end),
// and is rejected with an AbortError when the animation is cancelled before.
#include <cmath>

#include "bindings/cssom/css_anim.h"
#include "bindings/dom/dom_kanal.h"
#include "bindings/events/events.h"
#include "js/gen/gen.h"
#include "page/live.h"

namespace domjs {

namespace {

// Both ids stay 0 until types_ready registers the types; 0 is read as "not registered yet", so a
// registration that failed is tried again by the next webanim_new or webkey_new.
uint32_t g_webanim_type = 0;
uint32_t g_webkey_type = 0;
WanimEngine g_engine{};

// The collector finds references by word index, so WebAnim must begin with exactly seven pointers:
// 7 x 8 bytes puts duration at offset 56. A field added before it has to move this number and the
// loop in types_ready together.
static_assert(offsetof(WebAnim, duration) == 7 * 8);
// The same rule for WebKey: decls and style are words 0 and 1, and the numbers begin at offset 16.
static_assert(offsetof(WebKey, offset) == 2 * 8);

// Registers each type on first need. Both constructors call it before they allocate, and an id
// still 0 at the end is reported as lack of memory.
uint32_t types_ready() {
    if (g_webanim_type == 0) {
        uint64_t refs = 0;
        // Bits 0 to 6 cover target up to captured_b. A missing bit would hide a live object from
        // the collector; one too many would have it read a double as a pointer.
        for (uint32_t i = 0; i < 7; i++) refs |= gc::ref_bit(i);
        g_webanim_type = gc::type_new({"WebAnim", sizeof(WebAnim), gc::TRACE_MAP, refs, nullptr});
    }
    if (g_webkey_type == 0)
        g_webkey_type =
            gc::type_new({"WebKey", sizeof(WebKey), gc::TRACE_MAP, gc::ref_bit(0) | gc::ref_bit(1), nullptr});
    return g_webanim_type && g_webkey_type ? STATUS_OK : STATUS_NO_MEMORY;
}

constexpr uint64_t NID_PLAY = 40841;
constexpr uint64_t NID_PAUSE = 40842;
constexpr uint64_t NID_CANCEL = 40843;
constexpr uint64_t NID_FINISH = 40844;
constexpr uint64_t NID_REVERSE = 40845;
constexpr uint64_t NID_REVERSE_OLD = 40846;
constexpr uint64_t NID_CURRENT_TIME = 40847;
constexpr uint64_t NID_CURRENT_TIME_SET = 40848;
constexpr uint64_t NID_PLAY_STATE = 40849;
constexpr uint64_t NID_FINISHED = 40850;
constexpr uint64_t NID_READY = 40851;
constexpr uint64_t NID_START_TIME = 40852;
constexpr uint64_t NID_START_TIME_SET = 40853;
constexpr uint64_t NID_PLAYBACK_RATE = 40854;
constexpr uint64_t NID_PLAYBACK_RATE_SET = 40855;
constexpr uint64_t NID_EFFECT = 40856;
constexpr uint64_t NID_PENDING = 40857;
constexpr uint64_t NID_TIMELINE = 40859;

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }

// Whether the animation has an end it reaches by itself: a count that is not infinite and a
// duration that is not negative.
bool has_end(const WebAnim* w) { return w->iterations >= 0 && w->duration >= 0; }

// Tells the live page that the target's style has to be looked at again. Nothing happens without a
// live page or when the target is not an element.
void mark(DomHost& h, WebAnim* w) {
    LiveCtx* lv = static_cast<LiveCtx*>(host_lv_voll(h));
    if (lv && w->target && w->target->kind == node::KIND_ELEM) live::live_mark_style(lv, static_cast<Elem*>(w->target));
}

// A promise nobody has read does not exist, and then there is nothing to settle; finished_promise
// catches up when it is read after the end.
uint32_t settle(Realm* realm, WebAnim* w, uint64_t value, uint64_t state) {
    if (!w->finished) return STATUS_OK;
    return gen::settle_promise(realm, w->finished, value, state);
}

bool settled(const val::JsPromise* p);

}  // namespace

void wanim_engine_set(const WanimEngine& e) { g_engine = e; }
const WanimEngine& wanim_engine() { return g_engine; }

// ---- Records

Result<WebAnim*> webanim_new(Node* target) {
    // Builds the record with an empty key list, one iteration and a linear curve. Keys and timing
    // come afterwards through wa_add_key, wa_finish_keys and wa_set_timing, and time starts to
    // count only with wa_play.
    if (types_ready() != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    Result<WebAnim*> r = gc::make<WebAnim>(g_webanim_type);
    if (!r.ok() || !r.value) return {STATUS_NO_MEMORY, nullptr};
    WebAnim* w = r.value;
    gc::set(w, &w->target, target);
    Result<gc::GcVec*> keys = gc::vec_new(gc::VEC_REFS);
    if (!keys.ok() || !keys.value) return {STATUS_NO_MEMORY, nullptr};
    gc::set(w, &w->keys, keys.value);
    w->duration = 0;
    w->delay = 0;
    w->iterations = 1;
    w->easing = easing_linear();
    return {STATUS_OK, w};
}

Result<WebKey*> webkey_new() {
    if (types_ready() != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    Result<WebKey*> r = gc::make<WebKey>(g_webkey_type);
    if (!r.ok() || !r.value) return {STATUS_NO_MEMORY, nullptr};
    r.value->easing = easing_linear();
    // The curve numbers are those of a linear easing, but the kind says the key brings none of its
    // own, which keeps it apart from a key that asked for linear.
    r.value->easing.kind = EASING_NONE;
    return r;
}

// Push order is what wa_finish_keys spaces the offsets by, so every key has to be in before that
// call.
uint32_t wa_add_key(WebAnim* w, WebKey* k) { return gc::vec_push_ref(w->keys, k); }

// Gives an offset to each key that came without one: the first gets 0, the last of two or more
// gets 1, and gaps between are interpolated. Offsets already set are left alone, and an empty list
// stays as it is.
void wa_finish_keys(WebAnim* w) {
    const uint64_t n = gc::vec_len(w->keys);
    if (n == 0) return;
    WebKey* first = gc::vec_get_ref<WebKey>(w->keys, 0);
    if (!first->offset_set) {
        first->offset = 0;
        first->offset_set = 1;
    }
    WebKey* last = gc::vec_get_ref<WebKey>(w->keys, n - 1);
    if (n >= 2 && !last->offset_set) {
        last->offset = 1;
        last->offset_set = 1;
    }
    // Runs of unset keys between two keyed neighbours are spaced evenly.
    uint64_t i = 0;
    while (i < n) {
        if (gc::vec_get_ref<WebKey>(w->keys, i)->offset_set) {
            i++;
            continue;
        }
        // The key before a run is always set: the loop steps past set keys only, or jumps to b,
        // which is set. Key 0 being set also keeps i - 1 from wrapping below zero.
        const uint64_t a = i - 1;  // key 0 is always set
        uint64_t b = i;
        while (b < n && !gc::vec_get_ref<WebKey>(w->keys, b)->offset_set) b++;
        // Without a set key to the right there is nothing to interpolate towards, and reading
        // index b would go past the list.
        if (b == n) break;
        const double lo = gc::vec_get_ref<WebKey>(w->keys, a)->offset;
        const double hi = gc::vec_get_ref<WebKey>(w->keys, b)->offset;
        for (uint64_t j = i; j < b; j++) {
            WebKey* k = gc::vec_get_ref<WebKey>(w->keys, j);
            // Example: offsets 0, unset, unset, 1 give a = 0 and b = 3, so the two keys get 1/3
            // and 2/3. Between 0.2 and 0.6 a single unset key gets 0.4.
            k->offset = lo + (hi - lo) * double(j - a) / double(b - a);
            k->offset_set = 1;
        }
        i = b;
    }
}

void wa_set_timing(WebAnim* w, uint32_t direction, uint32_t fill, const WaEasing& easing, double duration,
                   double delay, double iterations) {
    // Only stores the values. State, start and hold stay as they are, so a change of timing moves
    // the end that wa_end derives, not the current time.
    w->direction = direction;
    w->fill = fill;
    w->easing = easing;
    w->duration = duration;
    w->delay = delay;
    w->iterations = iterations;
}

// Starts, resumes or restarts, depending on what is stored. An animation already running with a
// start time keeps it, so a second play does not make it jump.
void wa_play(WebAnim* w, double now) {
    // Playing a finished animation begins again: holding time 0 makes the block below set the
    // start to now.
    if (w->state == WA_FINISHED) {
        w->hold = 0;
        w->hold_set = 1;
    }
    w->state = WA_RUNNING;
    if (w->hold_set) {
        // The start is shifted back by the held time so that the current time goes on without a
        // jump: held at 300 and resumed at 1000, start becomes 700 and the current time is still
        // 300.
        w->start = now - w->hold;
        w->start_set = 1;
        w->hold_set = 0;
    } else if (!w->start_set) {
        w->start = now;
        w->start_set = 1;
    }
    w->last_change = now;
    // Stays set from here on, through cancel too; the pending member reads it.
    w->started = 1;
}

// A held time wins over the start time, which may still be set from before a pause. With neither,
// as after cancel, the time is 0.
double wa_current(const WebAnim* w, double now) {
    if (w->hold_set) return w->hold;
    if (w->start_set) return now - w->start;
    return 0;
}

void wa_pause(WebAnim* w, double now) {
    if (w->state == WA_PAUSED) return;
    // The time has to be read before the hold is switched on, since wa_current answers with the
    // hold from then on. An idle animation is paused at 0.
    w->hold = wa_current(w, now);
    w->hold_set = 1;
    w->state = WA_PAUSED;
    w->last_change = now;
    w->started = 1;
}

// Delay 100, duration 200 and count 3 give 700. With an infinite count the result is 300, the end
// of the first round only, which is why wa_update asks has_end before comparing with it.
double wa_end(const WebAnim* w) {
    const double count = w->iterations < 0 ? 1 : w->iterations;
    return w->delay + w->duration * count;
}

void wa_set_current(WebAnim* w, double t, double now) {
    // An idle animation has no running clock, so a time given to it is held as if paused.
    if (w->state == WA_IDLE) w->state = WA_PAUSED;
    if (w->state == WA_RUNNING) {
        // While running, the time is moved by moving the start: t = 300 at now = 1000 gives start
        // 700, and the clock goes on from there.
        w->start = now - t;
        w->start_set = 1;
        w->hold_set = 0;
    } else {
        w->hold = t;
        w->hold_set = 1;
    }
    w->last_change = now;
    // An infinite count never finishes by a seek, and a paused animation stays paused even when
    // moved past its end.
    if (w->iterations >= 0 && t >= wa_end(w) && w->state != WA_PAUSED) w->state = WA_FINISHED;
}

double wa_now(DomHost& h) {
    if (LiveCtx* lv = static_cast<LiveCtx*>(host_lv_voll(h))) return live::live_tl_ms(lv);
    return perf_jetzt_ms(h);
}

// No timer watches for the end: it is noticed when this is called, so whoever reads the state or
// time calls it first.
uint32_t wa_update(DomHost& h, Realm* realm, WebAnim* w) {
    if (w->state == WA_RUNNING && has_end(w) && wa_current(w, wa_now(h)) >= wa_end(w)) {
        // The time is pinned to the end: with an end of 700 first noticed at 900, the current time
        // reads 700, not 900.
        w->hold = wa_end(w);
        w->hold_set = 1;
        w->state = WA_FINISHED;
        w->last_change = wa_now(h);
    }
    // The promise is fulfilled with the Animation object, so it can be settled only once that
    // object has been made.
    if (w->state == WA_FINISHED && w->finished && w->wrapper)
        return settle(realm, w, val::as_value(w->wrapper), val::PROMISE_FULFILLED);
    return STATUS_OK;
}

// ---- The Animation interface

Result<uint64_t> wrap_anim(DomHost& h, Realm* realm, WebAnim* w) {
    // The link runs both ways: the record keeps its object, and the object keeps the record's
    // address for anim_of. The early return is what keeps script comparisons of the same animation
    // equal.
    if (w->wrapper) return {STATUS_OK, val::as_value(w->wrapper)};
    Result<DomObj*> o = dom_obj(h, realm, P_ANIMATION, 0, KIND_ANIMATION);
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, 0};
    // The address is stored as a number; KIND_ANIMATION on the object is what tells anim_of that
    // it may cast it back.
    gc::set(o.value, &o.value->extra1, reinterpret_cast<uint64_t>(w));
    gc::set(w, &w->wrapper, static_cast<val::JsObj*>(o.value));
    return {STATUS_OK, val::as_value(o.value)};
}

// Answers null for a value that is not an Animation object. The kind is checked before extra1 is
// read as a record, since that field is a plain number without a type.
WebAnim* anim_of(uint64_t v) {
    DomObj* o = as_dom(v);
    if (!o || o->kind != KIND_ANIMATION || !o->extra1) return nullptr;
    return reinterpret_cast<WebAnim*>(o->extra1);
}

uint32_t anim_install_impl(DomHost& h, Realm* realm, JsObj* global) {
    Result<JsObj*> p = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
    if (!p.ok() || !p.value) return STATUS_NO_MEMORY;
    JsObj* proto = p.value;
    // The prototype goes into the same P_ANIMATION slot that wrap_anim names when it makes an
    // object.
    uint32_t st = host_proto_set(h, P_ANIMATION, proto);
    if (st) return st;
    struct M {
        const char* name;
        uint64_t n, id;
    };
    static constexpr M methods[] = {{"play", 4, NID_PLAY},
                                    {"pause", 5, NID_PAUSE},
                                    {"cancel", 6, NID_CANCEL},
                                    {"finish", 6, NID_FINISH},
                                    {"reverse", 7, NID_REVERSE}};
    for (const M& m : methods)
        if ((st = nat(realm, proto, m.name, m.n, m.id, 0))) return st;
    struct A {
        const char* name;
        uint64_t n, get, set;
    };
    // Each row is name, name length, getter id and setter id; a setter id of 0 marks an attribute
    // without a setter.
    static constexpr A accessors[] = {{"currentTime", 11, NID_CURRENT_TIME, NID_CURRENT_TIME_SET},
                                      {"playState", 9, NID_PLAY_STATE, 0},
                                      {"finished", 8, NID_FINISHED, 0},
                                      {"ready", 5, NID_READY, 0},
                                      {"startTime", 9, NID_START_TIME, NID_START_TIME_SET},
                                      {"playbackRate", 12, NID_PLAYBACK_RATE, NID_PLAYBACK_RATE_SET},
                                      {"effect", 6, NID_EFFECT, 0},
                                      {"pending", 7, NID_PENDING, 0},
                                      {"timeline", 8, NID_TIMELINE, 0}};
    for (const A& a : accessors)
        if ((st = acc(realm, proto, a.name, a.n, a.get, a.set, 0))) return st;
    if ((st = tostringtag_dom(realm, proto, "Animation", 9))) return st;
    Result<uint64_t> f =
        interp::make_native(realm, NID_ANIMATION_CTOR, 0, reinterpret_cast<const uint8_t*>("Animation"), 9);
    if (!f.ok()) return f.status;
    val::as_obj(f.value)->flags |= val::FN_CONSTRUCTOR;
    if ((st = put_obj(realm, val::as_obj(f.value), "prototype", 9, val::as_value(proto))) ||
        (st = put_obj(realm, proto, "constructor", 11, f.value)))
        return st;
    return put_obj(realm, global, "Animation", 9, f.value);
}

namespace {

// No promise counts as not settled, so callers may pass a field that was never filled.
bool settled(const val::JsPromise* p) { return p && p->p_state != val::PROMISE_PENDING; }

// Carries the double as its raw bits in a Result<uint64_t>, so that anim_member can return a
// failure unchanged. On success the bits are not a script value: they go through f64_of and never
// back to script.
Result<uint64_t> time_arg(Realm* realm, Args* args) {
    Result<double> t = wanim_num(realm, arg(realm, args, 0), 0);
    if (!t.ok()) return {t.status, 0};
    uint64_t bits;
    __builtin_memcpy(&bits, &t.value, 8);
    return {STATUS_OK, bits};
}

double f64_of(uint64_t bits) {
    double d;
    __builtin_memcpy(&d, &bits, 8);
    return d;
}

Result<uint64_t> finished_promise(Realm* realm, WebAnim* w, uint64_t self) {
    if (!w->finished) {
        Result<val::JsPromise*> p = gen::new_promise(realm);
        if (!p.ok() || !p.value) return {STATUS_NO_MEMORY, 0};
        gc::set(w, &w->finished, p.value);
        // An animation that finished before anyone asked had no promise to settle then, so the new
        // one is fulfilled at once.
        if (w->state == WA_FINISHED) {
            const uint32_t st = settle(realm, w, self, val::PROMISE_FULFILLED);
            if (st) return {st, 0};
        }
    }
    return {STATUS_OK, val::as_value(w->finished)};
}

Result<uint64_t> ready_promise(Realm* realm, WebAnim* w, uint64_t self) {
    // Ready is resolved with the animation as soon as it is made and kept until cancel drops it,
    // so repeated reads give the same promise.
    if (!w->ready) {
        Result<val::JsPromise*> p = gen::promise_resolve_value(realm, self);
        if (!p.ok() || !p.value) return {STATUS_NO_MEMORY, 0};
        gc::set(w, &w->ready, p.value);
    }
    return {STATUS_OK, val::as_value(w->ready)};
}

// cancel: a finished promise still pending is rejected with an AbortError, and the next read
// makes a new one; a ready promise is made anew.
uint32_t cancel(DomHost& h, Realm* realm, WebAnim* w) {
    (void)h;
    w->state = WA_IDLE;
    w->hold = 0;
    // With both flags off, wa_current answers 0 and a later play starts from the present.
    w->hold_set = 0;
    w->start_set = 0;
    // A promise that already settled keeps its result and is only dropped below; one never read is
    // skipped.
    if (w->finished && !settled(w->finished)) {
        Result<uint64_t> e = dom_exc_named(realm, "AbortError", 10, "die Animation wurde abgebrochen", 31);
        if (!e.ok()) return e.status;
        if (const uint32_t st = settle(realm, w, e.value, val::PROMISE_REJECTED)) return st;
    }
    gc::set(w, &w->finished, static_cast<val::JsPromise*>(nullptr));
    gc::set(w, &w->ready, static_cast<val::JsPromise*>(nullptr));
    return STATUS_OK;
}

Result<uint64_t> state_name(Realm* realm, uint32_t s) {
    switch (s) {
        case WA_RUNNING: return ascii_js(realm, "running", 7);
        case WA_PAUSED: return ascii_js(realm, "paused", 6);
        case WA_FINISHED: return ascii_js(realm, "finished", 8);
        default: return ascii_js(realm, "idle", 4);
    }
}

}  // namespace

Result<uint64_t> anim_member(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    // Reads return from inside the switch; calls that change the animation break out of it and
    // share the tail, which marks the target and updates once more. A receiver that is no
    // Animation object gets undefined rather than an exception.
    WebAnim* w = anim_of(this_v);
    if (!w) return undef(realm);
    // The state must be current before the switch. An animation that ran past its end unnoticed
    // would otherwise still count as running, and play would leave it at the end instead of
    // restarting it.
    if (const uint32_t st = wa_update(h, realm, w)) return {st, 0};
    const double now = wa_now(h);
    uint32_t st = STATUS_OK;
    switch (id) {
        case NID_PLAY:
            // Leaving the finished state gives the animation a new finished promise.
            if (w->state == WA_FINISHED && settled(w->finished))
                gc::set(w, &w->finished, static_cast<val::JsPromise*>(nullptr));
            wa_play(w, now);
            break;
        case NID_PAUSE: wa_pause(w, now); break;
        case NID_CANCEL: st = cancel(h, realm, w); break;
        case NID_FINISH:
            // Only the record is changed here; the promise is settled by the update in the tail.
            w->hold = wa_end(w);
            w->hold_set = 1;
            w->state = WA_FINISHED;
            w->last_change = now;
            break;
        case NID_REVERSE:
        case NID_REVERSE_OLD: return undef(realm);
        case NID_CURRENT_TIME: return val::realm_num(realm, wa_current(w, now));
        case NID_CURRENT_TIME_SET: {
            // The argument is converted before anything is written, so a failed conversion leaves
            // the animation's times as they were.
            Result<uint64_t> t = time_arg(realm, args);
            if (!t.ok()) return t;
            if (w->state == WA_FINISHED && settled(w->finished) && f64_of(t.value) < wa_end(w))
                gc::set(w, &w->finished, static_cast<val::JsPromise*>(nullptr));
            wa_set_current(w, f64_of(t.value), now);
            break;
        }
        case NID_PLAY_STATE: return state_name(realm, w->state);
        case NID_FINISHED: return finished_promise(realm, w, this_v);
        case NID_READY: return ready_promise(realm, w, this_v);
        case NID_START_TIME: return val::realm_num(realm, w->start);
        case NID_START_TIME_SET: {
            Result<uint64_t> t = time_arg(realm, args);
            if (!t.ok()) return t;
            // Start 400 set at now = 1000 makes the current time 600, as the hold is dropped. If
            // that puts a running animation past its end, the update in the tail finishes it.
            w->start = f64_of(t.value);
            w->start_set = 1;
            w->hold_set = 0;
            if (w->state == WA_IDLE) w->state = WA_RUNNING;
            w->last_change = now;
            break;
        }
        case NID_PLAYBACK_RATE: return val::realm_num(realm, 1);
        case NID_PLAYBACK_RATE_SET: return undef(realm);
        case NID_EFFECT:
        case NID_TIMELINE: return {STATUS_OK, val::realm_null(realm)};
        // True until wa_play or wa_pause has run for the first time.
        case NID_PENDING: return {STATUS_OK, val::realm_bool(realm, w->started ? 0 : 1)};
        default: return undef(realm);
    }
    if (st) return {st, 0};
    mark(h, w);
    // This second update settles the promise after finish() or after a new time that reached the
    // end; without it the promise would wait for the next access.
    if ((st = wa_update(h, realm, w))) return {st, 0};
    return undef(realm);
}

}  // namespace domjs
