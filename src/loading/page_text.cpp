/*
 * Walks the box tree with an explicit stack instead of recursion and appends its text to a byte
 * buffer. White space and line breaks are decided from the last byte written, so collapsing also
 * works across box borders. The file writer gathers the whole text first and then writes it out.
 */
#include "loading/page_text.h"

#include "html/node.h"
#include "platform/sys.h"

namespace tamrel_app {
namespace {

// Surrogates and values above 0x10FFFF become U+FFFD, so the output stays valid UTF-8. U+00E4
// takes the two-byte branch: 0xC0 | 3 gives C3, 0x80 | 0x24 gives A4.
void push_utf8(Buf& b, uint32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        mem::buf_push(b, uint8_t(c));
    } else if (c < 0x800) {
        mem::buf_push(b, uint8_t(0xC0 | c >> 6));
        mem::buf_push(b, uint8_t(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        mem::buf_push(b, uint8_t(0xE0 | c >> 12));
        mem::buf_push(b, uint8_t(0x80 | ((c >> 6) & 0x3F)));
        mem::buf_push(b, uint8_t(0x80 | (c & 0x3F)));
    } else {
        mem::buf_push(b, uint8_t(0xF0 | c >> 18));
        mem::buf_push(b, uint8_t(0x80 | ((c >> 12) & 0x3F)));
        mem::buf_push(b, uint8_t(0x80 | ((c >> 6) & 0x3F)));
        mem::buf_push(b, uint8_t(0x80 | (c & 0x3F)));
    }
}

bool space(uint32_t c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f'; }
// An empty buffer counts as ending in a line break, so the text opens with neither a blank nor an
// empty line.
uint8_t last(const Buf& b) { return b.len ? b.ptr[b.len - 1] : '\n'; }

}  // namespace

void page_text(const Box* root, Buf& out) {
    if (!root) return;
    box::BoxStack st;
    box::stack_init(st);
    if (box::stack_push(st, root) == 0) {
        while (box::stack_len(st)) {
            const Box* b = static_cast<const Box*>(box::stack_pop(st));
            if (box::kind_block_level(b->kind) && last(out) != '\n') mem::buf_push(out, '\n');
            if (b->kind == box::KIND_TEXT && node::node_is_text(b->node)) {
                // The cursor reads a chain in one pass; indexing from its start is quadratic.
                const Chain* c = static_cast<const Text*>(b->node)->data;
                ChainCursor cur;
                node::lauf_start(cur, c);
                for (uint64_t i = 0, n = node::chain_len(c); i < n; i++) {
                    uint32_t u = node::lauf_zeichen(cur);
                    if (space(u)) {
                        uint8_t l = last(out);
                        if (l != ' ' && l != '\n') mem::buf_push(out, ' ');
                    } else {
                        push_utf8(out, u);
                    }
                }
            }
            // Pushed last to first, so the first child is popped next and the text keeps tree
            // order.
            for (uint64_t i = box::box_kids(b); i-- > 0;)
                if (const Box* k = box::box_kid(b, i)) (void)box::stack_push(st, k);
        }
    }
    box::stack_free(st);
    if (last(out) != '\n') mem::buf_push(out, '\n');
}

bool page_text_write(const char* path, const Box* root) {
    Buf b;
    mem::buf_init(b);
    page_text(root, b);
    int64_t fd = sys::open(path, sys::O_WRONLY | sys::O_CREAT | sys::O_TRUNC | sys::O_CLOEXEC, 0644);
    bool ok = !sys::failed(fd) && mem::write_all(int32_t(fd), b.ptr, b.len);
    // A failed close makes the result false too, since a write error may be reported only there.
    if (!sys::failed(fd) && sys::close(int32_t(fd)) != 0) ok = false;
    mem::buf_free(b);
    return ok;
}

}  // namespace tamrel_app
