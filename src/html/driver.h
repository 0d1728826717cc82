// The parse run and the driver: input decoding, fragment context, and the build that
// alternates tokenizer passes and the tree builder.
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "foundation/names.h"
#include "html/token_stream.h"
#include "html/tokens.h"
#include "html/tree.h"

struct ParseRun {
    TreeBuilder tree;  // first, so a reference to the run is one to its tree-builder state
    TokenSink sink;
    TokenStream stream;
    Names own_names;
    Names* names;  // another owner's table, used instead of own_names when set
    CpBuf input;
    CpBuf rest;  // view of input from the pass's start (no memory of its own)
    CpBuf seed_tag;
    Buf context_bytes;
    uint32_t context_name;  // 0: document parse
    uint32_t context_ns;
    uint8_t scripting;
};

namespace driver {

// Build results.
constexpr uint32_t BUILD_OK = 0;
constexpr uint32_t BUILD_TOKENIZER_FAILED = 1;
constexpr uint32_t BUILD_TREE_FAILED = 2;
constexpr uint32_t BUILD_PASS_LIMIT = 3;
// The tree builder reached one of its limits (open elements, formatting entries, template
// modes): the document holds the tree built so far and is rendered as it is.
constexpr uint32_t BUILD_TREE_LIMIT = 4;
constexpr uint32_t BUILD_SETUP_FAILED = 9;

constexpr uint64_t PASS_MAX = 0x100000;
constexpr uint32_t DECODE_SLICE_STEPS = 16384;
constexpr uint64_t TOKEN_SLICE_STEPS = 512;

ParseRun& run_new(ParseRun& r);
[[nodiscard]] bool run_init(ParseRun& r);
void run_free(ParseRun& r);
void run_text_out_bytes(ParseRun& r, const uint8_t* bytes, uint64_t len);
// Undecoded bytes into the input, in the encoding the page loader would choose for them (label: a
// charset label or a Content-Type value, may be null); the encoding's registry number.
uint32_t run_bytes_sniffed(ParseRun& r, const uint8_t* bytes, uint64_t len, const uint8_t* label, uint64_t label_len);
void run_context_out_bytes(ParseRun& r, const uint8_t* bytes, uint64_t len);
uint32_t context_state(uint32_t name, uint32_t ns, uint8_t scripting);
[[nodiscard]] uint32_t run_document_build(ParseRun& r);
// Gives back the decoded input and the token buffer of a finished build: the tree holds copies of
// all it took from them (on a large page they are several times the page's bytes).
void run_parse_release(ParseRun& r);

inline CpBuf& run_text(ParseRun& r) { return r.input; }
inline Names& run_names(ParseRun& r) { return r.names ? *r.names : r.own_names; }
inline void run_set_names(ParseRun& r, Names* n) { r.names = n; }
inline TreeBuilder& run_tree(ParseRun& r) { return r.tree; }
inline Document* run_document(const ParseRun& r) { return r.tree.document; }
inline void run_scripting_set(ParseRun& r, uint8_t f) { r.scripting = f; }
inline Node* run_root(const ParseRun& r) { return tree::tree_root(r.tree); }
inline void run_tree_release(ParseRun& r) { tree::tree_release(r.tree); }

// The rest of the input from offset, as a view: positions of a pass count from its start
// without copying the input for every pass.
void rest_set(const CpBuf& input, uint64_t offset, CpBuf& rest);
inline uint32_t byte_at(const uint8_t* p, uint64_t n, uint64_t i) { return i < n ? p[i] : 0; }

// Slots of the page driver's time slicing.
void drv_scheibe_budget(uint64_t us);
uint64_t drv_budget();
void drv_zwischen_fn(void (*fn)());
uint64_t drv_marken();
uint64_t drv_rufe();
void drv_null();
void ruf_drv(void (*fn)());
uint64_t now_us_drv();

}  // namespace driver
