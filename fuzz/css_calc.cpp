// The colour readers and the math-function evaluator over arbitrary value text. Every function
// found at any nesting level is evaluated as a top-level one: a valid result must be finite with
// its flags 0 or 1, and a reader that answers false must leave its output untouched.
#include <cstddef>
#include <cstdint>

#include "css/cascade_values.h"
#include "css/cv.h"
#include "css/tok.h"
#include "foundation/math.h"

namespace {

constexpr uint64_t STACK_MAX = 4096;

void require(bool ok) {
    if (!ok) __builtin_trap();
}

void check_calc(const Cv* v, double em, double rem) {
    cascade::CalcValue r = cascade::calc_of(v, 0, em, rem);
    require(r.valid <= 1 && r.has_len <= 1 && r.has_pct <= 1 && r.has_num <= 1);
    if (!r.valid) return;
    require(cascade::is_calc_function(v));
    require(math::is_finite(r.len) && math::is_finite(r.pct) && math::is_finite(r.num));
}

void check_one(const Cv* v) {
    const uint32_t keep = 0x12345678u;
    uint32_t argb = keep;
    if (!cascade::parse_color_value(v, &argb)) require(argb == keep);
    argb = keep;
    if (!cascade::parse_color_or_current(v, 0xFF00FF00u, &argb)) require(argb == keep);
    if (v && v->kind == cv::FUNCTION) {
        check_calc(v, 16, 16);
        check_calc(v, 1e300, 1e-300);  // unit factors at the ends of the range
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    uint32_t cps[4096];
    for (size_t i = 0; i < size; i++) cps[i] = data[i];
    CssTokens t;
    tok::tokens_init(t);
    tok::tokenize_ptr(t, cps, size);
    CvParser p;
    cv::parser_new(p, t);
    Result<Cv*> r = cv::parse_component_value_list(p);
    tok::tokens_free(t);
    if (r.status != 0) return 0;
    // Every component value at every depth, walked with an explicit stack.
    static const Cv* stack[STACK_MAX];
    uint64_t top = 0;
    stack[top++] = r.value;
    while (top > 0) {
        const Cv* v = stack[--top];
        check_one(v);
        uint64_t n = cv::cv_kids_count(v);
        for (uint64_t i = 0; i < n && top < STACK_MAX; i++) stack[top++] = cv::cv_kid(v, i);
    }
    return 0;
}
