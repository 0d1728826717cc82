// The state of one tokenizer pass and the steps the state bodies share. Private to the tokenizer.
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "html/error_codes.h"
#include "html/tokenizer.h"
#include "html/tokens.h"

namespace tokenizer {

// Longest run of plain text taken in one step, so the clock is still looked at often enough.
constexpr uint64_t RUN_MAX = 4096;

struct Frame {
    const CpBuf& in;
    TokenSink& s;
    const uint32_t* ip;
    uint64_t len;
    uint32_t state;
    uint64_t pos;  // next code point to read
    uint32_t c;  // current code point, END at the end
    uint64_t next;  // pos + 1, or pos at the end
    uint64_t cpos;  // position of c; the input length at the end
    uint64_t mark;  // first position not yet through the input check
    CpBuf& tmp;  // the HTML Standard's temporary buffer (the sink's, kept across passes)
    bool result;
    bool running;
    uint64_t pi_n;  // processing-instruction target: code points read, first three lowered
    uint32_t p1, p2, p3;
    uint32_t run_steps;  // steps taken by runs beyond the one step that started them
    bool cdata_comment;  // the bogus comment being read began as "<![CDATA["
};

void step_text(Frame& f);  // states 0 to 33
void step_attr(Frame& f);  // states 34 to 42
void step_markup(Frame& f);  // states 43 to 76

inline void err(Frame& f, uint32_t code) { tokens::sink_error_at(f.s, code, f.in, f.cpos); }
inline void to(Frame& f, uint32_t st) {  // consume c and switch
    f.pos = f.next;
    f.state = st;
}
inline void re(Frame& f, uint32_t st) { f.state = st; }  // reconsume c in st
inline void stay(Frame& f) { f.pos = f.next; }
inline void end_pass(Frame& f) {
    f.state = END_OF_PASS;
    f.running = false;
    f.pos = f.next;
}
inline void fail_pass(Frame& f) {
    f.state = FAILED;
    f.result = false;
    f.running = false;
    f.pos = f.next;
}
inline void emit_tag(Frame& f) {
    endtag_check(f.s, f.in, f.cpos);
    tokens::tok_emit_at(f.s, f.next);
    to(f, DATA);
}
inline void emit(Frame& f, uint32_t c) { tokens::sink_emit_char(f.s, c); }
inline bool is_upper(uint32_t c) { return c >= 'A' && c <= 'Z'; }
inline bool is_lower(uint32_t c) { return c >= 'a' && c <= 'z'; }

// A code point that draws no input-stream error and is no NUL: it can join a run of text.
inline bool plain(uint32_t d) {
    if (d >= 0x20 && d < 0x7F) return true;
    if (d < 0x20) return d == 0x09 || d == 0x0A || d == 0x0C || d == 0x0D;
    if (d < 0xA0) return false;
    if (d >= 0xD800 && d <= 0xDFFF) return false;
    if (d >= 0xFDD0 && d <= 0xFDEF) return false;
    if ((d & 0xFFFE) == 0xFFFE) return false;
    return d <= 0x10FFFF;
}

// The end of the run of plain code points from the current position that stop() lets through.
template <class Stop>
inline uint64_t run_end(const Frame& f, Stop stop) {
    uint64_t lim = f.len - f.pos > RUN_MAX ? f.pos + RUN_MAX : f.len;
    uint64_t j = f.pos;
    while (j < lim) {
        uint32_t d = f.ip[j];
        if (!plain(d) || stop(d)) break;
        j++;
    }
    return j;
}

// Consumes the run [pos, j), which holds at least c itself.
inline void take_run(Frame& f, uint64_t j) {
    f.run_steps += uint32_t(j - f.pos - 1);
    if (j > f.mark) f.mark = j;
    f.pos = j;
}

// A further step taken inside the current one on the ASCII code point at `at`, which draws no
// input-stream error: counted as a step and marked as checked, as the loop would have done.
inline void fused_read(Frame& f, uint64_t at) {
    f.run_steps++;
    if (at + 1 > f.mark) f.mark = at + 1;
}

// Reads the ASCII code point at `at` as the next step would, for a step taken inside the current
// one: it becomes c, at its own position.
inline void fused_step(Frame& f, uint64_t at) {
    fused_read(f, at);
    f.c = f.ip[at];
    f.cpos = at;
    f.next = at + 1;
    f.pos = at;
}

// In the before-attribute-name state: a letter there starts an attribute, taken at once.
inline void attr_name_next(Frame& f) {
    if (f.pos < f.len && is_ascii_alpha(f.ip[f.pos])) {
        fused_step(f, f.pos);
        tokens::tok_attr_start(f.s);
        f.state = ATTRIBUTE_NAME;
    }
}

// Emits c, and with it the run of plain text that follows, as characters.
template <class Stop>
inline void emit_text_run(Frame& f, Stop stop) {
    uint64_t j = run_end(f, stop);
    if (j <= f.pos) {
        emit(f, f.c);
        stay(f);
        return;
    }
    tokens::sink_emit_run(f.s, f.ip + f.pos, j - f.pos);
    take_run(f, j);
}

}  // namespace tokenizer
