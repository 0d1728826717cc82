// Fragment anchors: the fragment decoded once, the target searched again on every call (the layout
// may have moved it), and the follow period restarted whenever its position changes.
#include "page/anker.h"

#include "foundation/tag.h"
#include "page/hit.h"
#include "platform/sys.h"

namespace anker {

// Keeps one decoded fragment in module-wide state and finds the laid-out box it names. Setting it
// resets the tracking; each anker_y call then walks the box tree, compares the target's y with the
// last one seen and restamps the clock on a change. anker_offen measures against that stamp, so
// the follow period starts to run only once anker_y has found the target or anker_nachhaken has
// been called.
uint8_t anker_text[ANKER_MAX];
uint64_t anker_len = 0;
uint64_t anker_ruhe_us = 0;
double anker_last_y = -1.0;
uint64_t anker_count = 0;

bool anker_aus_adresse(const uint8_t* a, uint64_t n) {
    uint64_t hash = n;
    for (uint64_t i = n; a && i > 0; i--)
        if (a[i - 1] == '#') {
            hash = i - 1;
            break;
        }
    if (!a || hash == n) {
        anker_quittieren();
        return false;
    }
    anker_setzen(a + hash + 1, n - hash - 1);
    return anker_len > 0;
}

int32_t hexwert(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void anker_setzen(const uint8_t* b, uint64_t n) {
    anker_len = 0;
    for (uint64_t i = 0; b && i < n && anker_len < ANKER_MAX;) {
        int32_t hi = -1, lo = -1;
        // An escape counts only when both digits lie inside the input and are hex; otherwise the
        // "%" is kept as a plain byte. "%C3%A4" becomes the two bytes C3 A4, while "%4" and "%zz"
        // stay as written.
        if (b[i] == '%' && i + 2 < n) hi = hexwert(b[i + 1]), lo = hexwert(b[i + 2]);
        if (hi >= 0 && lo >= 0) {
            anker_text[anker_len++] = uint8_t(hi * 16 + lo);
            i += 3;
        } else {
            anker_text[anker_len++] = b[i];
            i++;
        }
    }
    anker_ruhe_us = 0;
    anker_last_y = -1.0;
    if (anker_len > 0) anker_count++;
}

bool kette_gleich(const Chain* c) {
    // Every unit gives at least one byte, so a longer value cannot be equal.
    if (!c || node::chain_len(c) > anker_len) return false;
    hit::CpLeser r;
    hit::leser_start(r, c);
    uint64_t at = 0;
    for (int64_t cp; (cp = hit::leser_cp(r)) >= 0;) {
        uint8_t o[4];
        uint32_t k = hit::utf8_form(uint32_t(cp), o);
        // The length test above counted units, not bytes: "ä" is one unit but two bytes, so the
        // bound is checked again before reading anker_text.
        if (at + k > anker_len || !mem::mem_eq(o, anker_text + at, k)) return false;
        at += k;
    }
    return at == anker_len;
}

bool knoten_ist_marke(const Node* n) {
    if (!node::node_is_elem(n)) return false;
    if (kette_gleich(hit::elem_attr_chain(n, tag::ID))) return true;
    return node::elem_name(n) == tag::A && kette_gleich(hit::elem_attr_chain(n, tag::NAME));
}

bool suchen(const Box* root, double& y) {
    if (!root) return false;
    box::BoxStack st;
    box::stack_init(st);
    bool found = false;
    bool ok = box::stack_push(st, root) == 0;
    while (ok && box::stack_len(st)) {
        const Box* b = static_cast<const Box*>(box::stack_pop(st));
        if (b->node && knoten_ist_marke(b->node)) {
            y = b->y;
            found = true;
            break;
        }
        // Pushed last to first, so the first child is popped next. A failed push ends the walk as
        // not found, leaving y unwritten.
        for (uint64_t i = box::box_kids(b); ok && i-- > 0;)
            if (const Box* k = box::box_kid(b, i)) ok = box::stack_push(st, k) == 0;
    }
    box::stack_free(st);
    return found;
}

double anker_y(const Box* root) {
    if (anker_len == 0 || !root) return -1;
    double y = 0;
    if (!suchen(root, y)) return -1;
    // A NaN compares unequal, so it counts as a move.
    if (anker_ruhe_us == 0 || !(y == anker_last_y)) {
        anker_ruhe_us = jetzt_us();
        anker_last_y = y;
    }
    if (y != y) return -1;  // no position a view could be brought to
    // Clamping keeps -1 free to mean "no target"; anker_last_y holds the unclamped value.
    return y < 0 ? 0 : y;
}

bool anker_offen() {
    if (anker_len == 0) return false;
    uint64_t now = jetzt_us();
    // A stamp of 0 keeps the anchor open without limit. The middle test stops the unsigned
    // subtraction from wrapping; a stamp of 5000000 stays open through 8000000.
    return anker_ruhe_us == 0 || now <= anker_ruhe_us || now - anker_ruhe_us <= FRIST_US;
}

void anker_quittieren() {
    anker_len = 0;
    anker_ruhe_us = 0;
    anker_last_y = -1.0;
}

void anker_nachhaken() {
    // Restarts the period without a move, leaving anker_last_y as it was.
    if (anker_len) anker_ruhe_us = jetzt_us();
}

uint64_t anker_frist_us() { return FRIST_US; }
uint64_t anker_zahl() { return anker_count; }
uint64_t anker_text_n() { return anker_len; }
uint64_t jetzt_us() { return sys::now_us(); }

}  // namespace anker
