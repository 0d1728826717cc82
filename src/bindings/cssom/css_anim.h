// Web Animations from script (module domjs): element.animate with its keyframes and timing
// options, getAnimations and the end state written inline (css_anim.cpp), and the Animation
// interface with the animation's own timing operations (css_animation.cpp). All of it is the one
// handler of the ids 40840-40879, `wanim_fn`.
//
// An animation is a collected `WebAnim` record with its `WebKey` keyframes. The animation engine
// that samples keyframes into the live page's styles does not exist yet; its services are the
// slots of `WanimEngine`, empty until it fills them. Time is the live page's timeline when a live
// page runs the document, else the document clock that performance.now reads.
#pragma once
#include <cstdint>

#include "bindings/cssom/cssom.h"
#include "css/cascade_decl.h"
#include "js/value/val.h"

struct Style;

namespace domjs {

// An easing curve: kind (0 linear, 255 none), step count, step position, control values.
struct WaEasing {
    uint32_t kind;
    uint32_t steps;
    uint32_t position;
    uint32_t unused;
    double x1, y1, x2, y2;
};
constexpr uint32_t EASING_NONE = 255;
inline WaEasing easing_linear() { return WaEasing{0, 1, 0, 0, 0, 0, 1, 1}; }

constexpr uint32_t WA_PROPS_MAX = 24;

// Play states.
constexpr uint32_t WA_IDLE = 0;
constexpr uint32_t WA_RUNNING = 1;
constexpr uint32_t WA_PAUSED = 2;
constexpr uint32_t WA_FINISHED = 3;

}  // namespace domjs

// The records live beside the DOM's (the live page refers to WebAnim by that name).
// One animation (collected; words 0-6 are references).
struct WebAnim {
    Node* target;
    gc::GcVec* keys;             // WebKey, in call order
    val::JsObj* wrapper;         // its Animation object, made on first use
    val::JsPromise* finished;    // made on first read; none again once it is dropped
    val::JsPromise* ready;       // made on first read
    void* captured_a;            // the engine's captured values: none until the engine exists
    void* captured_b;
    double duration, delay, iterations;  // ms; a negative count is infinite
    double hold, start, last_change;
    uint32_t direction;  // 0 normal, 1 reverse, 2 alternate, 3 alternate-reverse
    uint32_t fill;       // 0 none, 1 forwards, 2 backwards, 3 both
    uint32_t state;      // WA_*
    uint32_t prop_count;
    uint32_t props[domjs::WA_PROPS_MAX];  // animated CSS property ids, each once, in first-seen order
    domjs::WaEasing easing;
    uint8_t hold_set, start_set, started, unused;
};

// One keyframe (collected; words 0-1 are references).
struct WebKey {
    DeclVec* decls;  // none until a declaration is added
    Style* style;    // the keyframe's Style over the target's parent, with a live page
    double offset;
    uint32_t composite;  // 0 replace, 1 add, 2 accumulate
    uint8_t offset_set;
    uint8_t unused[3];
    domjs::WaEasing easing;  // kind EASING_NONE: the key has no easing of its own
};

namespace domjs {


// The engine's services. timing_value writes the curve of a parsed easing value (the value list of
// the first declaration of "animation-timing-function"); empty, the curve stays linear.
struct WanimEngine {
    uint32_t (*timing_value)(const Cv* value, WaEasing& out);
};
void wanim_engine_set(const WanimEngine& e);
const WanimEngine& wanim_engine();

// Bounds of what a script can make: keyframes per animation, properties read per keyframe, values
// read for all keyframes of one call, animations kept per document and per element for
// getAnimations.
constexpr uint64_t WA_KEYS_MAX = 10000;
constexpr uint64_t WA_KEY_PROPS_MAX = 1000;
constexpr uint64_t WA_CELLS_MAX = 1000000;
constexpr uint64_t WA_DOC_MAX = 4096;
constexpr uint64_t WA_ELEM_MAX = 256;

// Native ids.
constexpr uint64_t NID_ANIMATE = 40840;
constexpr uint64_t NID_GET_ANIMATIONS = 40858;
constexpr uint64_t NID_ANIMATION_CTOR = 40156;
constexpr uint64_t KIND_ANIMATION = 8;

// Fills the animation family slot and the installer slot, once per process (cssom_bind).
void wanim_bind();
Result<uint64_t> wanim_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt);

// ---- Records and timing (css_animation.cpp)
Result<WebAnim*> webanim_new(Node* target);
Result<WebKey*> webkey_new();
[[nodiscard]] uint32_t wa_add_key(WebAnim* w, WebKey* k);
void wa_finish_keys(WebAnim* w);
void wa_set_timing(WebAnim* w, uint32_t direction, uint32_t fill, const WaEasing& easing, double duration,
                   double delay, double iterations);
void wa_play(WebAnim* w, double now);
void wa_pause(WebAnim* w, double now);
void wa_set_current(WebAnim* w, double t, double now);
double wa_current(const WebAnim* w, double now);
// delay + duration x count, the count taken as 1 when infinite.
double wa_end(const WebAnim* w);
// The present: the live page's timeline time, else the document clock.
double wa_now(DomHost& h);
// A running animation whose time reached its end becomes finished; its finished promise settles.
[[nodiscard]] uint32_t wa_update(DomHost& h, Realm* realm, WebAnim* w);

// ---- The Animation interface (css_animation.cpp)
[[nodiscard]] uint32_t anim_install_impl(DomHost& h, Realm* realm, JsObj* global);
Result<uint64_t> wrap_anim(DomHost& h, Realm* realm, WebAnim* w);
WebAnim* anim_of(uint64_t v);
Result<uint64_t> anim_member(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args);

// ---- animate and keyframes (css_anim.cpp)
void camel_to_css(uint64_t name, CpBuf& out);
bool str_is(uint64_t s, const char* text, uint64_t n);
uint32_t wanim_direction(uint64_t v);
uint32_t wanim_fill(uint64_t v);
uint32_t wanim_composite(uint64_t v);
Result<double> wanim_num(Realm* realm, uint64_t v, double dflt);
[[nodiscard]] uint32_t wanim_easing(DomHost& h, Realm* realm, uint64_t v, WaEasing& out);
// The animations of the document, for getAnimations (pruned of idle ones when full).
[[nodiscard]] uint32_t wanim_register(DomHost& h, WebAnim* w);

}  // namespace domjs
