// Drives the address field's editor with arbitrary keys, characters, clicks, drags, undo, redo
// and pastes over a small block, checking after every step that the text stays within its block,
// caret and anchor stay inside the text and on code-point boundaries, and that typed text converts to
// an address without writing past the output.
#include <cstdint>
#include <cstdlib>

#include "fuzz_reader.h"
#include "chrome/addressbar.h"
#include "chrome/editor.h"

namespace {

double measure(void*, const uint8_t* b, uint64_t n) {
    double w = 0;
    for (uint64_t i = 0; i < n; i++) w += (b[i] & 0xC0) == 0x80 ? 0 : 7.5;
    return w;
}

void check(const TextBuf& t) {
    if (t.length > t.capacity || t.caret > t.length || t.anchor > t.length) abort();
    if (!textbuf::tb_is_boundary(t, t.caret) || !textbuf::tb_is_boundary(t, t.anchor)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzReader r{data, size};
    uint8_t block[96];
    Editor e;
    editor::editor_new(e);
    if (!editor::editor_init(e, block, 40 + r.u8() % 56)) return 0;
    editor::editor_set_width(e, 60);
    uint64_t now = 1;
    for (int step = 0; step < 400 && r.n > 0; step++) {
        const uint8_t op = r.u8();
        now += r.u8() * 5000u;
        switch (op % 6) {
        case 0: (void)editor::editor_key(e, r.u8() % 11, r.u8()); break;
        case 1: (void)editor::editor_char(e, r.u32() % 0x110000, r.u8()); break;
        case 2: (void)editor::editor_mouse_down(e, now, measure, nullptr, r.u8() & 1, r.num()); break;
        case 3: (void)editor::editor_mouse_drag(e, measure, nullptr, r.num()); break;
        case 4: {
            // Raw bytes, possibly broken UTF-8, replace an arbitrary span.
            uint8_t bytes[8];
            const uint64_t n = r.u8() % 9;
            for (uint64_t i = 0; i < n; i++) bytes[i] = r.u8();
            (void)textbuf::tb_replace(e.text, r.u8(), r.u8(), bytes, n);
            break;
        }
        default: (void)editor::editor_caret_tick(e, now); break;
        }
        editor::editor_scroll_to_caret(e, measure, nullptr);
        check(e.text);
        if (e.scroll < 0) abort();
    }
    uint8_t out[80 + 4];
    out[80] = 0xA5;
    const uint64_t n = addressbar::bar_zu_adresse(e.text.data, e.text.length, out, 80);
    if (n > 80 || out[80] != 0xA5) abort();
    editor::editor_free(e);
    return 0;
}
