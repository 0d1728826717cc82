// Replaced elements and form controls: natural sizes and ratios from attributes, the text an
// input control shows, the content size of a replaced box and its layout in block or inline
// context (specified sizes, box-sizing, keyword sizes, then min/max clamping that keeps the ratio).
#include "layout/build.h"
#include "layout/flow.h"
#include "text/metrics.h"

namespace build {

namespace {

inline bool ws(uint32_t u) { return u == 0x20 || u == 0x09 || u == 0x0A || u == 0x0D || u == 0x0C; }

// An id of 0 counts as a name that was not found; the svg case of replaced_attach tests for it
// before trying a second spelling.
uint32_t find_attr(const Names& names, const char* s) {
    return names::names_find_bytes(names, reinterpret_cast<const uint8_t*>(s), __builtin_strlen(s));
}

const Chain* attr_of(const Elem* e, const Names& names, const char* s) {
    return attr_chain(e, find_attr(names, s), node::NS_NONE);
}

// A null chain, which is a missing attribute, matches nothing, so an input without a type ends up
// as a text control. The length test turns the prefix comparison into equality: "buttons" does not
// pass for "button".
bool value_is(const Chain* c, const char* lower) {
    uint64_t n = __builtin_strlen(lower);
    return c && node::chain_len(c) == n && node::chain_starts_ascii_small(c, reinterpret_cast<const uint8_t*>(lower), n);
}

// Digits, optionally a point and digits, from the cursor's current unit u on; answers whether
// there was a digit.
bool read_unsigned(ChainCursor& cur, uint64_t& left, uint32_t& u, double& v) {
    // left counts the units not yet consumed, u included. Taking the last digit reads once more
    // and brings left to 0, so each test looks at left before u. With "12": v is 1 with left 1,
    // then 12 with left 0, and the u read last is ignored.
    v = 0;
    bool digits = false;
    while (left && u >= '0' && u <= '9') {
        v = v * 10 + (u - '0');
        digits = true;
        u = node::lauf_zeichen(cur);
        left--;
    }
    if (left && u == '.') {
        u = node::lauf_zeichen(cur);
        left--;
        // w is the weight of the next decimal place: "2.5" gives 2 + 5 * 0.1. Digits on one side
        // of the point are enough, so ".5" and "5." are numbers, while "." alone is not.
        double w = 0.1;
        while (left && u >= '0' && u <= '9') {
            v += (u - '0') * w;
            w *= 0.1;
            digits = true;
            u = node::lauf_zeichen(cur);
            left--;
        }
    }
    return digits;
}

// A number of the viewBox syntax: optional sign, digits, optionally a point and digits.
bool read_signed(ChainCursor& cur, uint64_t& left, uint32_t& u, double& out) {
    // Separators are skipped before the number, in runs of any length, so "0,0 300 , 150" reads as
    // four numbers.
    while (left && (ws(u) || u == ',')) {
        u = node::lauf_zeichen(cur);
        left--;
    }
    double sign = 1;
    if (left && (u == '-' || u == '+')) {
        if (u == '-') sign = -1;
        u = node::lauf_zeichen(cur);
        left--;
    }
    double v = 0;
    bool digits = read_unsigned(cur, left, u, v);
    out = sign * v;
    return digits;
}

}  // namespace

// Leaves out untouched on failure, so callers keep the value they started with. Text after the
// number is ignored, so "300px" gives 300. A sign is not accepted: "-5" fails.
bool chain_num(const Chain* c, double& out) {
    if (!c) return false;
    ChainCursor cur;
    node::lauf_start(cur, c);
    uint64_t left = node::chain_len(c);
    uint32_t u = left ? node::lauf_zeichen(cur) : 0;
    while (left && ws(u)) {
        u = node::lauf_zeichen(cur);
        left--;
    }
    double v = 0;
    bool digits = read_unsigned(cur, left, u, v);
    if (!digits) return false;
    out = v;
    return true;
}

// The ratio is the third number over the fourth: "0 0 300 150" gives 2. Fewer than four numbers
// give no ratio, and text after the fourth is not looked at.
bool viewbox_ratio(const Chain* c, double& out) {
    if (!c) return false;
    ChainCursor cur;
    node::lauf_start(cur, c);
    uint64_t left = node::chain_len(c);
    uint32_t u = left ? node::lauf_zeichen(cur) : 0;
    double n[4];
    for (double& v : n)
        if (!read_signed(cur, left, u, v)) return false;
    if (!(n[2] > 0) || !(n[3] > 0)) return false;
    out = n[2] / n[3];
    return true;
}

void input_text_attach(Box* b, const Elem* e, Names& names, const Chain* type) {
    bool password = value_is(type, "password");
    const Chain* shown = attr_of(e, names, "value");
    bool placeholder = false;
    // An empty value counts like a missing one and lets the placeholder through.
    if (node::chain_len(shown) == 0) {
        shown = attr_of(e, names, "placeholder");
        placeholder = true;
        if (node::chain_len(shown) == 0) return;
    }
    uint32_t color = 0;
    if (placeholder) {
        const Style* ps = b->style ? b->style->placeholder : nullptr;
        if (ps) {
            // A placeholder that would not be visible gets no text at all. One without a style of
            // its own is still shown, with color left at 0.
            if (ps->opacity <= PLACEHOLDER_OPACITY_MIN || ps->visibility != 0 || ps->display == DISPLAY_NONE ||
                (ps->colors[0] >> 24) == 0)
                return;
            color = ps->colors[0];
        }
    }
    Result<Chain*> c = node::chain_new();
    if (c.status) return;
    uint32_t st = 0;
    // One bullet for each unit of the value, so the box holds its length but not its characters. A
    // password field's placeholder is copied as it is.
    if (password && !placeholder) {
        for (uint64_t i = node::chain_len(shown); i > 0 && st == 0; i--) st = node::chain_push(c.value, 0x2022).status;
    } else {
        st = chain_append_chain(c.value, shown);
    }
    if (st) return;  // no memory: the control shows no text
    Result<Text*> t = node::text_new(c.value);
    if (t.status) return;
    BoxRare* r = box::rare_make(b);
    if (!r) return;
    // The record is written after the last step that can fail, so running out of memory never
    // leaves text without its placeholder mark and colour.
    gc::set(r, &r->control_text, t.value);
    r->control_is_placeholder = placeholder ? 1 : 0;
    r->placeholder_color = color;
}

bool input_attach(Box* b, const Elem* e, Names& names) {
    const Chain* type = attr_of(e, names, "type");
    BoxRare* r = box::rare_make(b);
    if (!r) return false;  // no memory: an ordinary box
    if (value_is(type, "checkbox") || value_is(type, "radio")) {
        r->natural_w = r->natural_h = CHECKBOX_SIZE;
        r->ratio = 1;
        b->flags |= box::bf_replaced | box::bf_control;
        b->intrinsic_valid = 0;
        return true;
    }
    // The width is counted in characters here: size="30" gives 30, while size="0" or an unreadable
    // one keeps the default. For the three button types the length of the value replaces this, so
    // "Send" gives 4.
    double chars = TEXT_CONTROL_CHARS, size = 0;
    if (chain_num(attr_of(e, names, "size"), size) && size >= 1) chars = size;
    if (value_is(type, "submit") || value_is(type, "reset") || value_is(type, "button")) {
        uint64_t n = node::chain_len(attr_of(e, names, "value"));
        chars = n ? double(n) : BUTTON_CHARS;
    }
    r->natural_w = chars;
    // A provisional height; box::replaced_size puts the font's ascent plus descent in its place
    // when that sum is positive.
    r->natural_h = (b->style ? b->style->font_size : 0) * CONTROL_HEIGHT_FACTOR;
    r->ratio = 0;
    // bf_char_sized says that natural_w is still in characters. It must be set together with
    // natural_w, because replaced_size multiplies the width as long as the flag stands.
    b->flags |= box::bf_char_sized | box::bf_control | box::bf_replaced;
    b->intrinsic_valid = 0;
    input_text_attach(b, e, names, type);
    return true;
}

bool replaced_attach(Box* b, const Node* n, Names& names) {
    const Elem* e = node::node_as_elem(n);
    if (!e) return false;
    uint32_t id = e->name;
    if (name_is(names, id, "input")) return input_attach(b, e, names);
    if (name_is(names, id, "button") || name_is(names, id, "select") || name_is(names, id, "textarea")) {
        b->flags |= box::bf_control;
        return false;
    }
    bool canvas = name_is(names, id, "canvas"), svg = name_is(names, id, "svg"), img = name_is(names, id, "img");
    bool embedded = name_is(names, id, "video") || name_is(names, id, "object") || name_is(names, id, "embed") ||
                    name_is(names, id, "iframe");
    if (!canvas && !svg && !img && !embedded) return false;
    double w = 0, h = 0;
    bool w_read = chain_num(attr_of(e, names, "width"), w);
    bool h_read = chain_num(attr_of(e, names, "height"), h);
    // Read and usable are kept apart: width="0" is read but not ok. A canvas then takes the
    // default width, and an svg no longer counts as sized by its viewBox alone.
    bool w_ok = w_read && w > 0, h_ok = h_read && h > 0;
    // An img without both sizes waits for its decoded image to become replaced.
    if (img && !svg && !canvas && (!w_ok || !h_ok)) return false;
    BoxRare* rr = box::rare_make(b);
    if (!rr) return false;  // no memory: an ordinary box
    if (canvas) {
        rr->natural_w = w_ok ? w : box::DEFAULT_OBJECT_W;
        rr->natural_h = h_ok ? h : box::DEFAULT_OBJECT_H;
        rr->ratio = rr->natural_w / rr->natural_h;
    } else if (embedded) {
        // Zero means no natural size or ratio, so replaced_size falls back to the default object
        // size where the style gives nothing.
        rr->natural_w = rr->natural_h = rr->ratio = 0;
    } else if (svg) {
        uint32_t vb = find_attr(names, "viewBox");
        if (vb == 0) vb = find_attr(names, "viewbox");
        double r = 0;
        bool has_r = viewbox_ratio(attr_chain(e, vb, node::NS_NONE), r);
        if (w_ok) rr->natural_w = w;
        if (h_ok) rr->natural_h = h;
        if (has_r) rr->ratio = r;
        // With this flag and no specified width, layout_replaced fills the available width and
        // lets the height follow from the ratio.
        if (!w_read && !h_read && has_r) b->flags |= box::bf_viewbox_only;
    } else {
        rr->natural_w = w;
        rr->natural_h = h;
        rr->ratio = w / h;
    }
    b->flags |= box::bf_replaced;
    b->intrinsic_valid = 0;
    return true;
}

}  // namespace build

namespace box {

// The style's ratio wins over the natural one, unless ar_auto is 1 and the content has a ratio
// itself. A result of 0 means there is none, so callers test for r > 0 before dividing.
double box_ratio(const Box* b) {
    const Style* s = b->style;
    if (s && s->aspect_ratio > 0) {
        if (s->ar_auto == 1 && rare(b).ratio > 0) return rare(b).ratio;
        return s->aspect_ratio;
    }
    return rare(b).ratio;
}

void replaced_size(Box* b, bool w_given, bool h_given, double& out_w, double& out_h, double w, double h) {
    if (b->flags & bf_char_sized) {
        // Characters become pixels once, by the advance of "0" in the box's font.
        const Style* s = b->style;
        double fs = s ? s->font_size : 0;
        double adv = font_advance_fm(b->fontset, s, '0', fs);
        if (BoxRare* rr = rare_make(b)) {  // made with the flag: never null here
            rr->natural_w = adv > 0 ? rr->natural_w * adv : rr->natural_w * CHAR_FALLBACK_EM * fs;
            FontReq req;
            font_req(req, s);
            double lh = metrics::fm_ascent(b->fontset, req, fs) + metrics::fm_descent(b->fontset, req, fs);
            if (lh > 0) rr->natural_h = lh;
        }
        // Without this the next layout would multiply pixels by the advance again: 20 characters
        // at 8 px make 160, then 1280.
        b->flags &= ~bf_char_sized;
    }
    // Read after the conversion above, which changes the natural sizes.
    double r = box_ratio(b), nw = rare(b).natural_w, nh = rare(b).natural_h;
    if (w_given && h_given) {
        out_w = w;
        out_h = h;
    } else if (w_given) {
        out_w = w;
        out_h = r > 0 ? w / r : nh > 0 ? nh : DEFAULT_OBJECT_H;
    } else if (h_given) {
        out_w = r > 0 ? r * h : nw > 0 ? nw : DEFAULT_OBJECT_W;
        out_h = h;
    } else if (r > 0 && nw > 0 && r != rare(b).ratio) {
        // The style's ratio differs from the natural one: the natural width stays and the height
        // gives way. A 400 by 200 image with ratio 1 becomes 400 by 400.
        out_w = nw;
        out_h = nw / r;
    } else if (nw > 0 && nh > 0) {
        out_w = nw;
        out_h = nh;
    } else if (r > 0 && nw > 0) {
        out_w = nw;
        out_h = nw / r;
    } else if (r > 0 && nh > 0) {
        out_w = r * nh;
        out_h = nh;
    } else if (r > 0 && DEFAULT_OBJECT_W / r <= DEFAULT_OBJECT_H) {
        // With nothing but a ratio, the result is the largest box of that ratio inside the default
        // object size; the next case covers ratios too tall for the full default width.
        out_w = DEFAULT_OBJECT_W;
        out_h = DEFAULT_OBJECT_W / r;
    } else if (r > 0) {
        out_w = DEFAULT_OBJECT_H * r;
        out_h = DEFAULT_OBJECT_H;
    } else {
        out_w = nw > 0 ? nw : DEFAULT_OBJECT_W;
        out_h = nh > 0 ? nh : DEFAULT_OBJECT_H;
    }
}

}  // namespace box

namespace flow {

// The caller must have resolved margins, borders and padding first, as block_begin does with
// resolve_edges, since the sizes here are computed from them. Sizes stay content-box until the
// end, where b->w and b->h become border-box.
uint32_t layout_replaced(Box* b, bool height_definite, double avail_w, double avail_h) {
    const Style* s = b->style;
    double hx = h_extra(b), vy = v_extra(b);
    bool border_box = s && s->box_sizing == BOX_SIZING_BORDER;
    double w = 0, h = 0;
    bool wg = box::resolve(s, box::SLOT_W, w, avail_w);
    bool hg = box::resolve(s, box::SLOT_H, h, avail_h);
    // A percentage of an indefinite height counts as auto, so the height comes from the ratio or
    // the natural size instead.
    if (hg && !height_definite && box::unit_is_pct(box::length_unit(s, box::SLOT_H))) hg = false;
    double fill_w = box::fmax2(avail_w - b->margin[box::SIDE_LEFT] - b->margin[box::SIDE_RIGHT] - hx, 0);
    if (wg) {
        if (border_box) w = box::fmax2(w - hx, 0);
    } else if (b->flags & box::bf_viewbox_only) {
        w = fill_w;
        wg = true;
    } else if (keyword_size_axis(b, box::SLOT_W, false, w, fill_w)) {
        wg = true;
    }
    if (hg) {
        if (border_box) h = box::fmax2(h - vy, 0);
    } else if (height_definite && keyword_size_axis(b, box::SLOT_H, true, h, box::fmax2(avail_h - vy, 0))) {
        hg = true;
    }
    double cw = 0, ch = 0;
    box::replaced_size(b, wg, hg, cw, ch, w, h);
    double r = box::box_ratio(b);
    double w2 = clamp_axis(b, true, box::SLOT_MIN_W, box::SLOT_MAX_W, cw, avail_w, hx);
    // A clamped width takes an unspecified height with it: 400 by 200 under a max-width of 100
    // becomes 100 by 50. This comes before the height clamp, which has to see the adjusted height.
    if (w2 != cw) {
        if (!hg && r > 0) ch = w2 / r;
        cw = w2;
    }
    double h2 = clamp_axis(b, height_definite, box::SLOT_MIN_H, box::SLOT_MAX_H, ch, avail_h, vy);
    if (h2 != ch) {
        // The width derived from the clamped height must meet its own limits again, and these win
        // over the ratio: 400 by 200 with max-height 50 and min-width 150 ends as 150 by 50, not
        // 100 by 50.
        if (!wg && r > 0) cw = clamp_axis(b, true, box::SLOT_MIN_W, box::SLOT_MAX_W, h2 * r, avail_w, hx);
        ch = h2;
    }
    // Written as a negation so that NaN becomes 0 as well as negative sizes.
    if (!(cw >= 0)) cw = 0;
    if (!(ch >= 0)) ch = 0;
    b->w = cw + hx;
    b->h = ch + vy;
    resolve_relative(b, height_definite, avail_w, avail_h);
    return STATUS_OK;
}

}  // namespace flow
