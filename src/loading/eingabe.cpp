#include "loading/eingabe.h"

#include "bindings/dom/dom_kanal.h"
#include "page/page_hover.h"
#include "loading/seite.h"
#include "chrome/textbuf.h"

namespace tamrel_app {

namespace {

// The shell's script machine as the forwarding sees it: busy while a job runs on it; a source runs
// only once the machine has a realm and the script host's slot is filled.
uint32_t machine_busy_of(ScriptMachine* m) { return script::machine_running(*m); }
uint64_t machine_source_of(ScriptMachine* m, const uint8_t* src, uint64_t n) {
    if (!m->realm || script::machine_running(*m) || !skript_haken.machine_source) return IN_NOT_RUN;
    return skript_haken.machine_source(*m, src, n);
}
Buf* machine_log_of(ScriptMachine* m) { return &m->log; }

}  // namespace

InScriptSlot in_slot = {machine_busy_of, machine_source_of, machine_log_of, nullptr, nullptr};
uint8_t in_queue[IN_QUEUE_BYTES];
uint64_t in_queue_len = 0;
uint32_t page_caret_an = 0;
double pick_scroll = 0;
uint32_t pick_installed = 0;
uint32_t in_laut = 0;
double pick_punkt_x = 0, pick_punkt_y = 0;
Node* pick_ergebnis = nullptr;

namespace {

int64_t g_report = -1;
const Box* const* g_box_cell = nullptr;
const gc::GcVec* const* g_order_cell = nullptr;

bool machine_busy(ScriptMachine* m) { return m && in_slot.busy && in_slot.busy(m); }

// After a run the page's focus follows the script's (while the DOM host tells its focus).
void focus_follow(ScriptMachine* m) {
    if (in_slot.focused) (void)page::page_set_focus(in_slot.focused(m));
}

uint64_t run_source(ScriptMachine* m, const uint8_t* src, uint64_t n) {
    if (!m || !in_slot.source) return IN_NOT_RUN;
    return in_slot.source(m, src, n);
}

void push_str(Buf& b, const char* s) {
    while (*s) mem::buf_push(b, uint8_t(*s++));
}

}  // namespace

// The input script reports through the DOM bindings' report word; a word set here goes first.
void in_report_set(int64_t v) {
    g_report = v;
    if (v < 0) (void)domjs::pick_report();
}
int64_t in_report_take() {
    const int64_t from_script = domjs::pick_report();
    const int64_t v = g_report >= 0 ? g_report : from_script;
    g_report = -1;
    return v;
}

void in_push(Buf& b, const void* bytes, uint64_t n) { mem::buf_append(b, bytes, n); }
void in_kopie(uint8_t* dst, const uint8_t* src, uint64_t n) { mem::mem_copy(dst, src, n); }

void in_zahl(Buf& b, int64_t v) {
    uint64_t u = uint64_t(v);
    if (v < 0) {
        mem::buf_push(b, '-');
        u = 0 - u;
    }
    mem::buf_push_dec(b, u);
}

void in_zeichen(Buf& b, uint32_t cp) {
    mem::buf_push(b, '"');
    if (cp == '"' || cp == '\\') {
        mem::buf_push(b, '\\');
        mem::buf_push(b, uint8_t(cp));
    } else {
        uint8_t u[4];
        in_push(b, u, textbuf::tb_cp_encode(cp, u));
    }
    mem::buf_push(b, '"');
}

uint32_t in_mods(uint32_t state) { return (state & 4 ? 1u : 0u) | (state & 1 ? 2u : 0u) | (state & 8 ? 4u : 0u); }

uint64_t in_taste_name(uint32_t code, uint8_t* out) {
    const char* name = nullptr;
    switch (code) {
    case 22: name = "Backspace"; break;
    case 119: name = "Delete"; break;
    case 36: name = "Enter"; break;
    case 23: name = "Tab"; break;
    case 9: name = "Escape"; break;
    case 113: name = "ArrowLeft"; break;
    case 114: name = "ArrowRight"; break;
    case 110: name = "Home"; break;
    case 115: name = "End"; break;
    default: return 0;
    }
    uint64_t n = 0;
    while (name[n] && n < IN_NAME_MAX) {
        out[n] = uint8_t(name[n]);
        n++;
    }
    return n;
}

void in_klick_zeile(Buf& b, double x, double y) {
    in_push(b, IN_PREFIX, IN_PREFIX_LEN);
    push_str(b, "click(");
    // Coordinates are truncated toward zero; values beyond the i64 range are held at its ends.
    const double lim = 9.2e18;
    in_zahl(b, int64_t(x > lim ? lim : x < -lim ? -lim : x == x ? x : 0));
    mem::buf_push(b, ',');
    in_zahl(b, int64_t(y > lim ? lim : y < -lim ? -lim : y == y ? y : 0));
    mem::buf_push(b, ')');
}

void in_taste_zeile(Buf& b, const uint8_t* name, uint64_t n, uint32_t cp, uint32_t mask) {
    in_push(b, IN_PREFIX, IN_PREFIX_LEN);
    push_str(b, "key(");
    if (n > 0) {
        mem::buf_push(b, '"');
        in_push(b, name, n);
        mem::buf_push(b, '"');
        push_str(b, ",''");
    } else {
        in_zeichen(b, cp);
        mem::buf_push(b, ',');
        in_zeichen(b, cp);
    }
    mem::buf_push(b, ',');
    in_zahl(b, mask);
    mem::buf_push(b, ')');
}

void in_log(ScriptMachine* m) {
    Buf* log = m && in_slot.log ? in_slot.log(m) : nullptr;
    if (!log) return;
    if (log->len && in_laut) (void)mem::write_all(1, log->ptr, log->len);
    log->len = 0;
}

// Whether the last line handed to in_lauf waits in the queue (its answer comes later).
uint8_t in_gereiht = 0;

int64_t in_lauf(ScriptMachine* m, const Buf& line) {
    in_gereiht = 0;
    if (machine_busy(m) || in_queue_len > 0) {
        in_gereiht = 1;
        if (in_queue_len + line.len + 1 < IN_QUEUE_BYTES) {
            in_kopie(in_queue + in_queue_len, line.ptr, line.len);
            in_queue_len += line.len;
            in_queue[in_queue_len++] = '\n';
        }
        return -1;
    }
    in_report_set(-1);
    const uint64_t r = run_source(m, line.ptr, line.len);
    in_log(m);
    if (r == IN_NOT_RUN) return -1;
    focus_follow(m);
    return in_report_take();
}

uint32_t in_schlange(ScriptMachine* m) {
    if (in_queue_len == 0 || machine_busy(m)) return 0;
    const uint64_t n = in_queue_len;
    in_queue_len = 0;
    in_report_set(-1);
    (void)run_source(m, in_queue, n);
    in_log(m);
    focus_follow(m);
    const int64_t r = in_report_take();
    if (r >= 0) page_caret_an = (r & IN_EDITABLE) ? 1 : 0;
    return 1;
}

void in_leeren() {
    in_queue_len = 0;
    page_caret_an = 0;
}

int64_t page_klick(ScriptMachine* m, double x, double y) {
    Buf line;
    mem::buf_init(line);
    in_klick_zeile(line, x, y);
    const int64_t r = in_lauf(m, line);
    mem::buf_free(line);
    // A click that waits in the queue may land in an editable element, so the keys after it go to
    // the page until its answer comes; a click the page's input script did not answer (none is
    // installed, or it failed) leaves the keys to the window.
    page_caret_an = in_gereiht || (r >= 0 && (r & IN_EDITABLE)) ? 1 : 0;
    return r;
}

int64_t page_taste(ScriptMachine* m, const uint8_t* name, uint64_t n, uint32_t cp, uint32_t mask) {
    Buf line;
    mem::buf_init(line);
    in_taste_zeile(line, name, n, cp, mask);
    const int64_t r = in_lauf(m, line);
    mem::buf_free(line);
    if (r >= 0) page_caret_an = (r & IN_EDITABLE) ? 1 : 0;
    return r;
}

void pick_bereit(const Box* const* box_cell, const gc::GcVec* const* order_cell) {
    g_box_cell = box_cell;
    g_order_cell = order_cell;
    if (!pick_installed && in_slot.pick_setzen) {
        in_slot.pick_setzen(pick_hook);
        pick_installed = 1;
    }
}

void pick_hook() {
    if (!g_box_cell || !g_order_cell || !*g_box_cell) return;
    pick_ergebnis = page::page_pick(*g_box_cell, *g_order_cell, pick_punkt_x, pick_punkt_y + pick_scroll);
}

}  // namespace tamrel_app
