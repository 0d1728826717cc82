/*
 * Builds one token at a time in a TokenSink and writes the finished ones in one of three ways: as
 * JSON, as a binary stream in tree mode, or as a bare count. A sink goes through sink_new,
 * sink_init, then sink_begin and sink_end or sink_abort for each pass, and at last sink_free. In
 * between, the tok_ calls start a token, fill its fields and emit it, while text gathers in a
 * separate buffer that is flushed ahead of the next token. Writers share the output buffer, and
 * pass_start marks where the current pass began in it.
 */
#include "html/tokens.h"

#include "html/error_codes.h"
#include "platform/sys.h"

namespace tokens {

namespace {

void clear_fields(TokenSink& s) {
    // Zero bytes stand for empty buffers and null pointers. The three fields below are the ones
    // whose starting value is not zero.
    __builtin_memset(&s, 0, sizeof(TokenSink));
    s.json_first = 1;
    s.line = 1;
    s.column_plain = 1;
}

void reset_line_tracking(TokenSink& s) {
    s.scan_pos = 0;
    s.line = 1;
    s.line_start = 0;
    s.column = 0;
    s.column_plain = 1;
}

bool json_mode(const TokenSink& s) { return !s.tree_mode && !s.count_mode; }

}  // namespace

void sink_new(TokenSink& s) { clear_fields(s); }

void sink_init(TokenSink& s) {
    // These six values survive the wipe, so they may be set between sink_new and sink_init. The
    // rest is lost, so xml_mode and the entity table must be set after this call. As the old
    // values are read first, the sink must have gone through sink_new before.
    uint8_t count_mode = s.count_mode;
    uint64_t token_count = s.token_count;
    uint8_t tree_mode = s.tree_mode;
    uint8_t paused = s.paused;
    uint64_t pause_pos = s.pause_pos;
    uint64_t pass_start = s.pass_start;
    clear_fields(s);
    s.count_mode = count_mode;
    s.token_count = token_count;
    s.tree_mode = tree_mode;
    s.paused = paused;
    s.pause_pos = pause_pos;
    s.pass_start = pass_start;
    // A sink whose slot block cannot be had keeps working without attributes: every start of a
    // slot finds no room and the attribute is dropped.
    s.attrs = static_cast<AttrSlot*>(mem::heap_alloc(ATTR_BLOCK_BYTES));
    if (s.attrs != nullptr) {
        for (uint64_t i = 0; i < ATTR_SLOTS; i++) {
            mem::cp_init(s.attrs[i].name);
            mem::cp_init(s.attrs[i].value);
            s.attrs[i].duplicate = 0;
        }
    }
}

void sink_free(TokenSink& s) {
    if (s.attrs != nullptr) {
        // The buffers inside the slots go first, because their pointers live in the block that is
        // freed next. Setting attrs to null afterwards keeps a second call from walking the freed
        // block.
        for (uint64_t i = 0; i < ATTR_SLOTS; i++) {
            mem::cp_free(s.attrs[i].name);
            mem::cp_free(s.attrs[i].value);
        }
        mem::heap_free(s.attrs, ATTR_BLOCK_BYTES);
        s.attrs = nullptr;
    }
    s.attr_count = 0;
    mem::buf_free(s.out);
    mem::cp_free(s.chars);
    mem::cp_free(s.name);
    mem::cp_free(s.comment);
    mem::cp_free(s.public_id);
    mem::cp_free(s.system_id);
    mem::cp_free(s.pi);
    mem::cp_free(s.last_start_tag);
    mem::cp_free(s.errors);
    mem::cp_free(s.tmp);
}

void sink_begin(TokenSink& s) {
    mem::cp_clear(s.chars);
    mem::cp_clear(s.errors);
    reset_line_tracking(s);
    s.was_duplicate = 0;
    s.json_first = 1;
    s.kind = KIND_NONE;
    s.attr_count = 0;
    s.attr_dropping = 0;
    // The mark is taken before the "[" is written, so that sink_abort cuts the bracket off as
    // well. Output of earlier passes stays in the buffer in front of it.
    s.pass_start = s.out.len;
    s.pos = 0;
    s.aborted = 0;
    s.paused = 0;
    s.pause_pos = 0;
    if (json_mode(s)) out_ascii(s, '[');
}

void sink_end(TokenSink& s) {
    // Pending text must be flushed before the closing bracket, or the last Character token would
    // end up outside the array. A JSON pass gives one line: the token array, a tab, the error
    // array and a newline.
    sink_flush_chars(s);
    if (!json_mode(s)) {
        mem::cp_clear(s.errors);
        return;
    }
    out_ascii(s, ']');
    out_ascii(s, '\t');
    out_error_list(s);
    out_ascii(s, '\n');
    // Output is written only once enough has piled up, and only here, after a complete line, when
    // no abort can need to take it back.
    if (s.out.len > JSON_FLUSH_BYTES) sink_flush_out(s);
}

void sink_abort(TokenSink& s) {
    // Takes back what this pass has written. In JSON mode a fixed line takes its place, so that an
    // aborted pass still yields exactly one line; in tree mode the aborted flag tells the caller
    // instead.
    if (s.out.len > s.pass_start) s.out.len = s.pass_start;
    mem::cp_clear(s.chars);
    s.kind = KIND_NONE;
    if (s.tree_mode) s.aborted = 1;
    mem::cp_clear(s.errors);
    if (json_mode(s)) {
        static const char line[] = "[\"NICHT-UNTERSTUETZT\"]\t[]\n";
        mem::buf_append(s.out, line, sizeof(line) - 1);
    }
}

void sink_set_tree_mode(TokenSink& s, uint8_t flag) { s.tree_mode = flag; }
uint8_t sink_tree_mode(const TokenSink& s) { return s.tree_mode; }
void sink_set_count_mode(TokenSink& s, uint8_t flag) { s.count_mode = flag; }
uint64_t sink_token_count(const TokenSink& s) { return s.token_count; }
uint8_t sink_aborted(const TokenSink& s) { return s.aborted; }
uint8_t sink_paused(const TokenSink& s) { return s.paused; }
uint64_t sink_pause_pos(const TokenSink& s) { return s.pause_pos; }
void sink_set_pause(TokenSink& s, uint64_t position) {
    s.paused = 1;
    s.pause_pos = position;
}
uint64_t sink_pos(const TokenSink& s) { return s.pos; }
const EntityTable* sink_entities(const TokenSink& s) { return s.entities; }
void sink_set_entities(TokenSink& s, const EntityTable* t) { s.entities = t; }
uint8_t sink_entities_tries(const TokenSink& s) { return s.entities_tried; }
void sink_set_entities_tries(TokenSink& s, uint8_t flag) { s.entities_tried = flag; }
uint8_t* sink_out_ptr(const TokenSink& s) { return s.out.ptr; }
uint64_t sink_out_len(const TokenSink& s) { return s.out.len; }
void sink_out_release(TokenSink& s) {
    mem::buf_free(s.out);
    // pass_start is an offset into the buffer that has just gone, so it has to return to 0 with
    // it.
    s.pass_start = 0;
}
void sink_out_clear(TokenSink& s) {
    s.out.len = 0;
    s.pass_start = 0;
}
void sink_set_last_start_tag_cp(TokenSink& s, const CpBuf& name) { mem::cp_copy_from(s.last_start_tag, name); }
void sink_set_xml_mode(TokenSink& s, uint8_t flag) { s.xml_mode = flag; }

void tok_start(TokenSink& s, uint32_t kind) {
    s.kind = kind;
    mem::cp_clear(s.name);
    mem::cp_clear(s.comment);
    mem::cp_clear(s.public_id);
    mem::cp_clear(s.system_id);
    s.has_public_id = 0;
    s.has_system_id = 0;
    s.has_name = 0;
    s.force_quirks = 0;
    s.self_closing = 0;
    // The slots keep their old contents here; tok_attr_start clears each one when it is taken into
    // use again.
    s.attr_count = 0;
    s.attr_dropping = 0;
    s.pi_open = 0;
    s.pi_ok = 0;
}

void tok_attr_start(TokenSink& s) {
    if (s.attrs == nullptr || s.attr_count >= ATTR_SLOTS) {
        // Without this flag, the characters of an attribute that found no slot would be added to
        // the last stored one. It stays in force for the rest of the token, because attr_count
        // does not fall until tok_start.
        s.attr_dropping = 1;
        return;
    }
    AttrSlot& a = s.attrs[s.attr_count];
    mem::cp_clear(a.name);
    mem::cp_clear(a.value);
    a.duplicate = 0;
    s.attr_count++;
    s.attr_dropping = 0;
}

void tok_attr_name_push(TokenSink& s, uint32_t c) {
    // The count test also guards the index: with no attribute, attr_count - 1 would wrap around to
    // a huge number.
    if (s.attr_count == 0 || s.attr_dropping) return;
    mem::cp_push(s.attrs[s.attr_count - 1].name, c);
}

void tok_attr_value_push(TokenSink& s, uint32_t c) {
    if (s.attr_count == 0 || s.attr_dropping) return;
    mem::cp_push(s.attrs[s.attr_count - 1].value, c);
}

namespace {
void cp_append(CpBuf& b, const uint32_t* p, uint64_t n) {
    mem::cp_reserve(b, b.len + n);
    // A reservation that failed shows only in the capacity. The run is then dropped whole, so len
    // never covers unwritten entries.
    if (b.cap < b.len + n) return;
    for (uint64_t k = 0; k < n; k++) b.ptr[b.len + k] = p[k];
    b.len += n;
}
}  // namespace


namespace {
// mem::cp_copy_from without its push per code point: every start tag's name is copied.
void copy_name(CpBuf& dst, const CpBuf& src) {
    mem::cp_reserve(dst, src.len);
    if (dst.cap < src.len) {
        mem::cp_copy_from(dst, src);
        return;
    }
    for (uint64_t k = 0; k < src.len; k++) dst.ptr[k] = src.ptr[k];
    dst.len = src.len;
}
}  // namespace

void tok_attr_name_append(TokenSink& s, const uint32_t* p, uint64_t n) {
    if (s.attr_count == 0 || s.attr_dropping) return;
    cp_append(s.attrs[s.attr_count - 1].name, p, n);
}

void tok_attr_value_append(TokenSink& s, const uint32_t* p, uint64_t n) {
    if (s.attr_count == 0 || s.attr_dropping || n == 0) return;
    CpBuf& v = s.attrs[s.attr_count - 1].value;
    mem::cp_reserve(v, v.len + n);
    if (v.cap < v.len + n) return;
    __builtin_memcpy(v.ptr + v.len, p, n * 4);
    v.len += n;
}

void tok_attr_finish(TokenSink& s) {
    // Compares the newest attribute with the earlier ones, so call it once its name is complete.
    // The first one wins: in "a=1 b=2 a=3" the third is marked. It keeps its slot, so that its
    // value still has a place to go, and the writers skip it.
    s.was_duplicate = 0;
    if (s.attr_dropping || s.attr_count < 2) return;
    AttrSlot& last = s.attrs[s.attr_count - 1];
    for (uint64_t i = 0; i + 1 < s.attr_count; i++) {
        // A marked slot has the same name as an earlier unmarked one, so comparing with it would
        // add nothing.
        if (s.attrs[i].duplicate) continue;
        if (mem::cp_eq_cp(s.attrs[i].name, last.name)) {
            last.duplicate = 1;
            s.was_duplicate = 1;
            return;
        }
    }
}

uint8_t tok_attr_was_duplicate(const TokenSink& s) { return s.was_duplicate; }

AttrSlot* attr_ptr(TokenSink& s, uint64_t i) {
    // The bound is the number of slots, not attr_count, so an index past the current attributes
    // returns a slot with old contents. Callers must keep to attr_count themselves.
    if (s.attrs == nullptr || i >= ATTR_SLOTS) return nullptr;
    return &s.attrs[i];
}

void tok_doctype_name_push(TokenSink& s, uint32_t c) {
    s.has_name = 1;
    mem::cp_push(s.name, c);
}
void tok_pubid_start(TokenSink& s) {
    // Set before any character arrives, so an identifier that is present but empty is written as
    // "" and a missing one as null.
    s.has_public_id = 1;
    mem::cp_clear(s.public_id);
}
void tok_pubid_push(TokenSink& s, uint32_t c) { mem::cp_push(s.public_id, c); }
void tok_sysid_start(TokenSink& s) {
    s.has_system_id = 1;
    mem::cp_clear(s.system_id);
}
void tok_sysid_push(TokenSink& s, uint32_t c) { mem::cp_push(s.system_id, c); }

void tok_pi_begin(TokenSink& s) {
    s.pi_open = 1;
    s.pi_ok = 0;
    mem::cp_clear(s.pi);
}
void tok_pi_target_push(TokenSink& s, uint32_t c) { mem::cp_push(s.pi, c); }
// Target and data share one buffer, and a zero marks the border between them.
void tok_pi_sep(TokenSink& s) { mem::cp_push(s.pi, 0); }
void tok_pi_data_push(TokenSink& s, uint32_t c) { mem::cp_push(s.pi, c); }
void tok_pi_ok(TokenSink& s) { s.pi_ok = 1; }
void tok_pi_drop(TokenSink& s) {
    s.pi_open = 0;
    s.pi_ok = 0;
    mem::cp_clear(s.pi);
}
void tok_discard(TokenSink& s) {
    s.kind = KIND_NONE;
    tok_pi_drop(s);
}

bool tok_is_endtag(const TokenSink& s) { return s.kind == KIND_END_TAG; }
bool tok_has_attribute(const TokenSink& s) { return s.attr_count > 0; }
bool tok_is_self_closing(const TokenSink& s) { return s.self_closing != 0; }
// Both names have to be in the same case for this; the tokenizer lowers ASCII letters as it pushes
// them. The last start tag is recorded in all three output modes, since this test steers the
// reading of raw text.
bool tok_is_appropriate_end_tag(const TokenSink& s) { return mem::cp_eq_cp(s.name, s.last_start_tag) != 0; }

void sink_emit_run(TokenSink& s, const uint32_t* p, uint64_t n) {
    if (n == 0) return;
    // Runs only collect here. Text that arrives in several pieces becomes a single Characters
    // token when sink_flush_chars runs.
    mem::cp_reserve(s.chars, s.chars.len + n);
    if (s.chars.cap < s.chars.len + n) return;
    __builtin_memcpy(s.chars.ptr + s.chars.len, p, n * 4);
    s.chars.len += n;
}

// ---- Tree-mode writer ----

void tb_u32(TokenSink& s, uint32_t v) {
    mem::buf_reserve(s.out, s.out.len + 4);
    if (s.out.cap < s.out.len + 4) return;
    // The lowest byte goes first on any machine: 0x12345678 is stored as 78 56 34 12.
    uint8_t* p = s.out.ptr + s.out.len;
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
    s.out.len += 4;
}

namespace {
inline void put_u32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
}  // namespace

// One room check for the whole header: every token writes one.
void tb_header(TokenSink& s, uint32_t kind, uint32_t flags, uint32_t nattr) {
    uint64_t need = s.out.len + HEADER_BYTES;
    mem::buf_reserve(s.out, need);
    if (s.out.cap < need) return;  // no memory: the header is lost, never half written
    uint8_t* p = s.out.ptr + s.out.len;
    put_u32(p, kind);
    put_u32(p + 4, flags);
    put_u32(p + 8, uint32_t(s.pos));
    put_u32(p + 12, nattr);
    s.out.len = need;
}

void tb_chain(TokenSink& s, const CpBuf& b) {
    // A chain is its length followed by that many code points, four bytes each, so the name "div"
    // takes 4 + 12 = 16 bytes. The room is reserved for both parts together.
    uint64_t need = s.out.len + 4 + 4 * b.len;
    mem::buf_reserve(s.out, need);
    if (s.out.cap < need) return;  // no memory: the chain is lost, never half written
    put_u32(s.out.ptr + s.out.len, uint32_t(b.len));
    s.out.len += 4;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // On a little-endian machine the buffer already has the byte order of the stream, so one copy
    // is enough. The other branch writes value by value through tb_u32.
    if (b.len > 0) __builtin_memcpy(s.out.ptr + s.out.len, b.ptr, 4 * b.len);
    s.out.len += 4 * b.len;
#else
    for (uint64_t i = 0; i < b.len; i++) tb_u32(s, b.ptr[i]);
#endif
}

void tb_emit(TokenSink& s) {
    switch (s.kind) {
        case KIND_START_TAG: {
            // The header comes before the attributes and states their number, so the duplicates
            // must be left out of the count first. Both loops have to use the same test, or a
            // reader would lose its place in the stream.
            uint32_t n = 0;
            for (uint64_t i = 0; i < s.attr_count; i++)
                if (!s.attrs[i].duplicate) n++;
            tb_header(s, KIND_START_TAG, s.self_closing ? FLAG_SELF_CLOSING : 0, n);
            tb_chain(s, s.name);
            for (uint64_t i = 0; i < s.attr_count; i++) {
                if (s.attrs[i].duplicate) continue;
                tb_chain(s, s.attrs[i].name);
                tb_chain(s, s.attrs[i].value);
            }
            copy_name(s.last_start_tag, s.name);
            // After such a name the tokenizer must change its text state before it reads on. The
            // flag makes the DATA state stop at its next step, and pause_pos keeps the position of
            // this tag.
            if (pause_name(s.name)) {
                s.paused = 1;
                s.pause_pos = s.pos;
            }
            break;
        }
        case KIND_END_TAG:
            tb_header(s, KIND_END_TAG, 0, 0);
            tb_chain(s, s.name);
            break;
        case KIND_COMMENT:
            // A processing instruction is written as a comment with FLAG_PI, and only if it was
            // both opened and marked valid. In the other cases the plain comment text is used.
            if (s.pi_open && s.pi_ok) {
                tb_header(s, KIND_COMMENT, FLAG_PI, 0);
                tb_chain(s, s.pi);
            } else {
                tb_header(s, KIND_COMMENT, 0, 0);
                tb_chain(s, s.comment);
            }
            break;
        default: {
            // All three chains are written even when a part is missing, which keeps the layout
            // fixed. The flags alone tell a missing part from an empty one.
            uint32_t flags = 0;
            if (s.force_quirks) flags |= FLAG_FORCE_QUIRKS;
            if (s.has_name) flags |= FLAG_HAS_NAME;
            if (s.has_public_id) flags |= FLAG_HAS_PUBLIC_ID;
            if (s.has_system_id) flags |= FLAG_HAS_SYSTEM_ID;
            tb_header(s, KIND_DOCTYPE, flags, 0);
            tb_chain(s, s.name);
            tb_chain(s, s.public_id);
            tb_chain(s, s.system_id);
            break;
        }
    }
    s.kind = KIND_NONE;
}

void sink_flush_chars(TokenSink& s) {
    // No text means no token, so calling this twice in a row is harmless.
    if (s.chars.len == 0) return;
    if (s.count_mode) {
        s.token_count++;
    } else if (s.tree_mode) {
        tb_header(s, KIND_CHARACTERS, 0, 0);
        tb_chain(s, s.chars);
    } else {
        comma_if_needed(s);
        out_ascii(s, '[');
        out_word(s, 'C', 'h', 'a', 'r', 'a', 'c', 't', 'e', 'r');
        out_ascii(s, ',');
        out_json_cpbuf_text(s, s.chars);
        out_ascii(s, ']');
    }
    mem::cp_clear(s.chars);
}

namespace {

void json_token(TokenSink& s) {
    comma_if_needed(s);
    out_ascii(s, '[');
    switch (s.kind) {
        case KIND_START_TAG: {
            out_word(s, 'S', 't', 'a', 'r', 't', 'T', 'a', 'g');
            out_ascii(s, ',');
            out_json_cpbuf(s, s.name);
            out_ascii(s, ',');
            out_ascii(s, '{');
            // The comma depends on the first attribute written, not on index 0. A start tag comes
            // out as ["StartTag","a",{"href":"x"}], with a further true when it is self-closing.
            bool first = true;
            for (uint64_t i = 0; i < s.attr_count; i++) {
                if (s.attrs[i].duplicate) continue;
                if (!first) out_ascii(s, ',');
                first = false;
                out_json_cpbuf(s, s.attrs[i].name);
                out_ascii(s, ':');
                out_json_cpbuf_text(s, s.attrs[i].value);
            }
            out_ascii(s, '}');
            if (s.self_closing) {
                out_ascii(s, ',');
                out_bool(s, 1);
            }
            break;
        }
        case KIND_END_TAG:
            out_word(s, 'E', 'n', 'd', 'T', 'a', 'g');
            out_ascii(s, ',');
            out_json_cpbuf(s, s.name);
            break;
        case KIND_COMMENT:
            out_word(s, 'C', 'o', 'm', 'm', 'e', 'n', 't');
            out_ascii(s, ',');
            out_json_comment(s, s.comment);
            break;
        default:
            out_word(s, 'D', 'O', 'C', 'T', 'Y', 'P', 'E');
            out_ascii(s, ',');
            if (s.has_name) out_json_cpbuf(s, s.name); else out_null(s);
            out_ascii(s, ',');
            if (s.has_public_id) out_json_cpbuf(s, s.public_id); else out_null(s);
            out_ascii(s, ',');
            if (s.has_system_id) out_json_cpbuf(s, s.system_id); else out_null(s);
            out_ascii(s, ',');
            // The last field says whether the doctype is correct, hence the reversed flag.
            // "<!DOCTYPE html>" gives ["DOCTYPE","html",null,null,true].
            out_bool(s, s.force_quirks ? 0 : 1);
            break;
    }
    out_ascii(s, ']');
}

}  // namespace

void tok_emit(TokenSink& s) {
    // Text read before this token must be written before it. With KIND_NONE the call does no more
    // than this flush.
    sink_flush_chars(s);
    if (s.kind == KIND_NONE) return;
    if (s.count_mode) {
        s.token_count++;
        if (s.kind == KIND_START_TAG) mem::cp_copy_from(s.last_start_tag, s.name);
        s.kind = KIND_NONE;
        return;
    }
    if (s.tree_mode) {
        tb_emit(s);
        return;
    }
    json_token(s);
    if (s.kind == KIND_START_TAG) mem::cp_copy_from(s.last_start_tag, s.name);
    s.kind = KIND_NONE;
}

void tok_emit_at(TokenSink& s, uint64_t position) {
    // Set before the flush inside tok_emit, so in tree mode the header of the pending text carries
    // the position of the token that pushes it out.
    s.pos = position;
    tok_emit(s);
}

// ---- Parse errors ----

uint32_t units(uint32_t c) { return c > 0xFFFF ? 2 : 1; }

void sink_error(TokenSink& s, uint32_t code, uint32_t line, uint32_t column) {
    // An error takes three entries in a row: code, line, column. sink_error_count and
    // out_error_list depend on this grouping.
    mem::cp_push(s.errors, code);
    mem::cp_push(s.errors, line);
    mem::cp_push(s.errors, column);
}

void sink_error_at(TokenSink& s, uint32_t code, const CpBuf& input, uint64_t position) {
    if (position < s.line_start) reset_line_tracking(s);
    // The scan moves forward only, so errors in increasing order cost one pass over the input.
    while (s.scan_pos < position) {
        // Positions past the end count as one column each, so an error at the end of input gets a
        // column too.
        uint32_t c = s.scan_pos < input.len ? input.ptr[s.scan_pos] : 0;
        if (c == 0x0A) {
            s.line++;
            s.line_start = s.scan_pos + 1;
            s.column = 0;
            s.column_plain = 1;
        } else if (c > 0xFFFF) {
            s.column += 2;
            s.column_plain = 0;
        } else {
            s.column += 1;
        }
        s.scan_pos++;
    }
    uint32_t col;
    if (s.scan_pos == position) {
        // Three cases: the scan stands exactly on the position; it is already past it on a line
        // without code points above 0xFFFF, where a subtraction will do; or such a code point was
        // seen, and the line is counted again. Columns are UTF-16 units, so U+1F600 counts as two.
        col = s.column + 1;
    } else if (s.column_plain) {
        col = uint32_t(position - s.line_start + 1);
    } else {
        uint32_t n = 0;
        for (uint64_t i = s.line_start; i < position; i++) n += units(i < input.len ? input.ptr[i] : 0);
        col = n + 1;
    }
    sink_error(s, code, s.line, col);
}

uint64_t sink_error_count(const TokenSink& s) { return s.errors.len / 3; }

// ---- Pause names ----

bool name_is(const CpBuf& b, const char* bytes, uint64_t n) {
    if (b.len != n) return false;
    for (uint64_t i = 0; i < n; i++)
        if (b.ptr[i] != uint8_t(bytes[i])) return false;
    return true;
}

bool pause_name(const CpBuf& b) {
    // The bounds are the shortest and longest entry of the list, "xmp" and "plaintext", and must
    // move if the list does. Names are expected in lower case.
    if (b.len < 3 || b.len > 9) return false;
    struct Word {
        const char* bytes;
        uint64_t len;
    };
    // Lengths given, not measured: every start tag is tested against all ten.
    static constexpr Word names[] = {{"script", 6},  {"style", 5},   {"textarea", 8}, {"title", 5},
                                     {"xmp", 3},     {"iframe", 6},  {"noembed", 7},  {"noframes", 8},
                                     {"plaintext", 9}, {"noscript", 8}};
    for (const Word& w : names)
        if (b.len == w.len && name_is(b, w.bytes, w.len)) return true;
    return false;
}

// ---- JSON writers ----

void out_error_name(TokenSink& s, uint32_t code) {
    out_ascii(s, '"');
    for (uint32_t k = 0; k < error_codes::NAME_CHUNKS; k++) {
        uint64_t w = error_codes::name_chunk(code, k);
        // A chunk holds up to eight characters, lowest byte first. A name whose length is a
        // multiple of eight has no zero byte in its last chunk, so it ends at a chunk of zero or
        // at NAME_CHUNKS.
        if (w == 0) break;
        bool ended = false;
        for (int j = 0; j < 8; j++) {
            uint8_t b = uint8_t(w >> (8 * j));
            if (b == 0) {
                ended = true;
                break;
            }
            out_ascii(s, b);
        }
        if (ended) break;
    }
    out_ascii(s, '"');
}

void out_error_list(TokenSink& s) {
    out_ascii(s, '[');
    for (uint64_t i = 0; i + 2 < s.errors.len; i += 3) {
        if (i > 0) out_ascii(s, ',');
        static const char k_code[] = "{\"code\":";
        static const char k_line[] = ",\"line\":";
        static const char k_col[] = ",\"col\":";
        mem::buf_append(s.out, k_code, sizeof(k_code) - 1);
        out_error_name(s, s.errors.ptr[i]);
        mem::buf_append(s.out, k_line, sizeof(k_line) - 1);
        mem::buf_push_dec(s.out, s.errors.ptr[i + 1]);
        mem::buf_append(s.out, k_col, sizeof(k_col) - 1);
        mem::buf_push_dec(s.out, s.errors.ptr[i + 2]);
        out_ascii(s, '}');
    }
    out_ascii(s, ']');
}

uint8_t hex_digit(uint32_t v) { return uint8_t(v < 10 ? '0' + v : 'a' + (v - 10)); }

void out_u16_escape(TokenSink& s, uint32_t unit) {
    out_ascii(s, '\\');
    out_ascii(s, 'u');
    out_ascii(s, hex_digit((unit >> 12) & 15));
    out_ascii(s, hex_digit((unit >> 8) & 15));
    out_ascii(s, hex_digit((unit >> 4) & 15));
    out_ascii(s, hex_digit(unit & 15));
}

void out_json_cp(TokenSink& s, uint32_t c) {
    if (c == '"' || c == '\\') {
        out_ascii(s, '\\');
        out_ascii(s, uint8_t(c));
    } else if (c >= 0x20 && c <= 0x7E) {
        out_ascii(s, uint8_t(c));
    } else if (c <= 0xFFFF) {
        out_u16_escape(s, c);
    } else {
        uint32_t v = c - 0x10000;
        out_u16_escape(s, 0xD800 + ((v >> 10) & 0x3FF));
        out_u16_escape(s, 0xDC00 + (v & 0x3FF));
    }
}

void out_json_cpbuf(TokenSink& s, const CpBuf& b) {
    out_ascii(s, '"');
    for (uint64_t i = 0; i < b.len; i++) out_json_cp(s, b.ptr[i]);
    out_ascii(s, '"');
}

uint32_t xml_cp(uint32_t c) {
    // Form feed has to be tested first, or the control character rule below would turn it into
    // U+FFFD instead of a space.
    if (c == 0x0C) return 0x20;
    if (c < 0x20 && c != 0x09 && c != 0x0A) return 0xFFFD;
    if (c >= 0xD800 && c <= 0xDFFF) return 0xFFFD;
    // The mask catches the last two code points of each plane, such as 0x1FFFE as well as 0xFFFE.
    if ((c & 0xFFFF) == 0xFFFE || (c & 0xFFFF) == 0xFFFF) return 0xFFFD;
    return c;
}

void out_json_cpbuf_text(TokenSink& s, const CpBuf& b) {
    if (!s.xml_mode) {
        out_json_cpbuf(s, b);
        return;
    }
    out_ascii(s, '"');
    for (uint64_t i = 0; i < b.len; i++) out_json_cp(s, xml_cp(b.ptr[i]));
    out_ascii(s, '"');
}

void out_json_comment(TokenSink& s, const CpBuf& b) {
    if (!s.xml_mode) {
        out_json_cpbuf(s, b);
        return;
    }
    out_ascii(s, '"');
    uint32_t prev = 0;
    for (uint64_t i = 0; i < b.len; i++) {
        uint32_t c = xml_cp(b.ptr[i]);
        // XML allows neither "--" within a comment nor a "-" at its end, so spaces are put in:
        // "a--b" becomes "a- -b", and "--" becomes "- - ".
        if (c == '-' && prev == '-') out_ascii(s, ' ');
        out_json_cp(s, c);
        prev = c;
    }
    if (prev == '-') out_ascii(s, ' ');
    out_ascii(s, '"');
}

void out_null(TokenSink& s) { mem::buf_append(s.out, "null", 4); }

void out_bool(TokenSink& s, uint8_t flag) {
    if (flag) mem::buf_append(s.out, "true", 4); else mem::buf_append(s.out, "false", 5);
}

void out_word(TokenSink& s, char a, char b, char c, char d, char e, char f, char g, char h, char i) {
    const char w[9] = {a, b, c, d, e, f, g, h, i};
    out_ascii(s, '"');
    // Nine places are enough for "Character"; a shorter word ends at its first zero.
    for (char x : w) {
        if (x == 0) break;
        out_ascii(s, uint8_t(x));
    }
    out_ascii(s, '"');
}

void comma_if_needed(TokenSink& s) {
    if (s.json_first) {
        s.json_first = 0;
        return;
    }
    out_ascii(s, ',');
}

void sink_flush_out(TokenSink& s) {
    (void)mem::buf_flush(s.out, 1);  // diagnostics: a failed write has nobody to tell
    // Offsets into the written output no longer hold, so the next pass counts from the start of
    // the buffer.
    s.pass_start = 0;
}

}  // namespace tokens
