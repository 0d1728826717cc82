// The token sink: the token being built, its attribute slots, the pending characters, and the
// writers of the binary token buffer (tree mode), of JSON text (diagnostics) and of counts.
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "html/entities_data.h"

// One attribute of the tag being built.
struct AttrSlot {
    CpBuf name;  // ASCII letters lowered
    CpBuf value;  // character references already resolved
    uint8_t duplicate;
};

struct TokenSink {
    Buf out;  // binary token buffer in tree mode, JSON text in JSON mode
    CpBuf chars;  // pending characters
    uint8_t json_first;
    uint32_t kind;  // token being built: 0 none, 1 start tag, 2 end tag, 3 comment, 4 DOCTYPE
    CpBuf name;
    CpBuf comment;
    CpBuf public_id;
    CpBuf system_id;
    uint8_t has_public_id;
    uint8_t has_system_id;
    uint8_t has_name;
    uint8_t force_quirks;
    uint8_t self_closing;
    AttrSlot* attrs;  // 256 slots in one 16 KiB block
    uint64_t attr_count;
    CpBuf last_start_tag;
    uint64_t pass_start;
    uint8_t xml_mode;
    CpBuf errors;  // code, line, column per error
    uint64_t scan_pos;
    uint32_t line;
    uint64_t line_start;
    uint32_t column;
    uint8_t column_plain;
    uint8_t was_duplicate;
    const EntityTable* entities;
    uint8_t entities_tried;
    uint8_t count_mode;
    uint64_t token_count;
    uint64_t pos;
    uint8_t tree_mode;
    uint8_t aborted;
    uint8_t paused;
    uint64_t pause_pos;
    CpBuf pi;  // target, 0, data
    uint8_t pi_open;
    uint8_t pi_ok;
    // Set while the tag has more attributes than slots: the surplus attribute's name and value
    // are dropped instead of running into the last slot.
    uint8_t attr_dropping;
    // The tokenizer's temporary buffer, kept from pass to pass: a raw-text end tag in every pass
    // would otherwise map and unmap a fresh block each time. Emptied at the start of a pass.
    CpBuf tmp;
};

namespace tokens {

constexpr uint32_t KIND_NONE = 0;
constexpr uint32_t KIND_START_TAG = 1;
constexpr uint32_t KIND_END_TAG = 2;
constexpr uint32_t KIND_COMMENT = 3;
constexpr uint32_t KIND_DOCTYPE = 4;
constexpr uint32_t KIND_CHARACTERS = 5;

constexpr uint32_t FLAG_SELF_CLOSING = 1;
constexpr uint32_t FLAG_FORCE_QUIRKS = 2;
constexpr uint32_t FLAG_HAS_NAME = 4;
constexpr uint32_t FLAG_HAS_PUBLIC_ID = 8;
constexpr uint32_t FLAG_HAS_SYSTEM_ID = 16;
constexpr uint32_t FLAG_PI = 32;

constexpr uint64_t HEADER_BYTES = 16;
constexpr uint64_t ATTR_SLOTS = 256;
constexpr uint64_t ATTR_BLOCK_BYTES = 16384;
static_assert(ATTR_SLOTS * sizeof(AttrSlot) <= ATTR_BLOCK_BYTES);
// JSON output larger than this goes to standard output at the end of a pass.
constexpr uint64_t JSON_FLUSH_BYTES = 65536;

// Sink life and passes. sink_init takes a new or freed sink: it maps the slot block afresh.
void sink_new(TokenSink& s);
void sink_init(TokenSink& s);
void sink_free(TokenSink& s);
// Gives the token buffer back (the next pass makes a new one).
void sink_out_release(TokenSink& s);
void sink_begin(TokenSink& s);
void sink_end(TokenSink& s);
void sink_abort(TokenSink& s);
void sink_set_tree_mode(TokenSink& s, uint8_t flag);
uint8_t sink_tree_mode(const TokenSink& s);
void sink_set_count_mode(TokenSink& s, uint8_t flag);
uint64_t sink_token_count(const TokenSink& s);
uint8_t sink_aborted(const TokenSink& s);
uint8_t sink_paused(const TokenSink& s);
uint64_t sink_pause_pos(const TokenSink& s);
// Ends the pass at the data state's next step, as after a raw-text start tag (tree mode).
void sink_set_pause(TokenSink& s, uint64_t position);
uint64_t sink_pos(const TokenSink& s);
const EntityTable* sink_entities(const TokenSink& s);
void sink_set_entities(TokenSink& s, const EntityTable* t);
uint8_t sink_entities_tries(const TokenSink& s);
void sink_set_entities_tries(TokenSink& s, uint8_t flag);
uint8_t* sink_out_ptr(const TokenSink& s);
uint64_t sink_out_len(const TokenSink& s);
void sink_out_clear(TokenSink& s);
void sink_set_last_start_tag_cp(TokenSink& s, const CpBuf& name);
void sink_set_xml_mode(TokenSink& s, uint8_t flag);

// Building a token.
void tok_start(TokenSink& s, uint32_t kind);
inline void tok_start_tag(TokenSink& s) { tok_start(s, KIND_START_TAG); }
inline void tok_end_tag(TokenSink& s) { tok_start(s, KIND_END_TAG); }
inline void tok_comment(TokenSink& s) { tok_start(s, KIND_COMMENT); }
inline void tok_doctype(TokenSink& s) { tok_start(s, KIND_DOCTYPE); }
inline void tok_name_push(TokenSink& s, uint32_t c) { mem::cp_push(s.name, c); }
// Appends a run of name code points at once (the tokenizer has lowered them already).
inline void tok_name_append(TokenSink& s, const uint32_t* p, uint64_t n) {
    mem::cp_reserve(s.name, s.name.len + n);
    if (s.name.cap < s.name.len + n) return;
    for (uint64_t k = 0; k < n; k++) s.name.ptr[s.name.len + k] = p[k];
    s.name.len += n;
}
inline void tok_comment_push(TokenSink& s, uint32_t c) { mem::cp_push(s.comment, c); }
inline void tok_set_self_closing(TokenSink& s, uint8_t f) { s.self_closing = f; }
inline void tok_set_force_quirks(TokenSink& s, uint8_t f) { s.force_quirks = f; }

void tok_attr_start(TokenSink& s);
void tok_attr_name_push(TokenSink& s, uint32_t c);
void tok_attr_name_append(TokenSink& s, const uint32_t* p, uint64_t n);
void tok_attr_value_push(TokenSink& s, uint32_t c);
// Appends n code points to the value of the last slot at once (runs of plain text).
void tok_attr_value_append(TokenSink& s, const uint32_t* p, uint64_t n);
void tok_attr_finish(TokenSink& s);
uint8_t tok_attr_was_duplicate(const TokenSink& s);
AttrSlot* attr_ptr(TokenSink& s, uint64_t i);

void tok_doctype_name_push(TokenSink& s, uint32_t c);
void tok_pubid_start(TokenSink& s);
void tok_pubid_push(TokenSink& s, uint32_t c);
void tok_sysid_start(TokenSink& s);
void tok_sysid_push(TokenSink& s, uint32_t c);

void tok_pi_begin(TokenSink& s);
void tok_pi_target_push(TokenSink& s, uint32_t c);
void tok_pi_sep(TokenSink& s);
void tok_pi_data_push(TokenSink& s, uint32_t c);
void tok_pi_ok(TokenSink& s);
void tok_pi_drop(TokenSink& s);
void tok_discard(TokenSink& s);

bool tok_is_endtag(const TokenSink& s);
bool tok_has_attribute(const TokenSink& s);
bool tok_is_self_closing(const TokenSink& s);
bool tok_is_appropriate_end_tag(const TokenSink& s);

inline void sink_emit_char(TokenSink& s, uint32_t c) { mem::cp_push(s.chars, c); }
// Appends n code points to the pending characters at once (runs of plain text).
void sink_emit_run(TokenSink& s, const uint32_t* p, uint64_t n);
void tok_emit_at(TokenSink& s, uint64_t position);
void tok_emit(TokenSink& s);

// Parse errors.
void sink_error_at(TokenSink& s, uint32_t code, const CpBuf& input, uint64_t position);
void sink_error(TokenSink& s, uint32_t code, uint32_t line, uint32_t column);
uint64_t sink_error_count(const TokenSink& s);
uint32_t units(uint32_t c);

// Tree-mode writer.
void tb_u32(TokenSink& s, uint32_t v);
void tb_header(TokenSink& s, uint32_t kind, uint32_t flags, uint32_t nattr);
void tb_chain(TokenSink& s, const CpBuf& b);
void tb_emit(TokenSink& s);
void sink_flush_chars(TokenSink& s);

// Pause names.
bool name_is(const CpBuf& b, const char* bytes, uint64_t n);
bool pause_name(const CpBuf& b);

// JSON writers.
void out_error_name(TokenSink& s, uint32_t code);
void out_error_list(TokenSink& s);
void out_json_cp(TokenSink& s, uint32_t c);
void out_u16_escape(TokenSink& s, uint32_t unit);
void out_json_cpbuf(TokenSink& s, const CpBuf& b);
void out_json_cpbuf_text(TokenSink& s, const CpBuf& b);
void out_json_comment(TokenSink& s, const CpBuf& b);
void out_null(TokenSink& s);
void out_bool(TokenSink& s, uint8_t flag);
void out_word(TokenSink& s, char a, char b = 0, char c = 0, char d = 0, char e = 0, char f = 0, char g = 0,
              char h = 0, char i = 0);
inline void out_ascii(TokenSink& s, uint8_t byte) { mem::buf_push(s.out, byte); }
uint8_t hex_digit(uint32_t v);
void comma_if_needed(TokenSink& s);
uint32_t xml_cp(uint32_t c);
void sink_flush_out(TokenSink& s);

}  // namespace tokens
