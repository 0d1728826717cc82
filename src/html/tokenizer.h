// The HTML tokenizer: one pass over a view of the input code points, writing tokens, characters
// and parse errors into a token sink. A pass ends at the end of the input, at the pause after a
// raw-text start tag (tree mode), or when a character reference fails.
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "html/tokens.h"

namespace tokenizer {

// State numbers, shared with the tree builder and the driver, which ask for start states 0 to 5.
enum State : uint32_t {
    DATA = 0,
    PLAINTEXT = 1,
    RCDATA = 2,
    RAWTEXT = 3,
    SCRIPT_DATA = 4,
    CDATA_SECTION = 5,
    CDATA_SECTION_BRACKET = 6,
    CDATA_SECTION_END = 7,
    TAG_OPEN = 8,
    END_TAG_OPEN = 9,
    TAG_NAME = 10,
    RCDATA_LESS_THAN = 11,
    RCDATA_END_TAG_OPEN = 12,
    RCDATA_END_TAG_NAME = 13,
    RAWTEXT_LESS_THAN = 14,
    RAWTEXT_END_TAG_OPEN = 15,
    RAWTEXT_END_TAG_NAME = 16,
    SCRIPT_LESS_THAN = 17,
    SCRIPT_END_TAG_OPEN = 18,
    SCRIPT_END_TAG_NAME = 19,
    SCRIPT_ESCAPE_START = 20,
    SCRIPT_ESCAPE_START_DASH = 21,
    SCRIPT_ESCAPED = 22,
    SCRIPT_ESCAPED_DASH = 23,
    SCRIPT_ESCAPED_DASH_DASH = 24,
    SCRIPT_ESCAPED_LESS_THAN = 25,
    SCRIPT_ESCAPED_END_TAG_OPEN = 26,
    SCRIPT_ESCAPED_END_TAG_NAME = 27,
    SCRIPT_DOUBLE_ESCAPE_START = 28,
    SCRIPT_DOUBLE_ESCAPED = 29,
    SCRIPT_DOUBLE_ESCAPED_DASH = 30,
    SCRIPT_DOUBLE_ESCAPED_DASH_DASH = 31,
    SCRIPT_DOUBLE_ESCAPED_LESS_THAN = 32,
    SCRIPT_DOUBLE_ESCAPE_END = 33,
    BEFORE_ATTRIBUTE_NAME = 34,
    ATTRIBUTE_NAME = 35,
    AFTER_ATTRIBUTE_NAME = 36,
    BEFORE_ATTRIBUTE_VALUE = 37,
    ATTRIBUTE_VALUE_DOUBLE = 38,
    ATTRIBUTE_VALUE_SINGLE = 39,
    ATTRIBUTE_VALUE_UNQUOTED = 40,
    AFTER_ATTRIBUTE_VALUE_QUOTED = 41,
    SELF_CLOSING_START_TAG = 42,
    BOGUS_COMMENT = 43,
    PI_TARGET_START = 44,
    PI_TARGET = 45,
    PI_TARGET_QUESTION = 46,
    PI_BEFORE_DATA = 47,
    PI_DATA = 48,
    PI_DATA_QUESTION = 49,
    MARKUP_DECLARATION_OPEN = 50,
    COMMENT_START = 51,
    COMMENT_START_DASH = 52,
    COMMENT = 53,
    COMMENT_LESS_THAN = 54,
    COMMENT_LESS_THAN_BANG = 55,
    COMMENT_LESS_THAN_BANG_DASH = 56,
    COMMENT_LESS_THAN_BANG_DASH_DASH = 57,
    COMMENT_END_DASH = 58,
    COMMENT_END = 59,
    COMMENT_END_BANG = 60,
    DOCTYPE = 61,
    BEFORE_DOCTYPE_NAME = 62,
    DOCTYPE_NAME = 63,
    AFTER_DOCTYPE_NAME = 64,
    AFTER_DOCTYPE_PUBLIC_KEYWORD = 65,
    BEFORE_DOCTYPE_PUBLIC_ID = 66,
    DOCTYPE_PUBLIC_ID_DOUBLE = 67,
    DOCTYPE_PUBLIC_ID_SINGLE = 68,
    AFTER_DOCTYPE_PUBLIC_ID = 69,
    BETWEEN_DOCTYPE_PUBLIC_AND_SYSTEM_IDS = 70,
    AFTER_DOCTYPE_SYSTEM_KEYWORD = 71,
    BEFORE_DOCTYPE_SYSTEM_ID = 72,
    DOCTYPE_SYSTEM_ID_DOUBLE = 73,
    DOCTYPE_SYSTEM_ID_SINGLE = 74,
    AFTER_DOCTYPE_SYSTEM_ID = 75,
    BOGUS_DOCTYPE = 76,
    END_OF_PASS = 77,
    FAILED = 78,
};

constexpr uint32_t LAST_START_STATE = CDATA_SECTION;
constexpr uint32_t END = 0xFFFFFFFF;  // the end of the input, wherever a code point is read
constexpr uint32_t SLICE_STEP_MASK = 0xFFF;  // the clock is looked at every 4,096 steps

// Slots of the page driver's time slicing: it writes the budget and the hook directly.
extern uint64_t scheibe_budget;  // microseconds; 0 switches slicing off
extern void (*zwischen_fn)();

// One pass over input from the start state (1 to 5; anything else is the data state). Answers
// false only when a character reference failed; the driver then aborts the pass on the sink.
[[nodiscard]] bool tokenize(const CpBuf& input, uint32_t start_state, TokenSink& sink);

// A view of the document from a restart position, without copying: positions of a pass are
// relative to its start. The view is read-only (capacity 0) and valid while the document is.
CpBuf input_view(const CpBuf& document, uint64_t from);

// True when the nine code points before pos are "<![CDATA[": only then may a comment be taken
// for the start of a CDATA section and the tokenizer restarted at pos in the CDATA section state.
bool cdata_restart_ok(const CpBuf& input, uint64_t pos);

// Inline: the states test every code point of a tag with these.
inline bool is_space(uint32_t c) { return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x20; }
inline bool is_ascii_alpha(uint32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline uint32_t small(uint32_t c) { return (c >= 'A' && c <= 'Z') ? c + 0x20 : c; }
inline uint64_t back(uint64_t position, uint32_t c) { return c == END ? position : position - 1; }
inline uint32_t cp_at(const CpBuf& input, uint64_t i) { return i < input.len ? input.ptr[i] : END; }
uint32_t null_replacement(uint32_t c, TokenSink& sink, const CpBuf& input, uint64_t position);
void input_check(TokenSink& sink, const CpBuf& input, uint64_t position, uint32_t c);
void endtag_check(TokenSink& sink, const CpBuf& input, uint64_t position);
uint64_t ref_process(const CpBuf& input, uint64_t position, uint8_t flag, TokenSink& sink);
bool is_dd(const CpBuf& input, uint64_t i);
bool is_doctype(const CpBuf& input, uint64_t i);
bool is_cdata(const CpBuf& input, uint64_t i);
bool is_public(const CpBuf& input, uint64_t i);
bool is_system(const CpBuf& input, uint64_t i);
bool tmp_is_script(const CpBuf& tmp);
void emit_tmp(TokenSink& sink, const CpBuf& tmp);
bool is_pi_start(uint32_t c);
bool is_pi_char(uint32_t c);
bool pi_reserved(uint32_t a, uint32_t b, uint32_t c);
uint64_t now_us_tk();
void ruf_tk(void (*hook)());

void tk_scheibe_budget(uint64_t us);
void tk_zwischen_fn(void (*fn)());
uint64_t tk_rufe();
void tk_null();
// Loop steps since start-up (or tk_null), wrapping at 2^32; a run of plain text counts as many
// steps as it has code points.
uint32_t tk_schritte();

}  // namespace tokenizer
