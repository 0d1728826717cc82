/*
 * Runs one pass over a view of code points: a loop loads the next code point into a Frame and
 * hands it to the step function for the current state, until a step clears the running flag. The
 * step functions move the position themselves, so a code point can be offered again to another
 * state or a whole run can be taken at once. The helpers here do the keyword lookahead, the input
 * and end-tag checks and the character references for those steps. The step counter and the slice
 * start outlive a pass, so time slicing carries on over a series of passes until tk_null resets
 * it.
 */
#include "html/tokenizer.h"

#include "html/entities.h"
#include "html/tokenizer_frame.h"
#include "platform/sys.h"

namespace tokenizer {

uint64_t scheibe_budget = 0;
void (*zwischen_fn)() = nullptr;

namespace {

constexpr uint64_t STEPS_PER_CODE_POINT = 8;
// For 10 code points the bound is 8 * 11 + 64 = 152 loop rounds; the slack covers empty and very
// short inputs.
constexpr uint64_t STEPS_SLACK = 64;

uint64_t rufe = 0;  // slice ends since start-up
uint32_t schritte = 0;  // loop steps, wrapping
uint64_t scheibe_start = 0;  // monotonic start of the current slice

void slice_check() {
    uint64_t now = now_us_tk();
    if (now - scheibe_start < scheibe_budget) return;
    rufe++;
    if (zwischen_fn != nullptr) ruf_tk(zwischen_fn);
    // Read again after the hook, so the time spent in the hook is not charged to the next slice.
    scheibe_start = now_us_tk();
}

}  // namespace


uint32_t null_replacement(uint32_t c, TokenSink& sink, const CpBuf& input, uint64_t position) {
    if (c != 0) return c;
    tokens::sink_error_at(sink, error_codes::UNEXPECTED_NULL_CHARACTER, input, position);
    return 0xFFFD;
}

void input_check(TokenSink& sink, const CpBuf& input, uint64_t position, uint32_t c) {
    if (c >= 0x20 && c <= 0x7E) return;
    // NUL is passed over here because what becomes of it depends on the state, which reports it
    // itself.
    if (c == 0 || c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D) return;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
        tokens::sink_error_at(sink, error_codes::CONTROL_CHARACTER_IN_INPUT_STREAM, input, position);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
        tokens::sink_error_at(sink, error_codes::SURROGATE_IN_INPUT_STREAM, input, position);
    } else if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFF) == 0xFFFE || (c & 0xFFFF) == 0xFFFF) {
        tokens::sink_error_at(sink, error_codes::NONCHARACTER_IN_INPUT_STREAM, input, position);
    }
}

void endtag_check(TokenSink& sink, const CpBuf& input, uint64_t position) {
    if (!tokens::tok_is_endtag(sink)) return;
    if (tokens::tok_has_attribute(sink))
        tokens::sink_error_at(sink, error_codes::END_TAG_WITH_ATTRIBUTES, input, position);
    if (tokens::tok_is_self_closing(sink))
        tokens::sink_error_at(sink, error_codes::END_TAG_WITH_TRAILING_SOLIDUS, input, position);
}

uint64_t ref_process(const CpBuf& input, uint64_t position, uint8_t flag, TokenSink& sink) {
    uint64_t r = entities::reference(input, position, flag, sink, flag);
    // A result before position or past the input counts as failure and becomes all ones, the one
    // value callers have to test.
    if (r >= position && r <= input.len) return r;
    return ~uint64_t(0);
}

namespace {

// Only the input is lowered, so word must be given in lower case. Testing i against the length
// first keeps the subtraction from wrapping.
bool match_lower(const CpBuf& input, uint64_t i, const char* word, uint64_t n) {
    if (i > input.len || input.len - i < n) return false;
    for (uint64_t k = 0; k < n; k++)
        if (small(input.ptr[i + k]) != uint8_t(word[k])) return false;
    return true;
}

bool match_exact(const CpBuf& input, uint64_t i, const char* word, uint64_t n) {
    if (i > input.len || input.len - i < n) return false;
    for (uint64_t k = 0; k < n; k++)
        if (input.ptr[i + k] != uint8_t(word[k])) return false;
    return true;
}

}  // namespace

bool is_dd(const CpBuf& input, uint64_t i) { return match_exact(input, i, "--", 2); }
bool is_doctype(const CpBuf& input, uint64_t i) { return match_lower(input, i, "doctype", 7); }
bool is_cdata(const CpBuf& input, uint64_t i) { return match_exact(input, i, "[CDATA[", 7); }
bool is_public(const CpBuf& input, uint64_t i) { return match_lower(input, i, "public", 6); }
bool is_system(const CpBuf& input, uint64_t i) { return match_lower(input, i, "system", 6); }
bool tmp_is_script(const CpBuf& tmp) { return tokens::name_is(tmp, "script", 6); }

void emit_tmp(TokenSink& sink, const CpBuf& tmp) {
    for (uint64_t i = 0; i < tmp.len; i++) tokens::sink_emit_char(sink, tmp.ptr[i]);
}

bool is_pi_start(uint32_t c) { return is_ascii_alpha(c) || c == '_'; }
bool is_pi_char(uint32_t c) { return is_ascii_alpha(c) || (c >= '0' && c <= '9') || c == '-' || c == '_'; }
bool pi_reserved(uint32_t a, uint32_t b, uint32_t c) { return a == 'x' && b == 'm' && c == 'l'; }

uint64_t now_us_tk() { return sys::now_us(); }
void ruf_tk(void (*hook)()) { hook(); }

void tk_scheibe_budget(uint64_t us) { scheibe_budget = us; }
void tk_zwischen_fn(void (*fn)()) { zwischen_fn = fn; }
uint64_t tk_rufe() { return rufe; }
void tk_null() {
    rufe = 0;
    schritte = 0;
    scheibe_start = 0;
}
uint32_t tk_schritte() { return schritte; }

CpBuf input_view(const CpBuf& document, uint64_t from) {
    if (document.ptr == nullptr) return CpBuf{nullptr, 0, 0};
    // A start past the end is clamped and gives an empty view. With 100 code points and from = 40
    // the view holds 60, and its position 0 is document position 40.
    uint64_t k = from < document.len ? from : document.len;
    return CpBuf{document.ptr + k, document.len - k, 0};
}

bool cdata_restart_ok(const CpBuf& input, uint64_t pos) {
    // The test for 9 comes first, since pos - 9 would wrap for a smaller pos.
    return pos >= 9 && pos <= input.len && match_exact(input, pos - 9, "<![CDATA[", 9);
}

bool tokenize(const CpBuf& input, uint32_t start_state, TokenSink& sink) {
    Frame f{input, sink, input.ptr, input.ptr != nullptr ? input.len : 0, DATA, 0, 0, 0, 0, 0,
            sink.tmp, true, true, 0, 0, 0, 0, 0, false};
    mem::cp_clear(f.tmp);
    if (start_state >= PLAINTEXT && start_state <= LAST_START_STATE) f.state = start_state;
    // Zero means no slice has begun; later passes go on with the slice already running.
    if (scheibe_start == 0) scheibe_start = now_us_tk();
    // Every state consumes its code point or hands it on to a state that will, within a few
    // steps; the bound only guards against a fault in that chain.
    uint64_t iterations_left = STEPS_PER_CODE_POINT * (f.len + 1) + STEPS_SLACK;
    while (f.running) {
        if (iterations_left-- == 0) break;
        uint32_t before = schritte;
        // run_steps holds the extra steps the previous round took in runs and fused steps.
        schritte += 1 + f.run_steps;
        f.run_steps = 0;
        // Every 4,096 steps: a run of text may carry the count over a multiple at once.
        if (((before ^ schritte) & ~SLICE_STEP_MASK) != 0 && scheibe_budget != 0) slice_check();
        if (f.pos < f.len) {
            f.c = f.ip[f.pos];
            f.next = f.pos + 1;
            f.cpos = f.pos;
            // A code point that is reconsumed comes through here again; the mark keeps it from
            // being reported twice.
            if (f.pos >= f.mark) {
                if (f.c < 0x20 || f.c >= 0x7F) input_check(sink, input, f.pos, f.c);
                f.mark = f.pos + 1;
            }
        } else {
            f.c = END;
            // next stays at pos, so consuming END never moves past the input.
            f.next = f.pos;
            f.cpos = f.len;
        }
        // The dispatch depends on the numeric order of State: each range ends at the last state
        // its step function handles.
        if (f.state <= SCRIPT_DOUBLE_ESCAPE_END) step_text(f);
        else if (f.state <= SELF_CLOSING_START_TAG) step_attr(f);
        else if (f.state <= BOGUS_DOCTYPE) step_markup(f);
        else f.running = false;
    }
    mem::cp_clear(f.tmp);
    return f.result;
}

}  // namespace tokenizer
