/*
 * Decodes input bytes into code points and builds a tree from them by alternating tokenizer passes
 * with the tree builder. A run is set up once by run_new, made ready by run_init, then given its
 * text and, for a fragment, its context before the build. Each pass tokenizes the rest of the
 * input ahead of the tree builder; when the builder asks for another tokenizer state, the unread
 * tokens are dropped and a new pass starts at that position. The decoding and building loops call
 * a hook when their time slice is used up; budget, hook and counters are shared by all runs.
 */
#include "html/driver.h"

#include "encoding/encoding.h"
#include "encoding/transcode.h"
#include "foundation/tag.h"
#include "html/tokenizer.h"
#include "platform/sys.h"

namespace driver {
namespace {

constexpr uint64_t ASCII_BLOCK = 8;
// Multiplying by this repeats a byte value in all eight bytes of a word: times 0x80 gives a mask
// of the top bits.
constexpr uint64_t EVERY_BYTE = 0x0101010101010101;

uint64_t g_budget = 0;
void (*g_hook)() = nullptr;
uint64_t g_tokens = 0;
uint64_t g_calls = 0;

// A budget of 0 turns slicing off. The clock is read again after the hook, so time spent in the
// hook does not count against the next slice. The call is counted even when no hook is set.
void breathe(uint64_t& slice_start) {
    if (g_budget == 0) return;
    uint64_t now = now_us_drv();
    if (now - slice_start < g_budget) return;
    g_calls++;
    ruf_drv(g_hook);
    slice_start = now_us_drv();
}

}  // namespace

void drv_scheibe_budget(uint64_t us) { g_budget = us; }
uint64_t drv_budget() { return g_budget; }
void drv_zwischen_fn(void (*fn)()) { g_hook = fn; }
uint64_t drv_marken() { return g_tokens; }
uint64_t drv_rufe() { return g_calls; }
// Resets only the counters; budget and hook stay as set.
void drv_null() {
    g_tokens = 0;
    g_calls = 0;
}
void ruf_drv(void (*fn)()) {
    if (fn) fn();
}
uint64_t now_us_drv() { return sys::now_us(); }

// Sets the fields up without freeing anything, so it is for a run that owns no memory yet. Use
// run_init to make a used run ready again.
ParseRun& run_new(ParseRun& r) {
    tree::tree_new(r.tree);
    tokens::sink_new(r.sink);
    token_stream::stream_new(r.stream);
    names::names_new(r.own_names);
    r.names = nullptr;
    mem::cp_init(r.input);
    r.rest = CpBuf{nullptr, 0, 0};
    mem::cp_init(r.seed_tag);
    mem::buf_init(r.context_bytes);
    r.context_name = 0;
    r.context_ns = 0;
    r.scripting = 0;
    return r;
}

// Leaves names and scripting alone, so a shared table and the scripting choice carry over to the
// next parse. Text and context are emptied, so they must be set after this call.
bool run_init(ParseRun& r) {
    if (!names::names_init(r.own_names)) return false;
    tokens::sink_init(r.sink);
    tokens::sink_set_tree_mode(r.sink, 1);
    tree::tree_buffer_init(r.tree);
    mem::cp_clear(r.input);
    r.rest = CpBuf{nullptr, 0, 0};
    mem::cp_clear(r.seed_tag);
    mem::buf_clear(r.context_bytes);
    r.context_name = 0;
    r.context_ns = 0;
    return true;
}

void run_free(ParseRun& r) {
    tree::tree_free(r.tree);
    tokens::sink_free(r.sink);
    names::names_free(r.own_names);
    mem::cp_free(r.input);
    // rest only points into input, so it is reset and not freed. A table set through run_set_names
    // likewise stays with its owner.
    r.rest = CpBuf{nullptr, 0, 0};
    mem::cp_free(r.seed_tag);
    mem::buf_free(r.context_bytes);
}

// Expects UTF-8: the lead byte alone decides how long a sequence is, and continuation bytes are
// masked, not checked. CR and CR LF become LF. Null, empty or oversized input, or a failed
// allocation, leaves the input empty.
void run_text_out_bytes(ParseRun& r, const uint8_t* p, uint64_t n) {
    CpBuf& in = r.input;
    mem::cp_clear(in);
    r.rest = CpBuf{nullptr, 0, 0};
    if (!p || n == 0) return;
    if (n > (uint64_t(1) << 60)) return;  // four bytes per code point must not overflow
    if (in.cap < n) {
        // Exactly the pages the text can need (no text has more code points than bytes):
        // doubling would map up to twice the input.
        uint64_t bytes = mem::page_round(n * 4);
        auto* blk = static_cast<uint32_t*>(mem::heap_alloc(bytes));
        if (!blk) return;  // no memory: the input stays empty
        mem::cp_free(in);
        in.ptr = blk;
        // The capacity counts code points, not bytes. With 4096-byte pages, 5000 bytes of text
        // need 20000 bytes, rounded up to 20480, which gives room for 5120 code points.
        in.cap = bytes / 4;
    }
    uint64_t slice_start = g_budget ? now_us_drv() : 0;
    uint32_t steps = 0;
    uint32_t* out = in.ptr;
    uint64_t w = 0;
    uint64_t i = 0;
    while (i < n) {
        // Eight plain ASCII bytes without a CR at once, when no clock check falls inside them.
        if (n - i >= ASCII_BLOCK && (steps & (DECODE_SLICE_STEPS - 1)) != 0 &&
            (steps & (DECODE_SLICE_STEPS - 1)) + ASCII_BLOCK <= DECODE_SLICE_STEPS) {
            uint64_t word;
            __builtin_memcpy(&word, p + i, ASCII_BLOCK);
            // The XOR turns CR bytes into zero, and the next line finds a zero byte. For 0x0D the
            // result is 0, and 0 - 1 sets the top bit; for 0x41 it is 0x4C, and (0x4B & 0xB3 &
            // 0x80) is 0.
            uint64_t cr = word ^ (EVERY_BYTE * 0x0D);
            bool has_cr = ((cr - EVERY_BYTE) & ~cr & (EVERY_BYTE * 0x80)) != 0;
            if ((word & (EVERY_BYTE * 0x80)) == 0 && !has_cr) {
                for (uint64_t k = 0; k < ASCII_BLOCK; k++) out[w + k] = p[i + k];
                w += ASCII_BLOCK;
                i += ASCII_BLOCK;
                steps += ASCII_BLOCK;
                continue;
            }
        }
        // The clock check falls on step counts that are multiples of DECODE_SLICE_STEPS. The block
        // path cannot jump over one: at 16376 it runs and lands exactly on 16384, at 16377 it is
        // refused.
        if ((steps++ & (DECODE_SLICE_STEPS - 1)) == 0 && g_budget) breathe(slice_start);
        uint32_t b = p[i];
        if (b < 0x80) {
            // Plain ASCII runs are the common case: copy them without the per-sequence work.
            if (b != 0x0D) {
                out[w++] = b;
                i++;
                continue;
            }
            out[w++] = 0x0A;
            // "a CR LF b CR c" becomes "a LF b LF c": the pair is eaten as one, a lone CR by
            // itself.
            i += (i + 1 < n && p[i + 1] == 0x0A) ? 2 : 1;
            continue;
        }
        uint32_t c;
        if (b >= 0xF0) {
            // byte_at gives 0 past the end, so a sequence cut off there is not read out of bounds;
            // i then passes n and the loop ends.
            c = (b & 0x07) << 18 | (byte_at(p, n, i + 1) & 0x3F) << 12 | (byte_at(p, n, i + 2) & 0x3F) << 6 |
                (byte_at(p, n, i + 3) & 0x3F);
            i += 4;
        } else if (b >= 0xE0) {
            // For example E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC.
            c = (b & 0x0F) << 12 | (byte_at(p, n, i + 1) & 0x3F) << 6 | (byte_at(p, n, i + 2) & 0x3F);
            i += 3;
        } else if (b >= 0xC0) {
            c = (b & 0x1F) << 6 | (byte_at(p, n, i + 1) & 0x3F);
            i += 2;
        } else {
            c = b;
            i += 1;
        }
        out[w++] = c;
    }
    in.len = w;
}

// The encoding is chosen exactly as the page loader chooses it (byte order mark, the label or
// Content-Type value, the meta prescan, the UTF-8 test), so the same bytes give the same encoding
// and text whichever way they reach the parser. Answers the encoding's registry number.
uint32_t run_bytes_sniffed(ParseRun& r, const uint8_t* p, uint64_t n, const uint8_t* label, uint64_t label_len) {
    Buf text, type;
    mem::buf_init(text);
    mem::buf_init(type);
    if (n) mem::buf_append(text, p, n);
    if (label && label_len) mem::buf_append(type, label, label_len);
    // The converted text is read back from the same buffer, which is why the caller's bytes were
    // copied first.
    const uint32_t enc = transcode::transcode_k(text, &type);
    run_text_out_bytes(r, text.ptr, text.len);
    mem::buf_free(text);
    mem::buf_free(type);
    return enc;
}

// Takes a bare name or a name after a namespace word: "td" is HTML, "svg path" is path in SVG,
// "math mi" is mi in MathML. The word is told by its length and first letter; with another word
// the namespace stays HTML.
void run_context_out_bytes(ParseRun& r, const uint8_t* p, uint64_t n) {
    mem::buf_clear(r.context_bytes);
    r.context_name = 0;
    r.context_ns = 0;
    if (!p || n == 0) return;
    uint32_t ns = node::NS_HTML;
    uint64_t start = 0;
    for (uint64_t i = 0; i < n; i++)
        if (p[i] == ' ') {
            if (i == 3 && p[0] == 's') ns = node::NS_SVG;
            else if (i == 4 && p[0] == 'm') ns = node::NS_MATHML;
            start = i + 1;
            break;
        }
    mem::buf_append(r.context_bytes, p + start, n - start);
    r.context_ns = ns;
    // The id comes from the table in use now, so run_set_names has to come before this call.
    r.context_name = names::names_of_bytes(run_names(r), r.context_bytes.ptr, r.context_bytes.len);
}

// A fragment must start in the state its context element would have put the tokenizer in: inside
// textarea, "<b>" is text. Outside HTML these names have no such effect, so an SVG title starts in
// DATA.
uint32_t context_state(uint32_t name, uint32_t ns, uint8_t scripting) {
    if (ns != node::NS_HTML) return tokenizer::DATA;
    switch (name) {
        case tag::TITLE: case tag::TEXTAREA: return tokenizer::RCDATA;
        case tag::STYLE: case tag::XMP: case tag::IFRAME: case tag::NOEMBED: case tag::NOFRAMES:
            return tokenizer::RAWTEXT;
        case tag::NOSCRIPT: return scripting ? tokenizer::RAWTEXT : tokenizer::DATA;
        case tag::SCRIPT: return tokenizer::SCRIPT_DATA;
        case tag::PLAINTEXT: return tokenizer::PLAINTEXT;
        default: return tokenizer::DATA;
    }
}

void run_parse_release(ParseRun& r) {
    tokens::sink_out_release(r.sink);
    // The stream and the tree's input refer to the memory being given back, so both are cut off
    // here as well.
    token_stream::stream_set(r.stream, nullptr, 0);
    r.rest = CpBuf{nullptr, 0, 0};
    mem::cp_free(r.input);
    r.tree.input = nullptr;
}

void rest_set(const CpBuf& input, uint64_t offset, CpBuf& rest) { rest = tokenizer::input_view(input, offset); }

uint32_t run_document_build(ParseRun& r) {
    TreeBuilder& t = r.tree;
    Names& names = run_names(r);
    bool ok = r.context_name ? tree::tree_fragment_init(t, names, r.stream, r.context_name, r.context_ns)
                             : tree::tree_init(t, names, r.stream);
    if (!ok) return BUILD_SETUP_FAILED;
    t.scripting = r.scripting;
    mem::cp_clear(r.seed_tag);
    uint32_t state = r.context_name ? context_state(r.context_name, r.context_ns, r.scripting) : tokenizer::DATA;
    // Counts from the start of r.input, while the positions reported by a pass count from the
    // start of rest, hence the additions below. A switch at 100 and then one at 40 within the next
    // pass puts the offset at 140.
    uint64_t offset = 0;
    rest_set(r.input, 0, r.rest);
    uint64_t passes = 0, count = 0;
    uint64_t slice_start = g_budget ? now_us_drv() : 0;
    for (;;) {
        if (passes >= PASS_MAX) return BUILD_PASS_LIMIT;
        passes++;
        tokens::sink_out_clear(r.sink);
        // In RCDATA, RAWTEXT and script data only an end tag matching the last start tag closes
        // the text, so a restarted pass must be told that tag.
        tokens::sink_set_last_start_tag_cp(r.sink, r.seed_tag);
        tokens::sink_begin(r.sink);
        tree::tree_input_set(t, r.rest);
        if (!tokenizer::tokenize(r.rest, state, r.sink)) {
            tokens::sink_abort(r.sink);
            return BUILD_TOKENIZER_FAILED;
        }
        tokens::sink_end(r.sink);
        // The stream reads the sink's own buffer, so these tokens are usable only until the next
        // pass clears it.
        token_stream::stream_set(r.stream, tokens::sink_out_ptr(r.sink), tokens::sink_out_len(r.sink));
        t.switching = 0;
        bool restarted = false;
        while (token_stream::stream_next(r.stream)) {
            if (!tree::tree_token(t)) return BUILD_TREE_FAILED;
            if (t.switching != 0) {
                // The tokens after this point were made in the wrong state and are abandoned; the
                // tree keeps what it built from the earlier ones. The token that caused the switch
                // is not counted.
                offset += t.sw_pos;
                state = t.switching;
                mem::cp_copy_from(r.seed_tag, t.sw_tag);
                t.switching = 0;
                rest_set(r.input, offset, r.rest);
                restarted = true;
                break;
            }
            count++;
            g_tokens++;
            if (count % TOKEN_SLICE_STEPS == 0 && g_budget) breathe(slice_start);
        }
        if (restarted) continue;
        // The tokenizer stopped before the end of the input, so the end-of-file step must wait;
        // the next pass goes on from the pause in DATA.
        if (tokens::sink_paused(r.sink)) {
            offset += tokens::sink_pause_pos(r.sink);
            t.switching = 0;
            rest_set(r.input, offset, r.rest);
            state = tokenizer::DATA;
            continue;
        }
        if (!tree::tree_eof(t)) return BUILD_TREE_FAILED;
        if (t.broken == 0) return BUILD_OK;
        return tree::broken_is_limit(t.broken) ? BUILD_TREE_LIMIT : BUILD_TREE_FAILED;
    }
}

}  // namespace driver
