// Tokenizes arbitrary bytes: the first byte picks the start state and the sink's mode, the rest
// become code points (one byte each, or, with the mode's high bit, three bytes each so that
// surrogates, noncharacters and astral code points occur). In tree mode the passes restart at
// every pause on a view of the input, as the driver does, and every token buffer is read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/mem.h"
#include "html/token_stream.h"
#include "html/tokenizer.h"
#include "html/tokens.h"

namespace {

TokenSink* sink_once() {
    static TokenSink s;
    static bool ready = false;
    if (!ready) {
        tokens::sink_new(s);
        tokens::sink_init(s);
        ready = true;
    }
    return &s;
}

void read_back(const TokenSink& s) {
    TokenStream t;
    token_stream::stream_set(t, tokens::sink_out_ptr(s), tokens::sink_out_len(s));
    uint64_t n = 0;
    while (token_stream::stream_next(t)) n++;
    // The writer's records must tile the buffer exactly.
    if (t.read_pos != t.len) abort();
    (void)n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    uint8_t head = data[0];
    data++;
    size--;
    CpBuf doc{nullptr, 0, 0};
    if (head & 0x80) {
        for (size_t i = 0; i + 2 < size; i += 3) {
            uint32_t c = (uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2]) % 0x110000;
            mem::cp_push(doc, c);
        }
    } else {
        for (size_t i = 0; i < size; i++) mem::cp_push(doc, data[i]);
    }
    TokenSink& s = *sink_once();
    uint32_t mode = (head >> 3) & 3;  // 0 JSON, 1 and 3 tree, 2 count
    tokens::sink_set_tree_mode(s, mode & 1);
    tokens::sink_set_count_mode(s, mode == 2);
    tokens::sink_set_xml_mode(s, (head >> 5) & 1);
    uint32_t state = head & 7;
    uint64_t from = 0;
    for (int pass = 0; pass < 100000; pass++) {
        CpBuf view = tokenizer::input_view(doc, from);
        tokens::sink_out_clear(s);
        tokens::sink_begin(s);
        bool ok = tokenizer::tokenize(view, state, s);
        if (!ok) abort();  // the entity table is constant: no reference can fail
        tokens::sink_end(s);
        if (s.tree_mode) read_back(s);
        if (!tokens::sink_paused(s)) break;
        from += tokens::sink_pause_pos(s);
        state = 0;
    }
    tokens::sink_out_clear(s);
    mem::cp_free(doc);
    return 0;
}
