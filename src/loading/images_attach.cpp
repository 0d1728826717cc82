// The walks over the box tree: listing the images a page still needs, giving boxes their decoded
// images, and inline svg elements turned into images through their own markup. The walks keep
// their own stack in page memory, so any depth of boxes is walked without recursion; svg markup
// is serialised at most 64 levels deep.
#include "css/cascade_style.h"
#include "loading/images.h"
#include "layout/box.h"
#include "foundation/gc.h"

namespace images {

bool (*cvreg_size_of)(const Elem* e, uint64_t* w, uint64_t* h) = nullptr;
Image* (*cvreg_image_of)(const Elem* e) = nullptr;
void (*cvreg_sync)(const Image* image) = nullptr;

namespace {

constexpr uint32_t SVG_DEPTH_MAX = 64;
constexpr uint64_t CANVAS_W = 300;
constexpr uint64_t CANVAS_H = 150;
constexpr uint64_t SVG_MARKUP_MIN = 8;

uint64_t g_inline_svgs = 0;

uint32_t id_of(const Names& names, const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return names::names_find_bytes(names, reinterpret_cast<const uint8_t*>(s), n);
}

// Pre-order over the boxes with an explicit stack; the visitor answers whether to walk the
// box's children. A stack that cannot grow ends the walk.
template <class Visit>
void walk(Box* root, Visit visit) {
    Buf stack{nullptr, 0, 0};
    auto push = [&](Box* b) {
        const uint64_t at = stack.len;
        mem::buf_append(stack, &b, sizeof b);
        return stack.len == at + sizeof b;
    };
    bool ok = push(root);
    while (ok && stack.len) {
        Box* b;
        stack.len -= sizeof b;
        mem::mem_copy(&b, stack.ptr + stack.len, sizeof b);
        if (!b || !visit(b)) continue;
        for (uint64_t i = gc::vec_len(b->kids); ok && i > 0; i--) ok = push(gc::vec_get_ref<Box>(b->kids, i - 1));
    }
    mem::buf_free(stack);
}

// The url text of a css value, resolved: the store key. False when there is none.
bool css_key(const ImageStore& s, const Chain* url, Buf& text, Buf& key) {
    if (node::chain_len(url) == 0) return false;
    chain_into(url, text);
    return text.len > 0 && img_resolve(s, text.ptr, text.len, key);
}

bool attr_key(const ImageStore& s, const Elem* e, uint32_t id, Buf& text, Buf& key) {
    return attr_text(e, id, text) && text.len > 0 && img_resolve(s, text.ptr, text.len, key);
}

void pend_push(ImageStore& s, const Buf& key) {
    if (s.pend_count >= IMG_STORE_MAX) return;
    const uint64_t off = s.pend_bytes.len;
    mem::buf_append(s.pend_bytes, key.ptr, key.len);
    if (s.pend_bytes.len != off + key.len) return;
    s.pend_off[s.pend_count] = off;
    s.pend_len[s.pend_count] = key.len;
    s.pend_count++;
}

// Makes the box replaced with the given intrinsic size, as the box builder does for an img whose
// size it knows: replaced content is atomic whatever its display says. Null when the heap is full
// (the box stays as it was). Sets changed when the box became replaced or took a new size.
BoxRare* make_replaced(Box* b, double w, double h, bool& changed) {
    BoxRare* r = box::rare_make(b);
    if (!r) return nullptr;
    if (!(b->flags & box::bf_replaced) || r->natural_w != w || r->natural_h != h) changed = true;
    r->natural_w = w;
    r->natural_h = h;
    r->ratio = w / h;
    b->flags |= box::bf_replaced;
    b->intrinsic_valid = 0;
    if (b->kind == box::KIND_INLINE) {
        b->kind = box::KIND_ATOMIC;
        b->flags |= box::bf_bfc;
    }
    return r;
}

bool is_elem_named(const Node* n, uint32_t id) {
    const Elem* e = node::node_as_elem(n);
    return e && id != 0 && e->name == id;
}

void push_ascii(Buf& out, const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    mem::buf_append(out, s, n);
}

uint32_t hat_color_attr(const Elem* e, uint32_t id) {
    if (!e || id == 0) return 0;
    for (const Attr* a = e->first_attr; a; a = a->next)
        if (a->name == id && a->prefix == 0) return 1;
    return 0;
}

void push_color_attr(Buf& out, uint32_t argb) {
    push_ascii(out, " color=\"#");
    push_hex2(out, uint8_t(argb >> 16));
    push_hex2(out, uint8_t(argb >> 8));
    push_hex2(out, uint8_t(argb));
    mem::buf_push(out, '"');
}

void push_fill_attr(Buf& out, uint32_t kind, uint32_t argb) {
    if (kind == 2) {
        push_ascii(out, " fill=\"none\"");
        return;
    }
    push_ascii(out, " fill=\"#");
    push_hex2(out, uint8_t(argb >> 16));
    push_hex2(out, uint8_t(argb >> 8));
    push_hex2(out, uint8_t(argb));
    mem::buf_push(out, '"');
}

}  // namespace

uint64_t inline_svg_count() { return g_inline_svgs; }

uint64_t pending_count(const ImageStore& s) { return s.pend_count; }

const uint8_t* pending_at(const ImageStore& s, uint64_t i, uint64_t* out_len) {
    if (i >= s.pend_count) {
        if (out_len) *out_len = 0;
        return nullptr;
    }
    if (out_len) *out_len = s.pend_len[i];
    return s.pend_bytes.ptr + s.pend_off[i];
}

uint32_t pending_has(const ImageStore& s, const uint8_t* url, uint64_t len) {
    for (uint64_t i = 0; i < s.pend_count; i++)
        if (s.pend_len[i] == len && (len == 0 || mem::mem_eq(s.pend_bytes.ptr + s.pend_off[i], url, len))) return 1;
    return 0;
}

void chain_into(const Chain* c, Buf& out) {
    out.len = 0;
    const uint64_t n = node::chain_len(c);
    if (n == 0) return;
    mem::buf_reserve(out, n);
    if (out.cap < n) return;
    ChainCursor cur;
    node::lauf_start(cur, c);
    // UTF-8, which the address writer escapes as the URL standard asks.
    for (uint64_t i = 0; i < n; i++) push_utf8(out, node::lauf_zeichen(cur));
}

uint32_t attr_text(const Elem* e, uint32_t name, Buf& out) {
    out.len = 0;
    if (!e || name == 0) return 0;
    const Attr* a = node::attr_find(e, name, node::NS_NONE);
    if (!a || !a->value) return 0;
    chain_into(a->value, out);
    return 1;
}

uint32_t is_lazy(const Elem* e, uint32_t id_loading) {
    if (!e || id_loading == 0) return 0;
    const Attr* a = node::attr_find(e, id_loading, node::NS_NONE);
    if (!a || node::chain_len(a->value) != 4) return 0;
    static const char lazy[] = "lazy";
    for (uint64_t i = 0; i < 4; i++)
        if (node::chain_at(a->value, i) != uint32_t(lazy[i])) return 0;
    return 1;
}

double dec_of(const uint8_t* p, uint64_t n) {
    double v = 0;
    for (uint64_t i = 0; i < n && p[i] >= '0' && p[i] <= '9'; i++) v = v * 10 + (p[i] - '0');
    return v;
}

// ---- Collecting

void collect_pending(Box* root, ImageStore& s, const Names& names, double lazy_limit) {
    s.pend_count = 0;
    s.pend_view = 0;
    s.pend_bytes.len = 0;
    for (uint64_t i = 0; i < s.count; i++) {
        s.top[i] = 1;
        s.bottom[i] = 0;
        s.want_w[i] = s.want_h[i] = 0;
        s.whole[i] = 0;
    }
    if (!root) return;
    const uint32_t id_img = id_of(names, "img"), id_src = id_of(names, "src"), id_loading = id_of(names, "loading");
    Buf text{nullptr, 0, 0}, key{nullptr, 0, 0};
    // Where the store's entries are shown and how large: the view decodes them at that size.
    auto seen = [&](int64_t i, const Box* b, bool tiles) {
        if (i < 0) return;
        const double t = b->y, u = b->y + (b->h > 0 ? b->h : 0);
        if (s.top[i] > s.bottom[i]) {
            s.top[i] = t;
            s.bottom[i] = u;
        } else {
            if (t < s.top[i]) s.top[i] = t;
            if (u > s.bottom[i]) s.bottom[i] = u;
        }
        if (b->w > s.want_w[i]) s.want_w[i] = b->w;
        if (b->h > s.want_h[i]) s.want_h[i] = b->h;
        // Transformed boxes may draw larger than their layout size.
        if (tiles || b->has_transform) s.whole[i] = 1;
    };
    // The sources of boxes that start in the first screenful are listed first, so that the loader
    // can bring them in (and show them) before it decodes the rest; view_h 0 makes every box count.
    auto collect = [&](bool view_only) {
        walk(root, [&](Box* b) {
            if (view_only && b->y >= s.view_h) return true;
            const Elem* e = node::node_as_elem(b->node);
            if (is_elem_named(b->node, id_img) && attr_key(s, e, id_src, text, key)) {
                const int64_t at = img_store_find(s, key.ptr, key.len);
                // A source shown by many elements is fetched once.
                if (at < 0 && !(is_lazy(e, id_loading) && b->y > lazy_limit) && !pending_has(s, key.ptr, key.len))
                    pend_push(s, key);
                if (!view_only) seen(at, b, false);
            }
            const Chain* urls[2] = {b->style ? cascade::style_bg_url(b->style) : nullptr,
                                    b->style ? cascade::style_mask_url(b->style) : nullptr};
            for (const Chain* u : urls) {
                if (!css_key(s, u, text, key)) continue;
                const int64_t at = img_store_find(s, key.ptr, key.len);
                if (s.pend_count < IMG_STORE_MAX && at < 0 && !pending_has(s, key.ptr, key.len)) pend_push(s, key);
                if (!view_only) seen(at, b, true);
            }
            return true;
        });
    };
    if (s.view_h > 0) collect(true);
    s.pend_view = s.view_h > 0 ? s.pend_count : 0;
    collect(false);
    if (s.view_h <= 0) s.pend_view = s.pend_count;
    mem::buf_free(text);
    mem::buf_free(key);
}

// ---- Attaching

void attach_images(Box* root, ImageStore& s, const Names& names, uint64_t* counter) {
    if (!root) return;
    img_null();
    const uint32_t id_img = id_of(names, "img"), id_src = id_of(names, "src"), id_width = id_of(names, "width"),
                   id_height = id_of(names, "height"), id_canvas = id_of(names, "canvas"), id_svg = id_of(names, "svg"),
                   id_color = id_of(names, "color"), id_fill = id_of(names, "fill");
    uint64_t count = 0;
    bool sizes_changed = false;
    Buf text{nullptr, 0, 0}, key{nullptr, 0, 0};
    walk(root, [&](Box* b) {
        img_atem_vielleicht();
        const Elem* e = node::node_as_elem(b->node);
        if (e && id_canvas != 0 && e->name == id_canvas) {
            uint64_t w = CANVAS_W, h = CANVAS_H;
            if (!(cvreg_size_of && cvreg_size_of(e, &w, &h))) {
                if (attr_text(e, id_width, text) && text.len) w = uint64_t(dec_of(text.ptr, text.len));
                if (attr_text(e, id_height, text) && text.len) h = uint64_t(dec_of(text.ptr, text.len));
            }
            if (w > 0 && h > 0)
                if (BoxRare* r = make_replaced(b, double(w), double(h), sizes_changed)) r->image = cvreg_image_of ? cvreg_image_of(e) : nullptr;
        } else if (e && id_img != 0 && e->name == id_img && attr_text(e, id_src, text)) {
            int64_t i = text.len && img_resolve(s, text.ptr, text.len, key) ? img_store_find(s, key.ptr, key.len) : -1;
            Image* im = img_slot(s, i);
            double w = double(img_width(s, i)), h = double(img_height(s, i));
            if (!(w > 0) || !(h > 0)) {
                w = attr_text(e, id_width, text) ? dec_of(text.ptr, text.len) : 0;
                h = attr_text(e, id_height, text) ? dec_of(text.ptr, text.len) : 0;
            }
            if (w > 0 && h > 0)
                if (BoxRare* r = make_replaced(b, w, h, sizes_changed)) {
                    r->image = im;
                    count++;
                }
        }
        if (!box::rare(b).image && b->style && css_key(s, cascade::style_bg_url(b->style), text, key)) {
            int64_t i = img_store_find(s, key.ptr, key.len);
            Image* im = img_slot(s, i);
            if (BoxRare* r = im ? box::rare_make(b) : nullptr) {
                r->image = im;
                b->flags |= box::bf_bg_image;
                // The tile size of the background: its intrinsic size in CSS pixels. Only for boxes
                // that are not replaced, whose natural size layout does not read.
                if (!(b->flags & box::bf_replaced)) {
                    r->natural_w = double(img_width(s, i));
                    r->natural_h = double(img_height(s, i));
                }
                count++;
            }
        }
        if (!box::rare(b).mask_image && b->style && css_key(s, cascade::style_mask_url(b->style), text, key)) {
            // A waiting mask draws nothing until its decode, as a mask not fetched yet.
            Image* im = img_slot(s, img_store_find(s, key.ptr, key.len));
            if (BoxRare* r = im ? box::rare_make(b) : nullptr) {
                r->mask_image = im;
                count++;
            }
        }
        return true;
    });
    // Inline svg elements: their markup with the computed colour and fill, decoded through the
    // store under a key made from the markup.
    g_inline_svgs = 0;
    Buf markup{nullptr, 0, 0};
    if (id_svg != 0)
        walk(root, [&](Box* b) {
            img_atem_vielleicht();
            const Elem* e = node::node_as_elem(b->node);
            if (!e || e->name != id_svg || e->ns != node::NS_SVG) return true;
            markup.len = 0;
            const Style* st = b->style;
            svg_ser_voll(b->node, names, markup, 0, st ? st->colors[cascade::COLOR_TEXT] : 0, id_color,
                         st ? st->fill_kind : 0, st ? st->colors[cascade::COLOR_FILL] : 0, id_fill);
            svg_key_inhalt(markup, key);
            int64_t i = img_store_find(s, key.ptr, key.len);
            if (i < 0 && markup.len > SVG_MARKUP_MIN) i = img_store_add(s, key.ptr, key.len, markup.ptr, markup.len);
            const double w = double(img_width(s, i)), h = double(img_height(s, i));
            if (i >= 0 && w > 0 && h > 0) {
                // The box builder has given the svg its natural size and ratio from its width,
                // height and viewBox; the raster's size (300 x 150 for a missing one) is no
                // natural size of its own.
                BoxRare* r = b->flags & box::bf_replaced ? box::rare_make(b) : make_replaced(b, w, h, sizes_changed);
                if (r) {
                    r->image = img_at(s, i);
                    count++;
                    g_inline_svgs++;
                }
            }
            return false;
        });
    mem::buf_free(markup);
    mem::buf_free(text);
    mem::buf_free(key);
    // The intrinsic widths the ancestors of a newly sized box cached no longer hold.
    if (sizes_changed)
        walk(root, [](Box* b) {
            b->intrinsic_valid = 0;
            return true;
        });
    if (counter) *counter += count;
}

// ---- Inline svg markup

void xml_name(const Names& names, uint32_t id, Buf& out) {
    if (id == 0 || id > names.count) return;
    mem::buf_append(out, names.pool.ptr + names.starts[id], names.lengths[id]);
}

void push_utf8(Buf& out, uint32_t cp) {
    if (cp < 0x80) {
        mem::buf_push(out, uint8_t(cp));
    } else if (cp < 0x800) {
        mem::buf_push(out, uint8_t(0xC0 | cp >> 6));
        mem::buf_push(out, uint8_t(0x80 | (cp & 63)));
    } else if (cp < 0x10000) {
        mem::buf_push(out, uint8_t(0xE0 | cp >> 12));
        mem::buf_push(out, uint8_t(0x80 | ((cp >> 6) & 63)));
        mem::buf_push(out, uint8_t(0x80 | (cp & 63)));
    } else {
        mem::buf_push(out, uint8_t(0xF0 | (cp >> 18 & 7)));
        mem::buf_push(out, uint8_t(0x80 | ((cp >> 12) & 63)));
        mem::buf_push(out, uint8_t(0x80 | ((cp >> 6) & 63)));
        mem::buf_push(out, uint8_t(0x80 | (cp & 63)));
    }
}

void xml_escape(const Chain* c, Buf& out, uint32_t attribute_mode) {
    const uint64_t n = node::chain_len(c);
    ChainCursor cur;
    node::lauf_start(cur, c);
    for (uint64_t i = 0; i < n; i++) {
        uint32_t cp = node::lauf_zeichen(cur);
        if (cp == '&') push_ascii(out, "&amp;");
        else if (cp == '<') push_ascii(out, "&lt;");
        else if (cp == '>') push_ascii(out, "&gt;");
        else if (cp == '"' && attribute_mode) push_ascii(out, "&quot;");
        else push_utf8(out, cp);
    }
}

void push_hex2(Buf& out, uint8_t v) {
    static const char digits[] = "0123456789abcdef";
    mem::buf_push(out, uint8_t(digits[v >> 4]));
    mem::buf_push(out, uint8_t(digits[v & 15]));
}

void svg_ser_voll(const Node* n, const Names& names, Buf& out, uint32_t depth, uint32_t color, uint32_t id_color,
                  uint32_t fill_kind, uint32_t fill, uint32_t id_fill) {
    if (!n || depth > SVG_DEPTH_MAX) return;
    if (node::node_is_text(n)) {
        xml_escape(static_cast<const Text*>(n)->data, out, 0);
        return;
    }
    const Elem* e = node::node_as_elem(n);
    if (!e) return;
    mem::buf_push(out, '<');
    xml_name(names, e->name, out);
    if (depth == 0) {
        if ((color >> 24) != 0 && !hat_color_attr(e, id_color)) push_color_attr(out, color);
        if (fill_kind != 0 && !hat_color_attr(e, id_fill)) push_fill_attr(out, fill_kind, fill);
    }
    for (const Attr* a = e->first_attr; a; a = a->next) {
        mem::buf_push(out, ' ');
        if (a->prefix) {
            xml_name(names, a->prefix, out);
            mem::buf_push(out, ':');
        }
        xml_name(names, a->name, out);
        push_ascii(out, "=\"");
        xml_escape(a->value, out, 1);
        mem::buf_push(out, '"');
    }
    mem::buf_push(out, '>');
    for (const Node* c = n->first_child; c; c = c->next_sibling)
        svg_ser_voll(c, names, out, depth + 1, color, id_color, fill_kind, fill, id_fill);
    push_ascii(out, "</");
    xml_name(names, e->name, out);
    mem::buf_push(out, '>');
}

void svg_ser(const Node* n, const Names& names, Buf& out, uint32_t depth) {
    svg_ser_voll(n, names, out, depth, 0, 0, 0, 0, 0);
}

void svg_ser_farbe(const Node* n, const Names& names, Buf& out, uint32_t depth, uint32_t color, uint32_t id_color) {
    svg_ser_voll(n, names, out, depth, color, id_color, 0, 0, 0);
}

void svg_key_inhalt(const Buf& markup, Buf& key) {
    key.len = 0;
    uint32_t fnv = 0x811C9DC5u, djb = 5381;
    for (uint64_t i = 0; i < markup.len; i++) {
        fnv = (fnv ^ markup.ptr[i]) * 0x01000193u;
        djb = djb * 33 + markup.ptr[i];
    }
    uint8_t head[13];
    head[0] = 0x01;
    mem::st32(head + 1, 0, uint32_t(markup.len));
    mem::st32(head + 5, 0, fnv);
    mem::st32(head + 9, 0, djb);
    mem::buf_append(key, head, 13);
    mem::buf_append(key, markup.ptr, markup.len);
}

void svg_key(uint64_t n, Buf& key) {
    key.len = 0;
    mem::buf_push(key, 0x01);
    push_ascii(key, "svg:");
    uint8_t digits[8];
    uint32_t k = 0;
    do {
        digits[k++] = uint8_t('0' + n % 10);
        n /= 10;
    } while (n && k < 8);
    while (k) mem::buf_push(key, digits[--k]);
}

void pending_add(ImageStore& s, const uint8_t* url, uint64_t len) {
    if (len == 0 || pending_has(s, url, len)) return;
    const Buf key{const_cast<uint8_t*>(url), len, len};
    pend_push(s, key);
}

}  // namespace images
