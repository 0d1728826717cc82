// Text commands: the glyph-cache path with its mask copy, the general path (transformed text,
// text shadows, oversized glyphs) and gradient-filled text.
#include "paint/painter_text.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "css/cascade_style.h"
#include "foundation/math.h"
#include "paint/painter_gradient.h"
#include "paint/painter_text_intern.h"
#include "html/node.h"
#include "layout/box.h"
#include "layout/flow_inline.h"
#include "text/emoji_data.h"
#include "text/metrics.h"

namespace painter {

namespace {

int32_t g_kern_direkt = 0;

constexpr uint64_t MASK_MAX_PIXELS = 0x400000;  // color_buf holds the mask as bytes
constexpr uint32_t LIG_MAX = 12;

int64_t imin(int64_t a, int64_t b) { return a < b ? a : b; }
int64_t imax(int64_t a, int64_t b) { return a > b ? a : b; }

// Added to a pen or baseline position before its quarter-pixel phase is taken, so that a glyph is
// drawn at the nearest quarter pixel, not the one below: a position a hair short of a whole pixel
// (1.5875cm is 59.99999999999999 px, and layout snaps it down to 59.984375) stays on that pixel.
constexpr double PHASE_SLACK = 0.125;

// Vertical fitting of outlines: layout gives a line the font's ascent and descent rounded to
// whole pixels, so the outline is stretched above the baseline by the rounded over the exact
// ascent and below it by the rounded over the exact descent. A glyph that fills the font's
// ascent or descent then ends on the whole pixel where the line's content area ends, rather
// than a fraction of a pixel short of it or past it.
struct Fit {
    GlyphSink inner;
    double base, up, down;  // device y of the baseline; factors above and below it
};

double fit_y(const Fit& f, double y) { return f.base + (y - f.base) * (y < f.base ? f.up : f.down); }

void fit_line(void* ctx, double x0, double y0, double x1, double y1) {
    const Fit& f = *static_cast<const Fit*>(ctx);
    f.inner.line(f.inner.ctx, x0, fit_y(f, y0), x1, fit_y(f, y1));
}

void fit_quad(void* ctx, double x0, double y0, double cx, double cy, double x1, double y1) {
    const Fit& f = *static_cast<const Fit*>(ctx);
    f.inner.quad(f.inner.ctx, x0, fit_y(f, y0), cx, fit_y(f, cy), x1, fit_y(f, y1));
}

void fit_cubic(void* ctx, double x0, double y0, double c1x, double c1y, double c2x, double c2y, double x1, double y1) {
    const Fit& f = *static_cast<const Fit*>(ctx);
    f.inner.cubic(f.inner.ctx, x0, fit_y(f, y0), c1x, fit_y(f, c1y), c2x, fit_y(f, c2y), x1, fit_y(f, y1));
}

// The factor that takes an exact ascent or descent of v px to its whole-pixel rounding; 1 when
// there is nothing sensible to fit (no extent, or one so small that it rounds to 0).
double fit_factor(double v) {
    if (!(v > 0 && v < 1e7)) return 1;
    const double whole = ffloor(v + 0.5);
    return whole > 0 ? whole / v : 1;
}

Fit fit_for(Raster& r, const Font& font, double px, double base) {
    Fit f;
    f.inner = ttf::raster_sink(r);
    f.base = base;
    const double upem = double(ttf::font_upem(font));
    f.up = fit_factor(double(ttf::font_ascent(font)) * px / upem);
    f.down = fit_factor(double(ttf::font_descent(font)) * px / upem);
    return f;
}

GlyphSink fit_sink(Fit& f) {
    GlyphSink s = f.inner;
    s.ctx = &f;
    s.line = fit_line;
    s.quad = fit_quad;
    s.cubic = fit_cubic;
    return s;
}

// One glyph outline into the raster, fitted vertically about the baseline at device y `y`.
void fitted_outline(Painter& p, Raster& r, const Font& font, uint32_t glyph, double px, double x, double y, double s,
                    double m00, double m01, double m10, double m11) {
    Fit f = fit_for(r, font, px, y);
    GlyphSink sink = fit_sink(f);
    (void)ttf::outline_to(font, glyph, sink, p.glyph_buf, GLYPH_BUF_BYTES, 0, x, y, s, m00, m01, m10, m11, 0, 0);
}


// The values both paths start from, in device pixels.
struct RunCtx {
    const Cmd* cmd;
    const Style* st;
    const TextRun* run;
    const Node* node;
    const FontSet* fs;
    FontReq req;
    double px, ls, ox, oy;
    double x0, y, W;
    double asc, desc;
    // Reads the run's code points in order; moved by every read, hence mutable: a run of a
    // million code points read through chain_at from the start each time took quadratic time.
    mutable ChainCursor cur;
};

bool run_ctx(const Painter& p, const Cmd* cmd, RunCtx& c) {
    if (!cmd || !cmd->run || cmd->run->count == 0) return false;
    if (!metrics::fm_present(p.font)) return false;
    c.cmd = cmd;
    c.run = cmd->run;
    c.st = cmd->style ? cmd->style : cmd->run->style;
    c.node = cmd->run->text ? cmd->run->text->node : nullptr;
    const Chain* data = c.node && c.node->kind == node::KIND_TEXT ? static_cast<const Text*>(c.node)->data : nullptr;
    node::lauf_start(c.cur, data);
    c.fs = p.font;
    box::font_req(c.req, c.st);  // the faces the text was measured with
    const double sc = p.scale;
    c.px = c.st ? sc * c.st->font_size : 0.0;
    c.ls = c.st ? sc * c.st->letter_spacing : 0.0;
    if (!(c.px == c.px) || c.px > 1e7) c.px = c.px > 1e7 ? 1e7 : 0.0;
    if (!(c.ls == c.ls)) c.ls = 0.0;
    c.ox = sc * cmd->x;
    c.oy = sc * cmd->y;
    c.asc = metrics::fm_ascent(c.fs, c.req, c.px);
    c.desc = metrics::fm_descent(c.fs, c.req, c.px);
    c.x0 = sc * c.run->x + c.ox;
    c.y = sc * c.run->y + c.oy;
    c.W = sc * c.run->w;
    return true;
}

// A transform that only translates moves the run on the surface: the cache paths then draw it
// in device pixels as untransformed text.
void move_ctx(const Painter& p, RunCtx& c) {
    if (!p.has_xf || p.xf[0] != 1 || p.xf[1] != 0 || p.xf[2] != 0 || p.xf[3] != 1) return;
    c.ox += p.xf[4], c.oy += p.xf[5];
    c.x0 += p.xf[4], c.y += p.xf[5];
}

TextWalk walk_start(const RunCtx& c) { return TextWalk{0, c.x0, 0, 0, metrics::NO_FACE}; }

bool ignorable(uint32_t cp) { return cp >= 0xAD && emoji_data::default_ignorable(cp); }

uint32_t cp_at(const RunCtx& c, uint32_t i) { return node::lauf_bei(c.cur, uint64_t(c.run->start) + i); }

// How far past the clip's right edge a pen may stand and its glyph, or a later one, still ink
// inside the clip: ink left of the pen (bearings, marks) and negative kerning stay well within
// a few ems.
constexpr double INK_REACH_EMS = 8;

// Face, scale, glyph, advance (font units) and kerned pen of one code point.
struct GlyphAt {
    uint32_t pick, face;
    const Font* font;
    double s;
    uint32_t glyph;
    uint32_t adv;
    double t, sh, bx;
};

// The face of a face word with its scale and synthetic style; false for a word that names no
// face of the set or a face without units per em.
bool glyph_face(const RunCtx& c, uint32_t pick, GlyphAt& g) {
    g.pick = pick;
    g.face = pick & metrics::FACE_INDEX_MASK;
    if (g.face >= c.fs->count) return false;
    g.font = &c.fs->faces[g.face].font;
    const uint32_t upem = ttf::font_upem(*g.font);
    if (upem == 0) return false;
    g.s = c.px / double(upem);
    g.sh = (pick & metrics::SYNTH_ITALIC) ? metrics::synth_shear() : 0.0;
    g.bx = (pick & metrics::SYNTH_BOLD) ? metrics::synth_bold_px() * c.px : 0.0;
    return true;
}

bool glyph_at(const RunCtx& c, const TextWalk& w, uint32_t cp, uint32_t pick, GlyphAt& g) {
    if (!glyph_face(c, pick, g)) return false;
    g.glyph = ttf::font_glyph_for(*g.font, cp);
    g.adv = ttf::font_advance(*g.font, g.glyph);
    g.t = w.pen;
    if (w.prev_glyph != 0 && g.face == w.prev_face)
        g.t += double(paint_kern(c.fs, pick, *g.font, w.prev_cp, cp, w.prev_glyph, g.glyph)) * g.s;
    return true;
}

void advance(const RunCtx& c, TextWalk& w, const GlyphAt& g, uint32_t cp) {
    w.pen = g.t + double(g.adv) * g.s + g.bx + c.ls;
    w.prev_glyph = g.glyph;
    w.prev_cp = cp;
    w.prev_face = g.face;
}

// ---- Lookups kept across runs

inline uint32_t memo_mix(uint32_t h, uint32_t v) { return (h ^ v) * 0x9E3779B1u; }

// The id under which the run's font context keeps its lookups in the painter's memo; 0 without
// a memo.
uint32_t memo_context(Painter& p, const RunCtx& c, uint64_t stamp) {
    TextMemo* m = p.text_memo;
    if (!m) return 0;
    const uint64_t epoch = metrics::fm_epoch();
    const uint32_t direct = kern_direct() ? 1 : 0;
    const uint32_t req[7] = {c.req.family[0], c.req.family[1], c.req.family[2], c.req.family[3],
                             c.req.generic,   c.req.weight,    c.req.italic};
    for (uint32_t i = 0; i < 4; i++)
        if (m->id[i] != 0 && m->set[i] == c.fs && m->stamp[i] == stamp && m->epoch[i] == epoch &&
            m->direct[i] == direct && __builtin_memcmp(m->req[i], req, sizeof req) == 0)
            return m->id[i];
    if (++m->next_id == 0) {  // ids ran out: every entry is forgotten and numbering starts again
        __builtin_memset(static_cast<void*>(m), 0, sizeof *m);
        m->next_id = 1;
    }
    const uint32_t i = m->turn++ & 3;
    m->set[i] = c.fs;
    m->stamp[i] = stamp;
    m->epoch[i] = epoch;
    m->direct[i] = direct;
    __builtin_memcpy(m->req[i], req, sizeof req);
    m->id[i] = m->next_id;
    return m->id[i];
}

GlyphMemoEntry* glyph_memo(Painter& p, uint32_t ctx, uint32_t cp) {
    if (ctx == 0) return nullptr;
    return &p.text_memo->glyphs[memo_mix(ctx, cp) >> 22];
}

// glyph_at for the face word fm_pick answers, through the memo.
bool glyph_at_memo(Painter& p, uint32_t ctx, const RunCtx& c, const TextWalk& w, uint32_t cp, uint32_t pick,
                   GlyphMemoEntry* e, GlyphAt& g) {
    if (!glyph_face(c, pick, g)) return false;
    if (e && e->ctx == ctx && e->cp == cp) {
        g.glyph = e->glyph;
        g.adv = uint32_t(e->advance);
    } else {
        g.glyph = ttf::font_glyph_for(*g.font, cp);
        g.adv = ttf::font_advance(*g.font, g.glyph);
        if (e) *e = GlyphMemoEntry{ctx, cp, pick, g.glyph, int32_t(g.adv)};
    }
    g.t = w.pen;
    if (w.prev_glyph != 0 && g.face == w.prev_face) {
        int32_t k;
        KernMemoEntry* ke = ctx ? &p.text_memo->kerns[memo_mix(memo_mix(memo_mix(ctx, pick), w.prev_cp), cp) >> 20]
                                : nullptr;
        if (ke && ke->ctx == ctx && ke->pick == pick && ke->left == w.prev_cp && ke->right == cp) {
            k = ke->kern;
        } else {
            k = paint_kern(c.fs, pick, *g.font, w.prev_cp, cp, w.prev_glyph, g.glyph);
            if (ke) *ke = KernMemoEntry{ctx, pick, w.prev_cp, cp, k};
        }
        g.t += double(k) * g.s;
    }
    return true;
}

// ---- Fill colour

struct Fill {
    bool grad;
    uint32_t color;
    uint32_t kind;
    double cx, cy, hw, hh, sa, ca, len;
    const uint32_t* ramp;
    uint64_t n;
};

// Gradient set-up of text whose background is clipped to it, over the box L0, T0, R0, B0: the
// Style's stops on the gradient line through that box, as a colour ramp like any gradient's.
void fill_setup(Painter& p, const RunCtx& c, Fill& f, bool allow_gradient) {
    f = Fill{};
    f.color = c.cmd->color;
    const Style* st = c.st;
    if (!allow_gradient || !st || st->background_clip != 3 || st->gradient_kind == 0 || !p.ramp_buf) return;
    const double L0 = c.x0, R0 = c.x0 + c.W, T0 = c.y - c.asc, B0 = c.y + c.desc;
    const double ang = st->gradient_angle;
    f.sa = math::sin(ang);
    f.ca = -math::sin(ang + 1.5707963267948966);
    f.cx = (L0 + R0) / 2;
    f.cy = (T0 + B0) / 2;
    f.hw = (R0 - L0) / 2;
    f.hh = (B0 - T0) / 2;
    f.len = fabs2((R0 - L0) * f.sa) + fabs2((B0 - T0) * f.ca);
    if (!(f.len > 0)) f.len = 1;
    f.kind = st->gradient_kind;
    uint32_t colors[GRAD_STOPS];
    double pos[GRAD_STOPS];
    const uint32_t n = fix_stops(st, f.len, p.scale, colors, pos);
    if (n == 0) return;
    f.ramp = select_ramp(p, colors, pos, n, f.len);
    if (!f.ramp) return;
    f.n = p.ramp_len;
    f.grad = true;
}

uint32_t fill_at(const Fill& f, double x, double y) {
    if (!f.grad) return f.color;
    double t;
    if (f.kind == 2) {
        const double u = f.hw > 0 ? (x - f.cx) / f.hw : 0.0, v = f.hh > 0 ? (y - f.cy) / f.hh : 0.0;
        t = fsqrt2(u * u + v * v) / 1.4142135623730951;
    } else {
        t = ((x - f.cx) * f.sa + (y - f.cy) * f.ca) / f.len + 0.5;
    }
    return lut_at(f.ramp, f.n, t);
}

// ---- Glyph-cache path

struct ClipState {
    bool fast;
    int64_t in_x0, in_y0, in_x1, in_y1;  // whole pixels inside the clip
    int64_t cx0, cy0, cx1, cy1;          // pixels the clip touches
};

ClipState clip_state(const Canvas& cv) {
    ClipState s;
    s.fast = canvas::clip_simple(cv);
    canvas::clip_inner(cv, s.in_x0, s.in_y0, s.in_x1, s.in_y1);
    s.cx0 = clampi(0, cv.width, ffloor(canvas::clip_x0(cv)));
    s.cy0 = clampi(0, cv.height, ffloor(canvas::clip_y0(cv)));
    s.cx1 = clampi(0, cv.width, fceil2(canvas::clip_x1(cv)));
    s.cy1 = clampi(0, cv.height, fceil2(canvas::clip_y1(cv)));
    return s;
}

int64_t phase4(double v, double whole) {
    double f = (v - whole) * subpx_f();
    if (!(f > 0)) return 0;
    return f >= 3 ? 3 : int64_t(f);
}

// One mask byte over the pixel at px: what the general copy stores for it.
inline void blend_one(Canvas& cv, uint8_t* px, uint32_t color, uint32_t b) {
    const uint32_t d = canvas::load_px(px);
    if (d == cv.memo_back) canvas::store_px(px, canvas::memo_word(cv, b));
    else canvas::store_px(px, b == 255 ? canvas::over_word(d, color) : canvas::blend_byte_word(d, color, b));
}

// Four mask bytes (packed in ws, first in the low byte) over the four pixels at px; false when
// not all four pixels lay on the memo's backdrop. Those that do (the common case: text over a
// plain background) take their words from the memo alone, weight 0 giving the backdrop back;
// with a full memo, without a test. Word-sized loads and stores only: a wide load over pixels
// just stored word by word stalls.
template <bool FULL>
inline bool blend_four(Canvas& cv, uint8_t* px, uint32_t color, uint32_t ws) {
    const uint32_t back = cv.memo_back;
    const uint32_t d0 = canvas::load_px(px), d1 = canvas::load_px(px + 4), d2 = canvas::load_px(px + 8),
                   d3 = canvas::load_px(px + 12);
    if (((d0 ^ back) | (d1 ^ back) | (d2 ^ back) | (d3 ^ back)) == 0) {
        for (int k = 0; k < 4; k++) {
            const uint32_t b = (ws >> (8 * k)) & 255;
            canvas::store_px(px + 4 * k, FULL ? uint32_t(cv.memo[b]) : canvas::memo_word(cv, b));
        }
        return true;
    }
    for (int k = 0; k < 4; k++) {
        const uint32_t b = (ws >> (8 * k)) & 255;
        if (b) blend_one(cv, px + 4 * k, color, b);
    }
    return false;
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "mask bytes are read four to a word, first lowest");

// Of four bytes in a word, each that is not 0 as its high bit set.
inline uint32_t set_bytes(uint32_t v) {
    constexpr uint32_t LOW7 = 0x7F7F7F7Fu;
    return (((v & LOW7) + LOW7) | v) & ~LOW7;
}

// How many bytes of a word have their high bit set.
inline uint32_t count_high(uint32_t h) { return ((h >> 7) * 0x01010101u) >> 24; }

// Of n mask bytes, how many are not 0 (touched) and how many are 128 or more (inked).
void count_mask(const uint8_t* m, int64_t n, uint64_t& touched, uint64_t& inked) {
    int64_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1);
    __m128i t = zero, k = zero;
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + i));
        t = _mm_add_epi64(t, _mm_sad_epu8(_mm_andnot_si128(_mm_cmpeq_epi8(v, zero), one), zero));
        k = _mm_add_epi64(k, _mm_sad_epu8(_mm_and_si128(_mm_srli_epi16(v, 7), one), zero));
    }
    touched += uint64_t(_mm_cvtsi128_si64(t)) + uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(t, t)));
    inked += uint64_t(_mm_cvtsi128_si64(k)) + uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(k, k)));
#endif
    for (; i + 4 <= n; i += 4) {
        uint32_t v;
        __builtin_memcpy(&v, m + i, 4);
        touched += count_high(set_bytes(v));
        inked += count_high(v & 0x80808080u);
    }
    for (; i < n; i++) {
        touched += m[i] != 0;
        inked += m[i] >= 128;
    }
}

// Eight pixels at px under eight mask bytes (m, first lowest), each blend_byte_word of its own
// backdrop: weight 0 gives the backdrop back and 255 over_word's word, so no weight needs its
// own case. With W the colour's alpha times the weight, a channel D becomes
// D + floor((2 (S - D) W + 65025) / 130050): the product in one multiply-add of 16-bit halves
// (W split into two halves below 2^15), the division, of a dividend made positive and below 2^26,
// a multiply by 67636241 and a shift by 43 (exact there).
#if defined(__x86_64__)
__attribute__((target("avx2"), always_inline)) inline void blend_eight_avx2(uint8_t* px, uint64_t m, __m256i src,
                                                                            uint32_t alpha) {
    const __m256i bias = _mm256_set1_epi32(65025 + 256 * 130050);
    const __m256i magic = _mm256_set1_epi64x(67636241);
    const __m256i k256 = _mm256_set1_epi32(256), zero = _mm256_setzero_si256();
    const __m256i w = _mm256_mullo_epi32(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(int64_t(m))),
                                         _mm256_set1_epi32(int(alpha)));
    const __m256i half = _mm256_srli_epi32(w, 1);
    const __m256i halves = _mm256_or_si256(half, _mm256_slli_epi32(_mm256_sub_epi32(w, half), 16));
    // The unpacks stay within 128-bit halves: the channels of pixels 0 1 | 4 5 and 2 3 | 6 7 as
    // 16-bit values, then each differences' vector holds one pixel a half, its channels doubled.
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px));
    const __m256i dlo = _mm256_unpacklo_epi8(d, zero), dhi = _mm256_unpackhi_epi8(d, zero);
    const __m256i clo = _mm256_sub_epi16(src, dlo), chi = _mm256_sub_epi16(src, dhi);
    const __m256i cc[4] = {_mm256_unpacklo_epi16(clo, clo), _mm256_unpackhi_epi16(clo, clo),
                           _mm256_unpacklo_epi16(chi, chi), _mm256_unpackhi_epi16(chi, chi)};
    __m256i q[4];
    // Weight k in each half: pixel k's in the low one, pixel k + 4's in the high one.
    const __m256i wks[4] = {_mm256_shuffle_epi32(halves, 0x00), _mm256_shuffle_epi32(halves, 0x55),
                            _mm256_shuffle_epi32(halves, 0xAA), _mm256_shuffle_epi32(halves, 0xFF)};
    for (int k = 0; k < 4; k++) {
        // cc[k] holds pixels k and k + 4.
        const __m256i wk = wks[k];
        const __m256i x = _mm256_add_epi32(_mm256_slli_epi32(_mm256_madd_epi16(cc[k], wk), 1), bias);
        const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(x, magic), 43);
        const __m256i odd = _mm256_srli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(x, 32), magic), 43);
        q[k] = _mm256_sub_epi32(_mm256_or_si256(even, _mm256_slli_epi64(odd, 32)), k256);
    }
    // The packs undo the unpacks: the changes come back in the backdrop's order.
    const __m256i lo = _mm256_add_epi16(dlo, _mm256_packs_epi32(q[0], q[1]));
    const __m256i hi = _mm256_add_epi16(dhi, _mm256_packs_epi32(q[2], q[3]));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(px), _mm256_packus_epi16(lo, hi));
}

// A colour's channels for blend_eight_avx2 as 16-bit values (255 for alpha), four times.
__attribute__((target("avx2"))) inline __m256i blend_source(uint32_t color) {
    const short r = short(canvas::color_r(color)), g = short(canvas::color_g(color)),
                b = short(canvas::color_b(color));
    return _mm256_setr_epi16(r, g, b, 255, r, g, b, 255, r, g, b, 255, r, g, b, 255);
}

// blend_eight_avx2 from a colour word: vectors do not cross into code built without AVX.
__attribute__((target("avx2"))) void blend_eight_color_avx2(uint8_t* px, uint64_t m, uint32_t color) {
    blend_eight_avx2(px, m, blend_source(color), canvas::color_a(color));
}

// blend_rows for a wide mask (a shadow's block), eight pixels a step through blend_eight_avx2,
// or through the full memo where all eight lie on its backdrop: one test of eight pixels, not
// the memo's test of each entry, which costs more than the blend where shadows overlap.
__attribute__((target("avx2"))) void blend_rows_wide_avx2(Canvas& cv, uint32_t color, const uint8_t* mask,
                                                          uint8_t* base, int64_t w, int64_t r0, int64_t r1,
                                                          int64_t k0, int64_t k1) {
    const __m256i src = blend_source(color);
    const uint32_t alpha = canvas::color_a(color);
    const __m256i back = _mm256_set1_epi32(int(cv.memo_back));
    const int* const memo = reinterpret_cast<const int*>(cv.memo);  // words at the even ints
    const bool full = cv.memo_full != 0;
    for (int64_t r = r0; r < r1; r++) {
        const uint8_t* row = mask + r * w;
        uint8_t* line = base + r * cv.width * 4;
        // Eight pixels wholly on the memo's backdrop (a shadow's rows away from the line before)
        // take their words from the full memo.
        int64_t col = k0;
        for (; col + 8 <= k1; col += 8) {
            uint64_t v;
            __builtin_memcpy(&v, row + col, 8);
            if (!v) continue;
            uint8_t* const px = line + col * 4;
            const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px));
            if (full && _mm256_movemask_epi8(_mm256_cmpeq_epi32(d, back)) == -1) {
                // Eight plain loads and stores: a gather costs more than they do.
                for (int k = 0; k < 8; k++) __builtin_memcpy(px + 4 * k, memo + 2 * ((v >> (8 * k)) & 0xFF), 4);
                continue;
            }
            blend_eight_avx2(px, v, src, alpha);
        }
        for (; col < k1; col++)
            if (row[col]) blend_one(cv, line + col * 4, color, row[col]);
    }
}
#endif

// Masks at least this wide (shadow blocks) are copied eight pixels a step; a glyph's pixels are
// read back a word at a time, since its neighbour has just stored them word by word.
constexpr int64_t WIDE_MASK = 64;

// Entries met before the memo is filled whole: a colour drawn only a few glyphs long (a link, a
// highlighted word) is not worth the 254 blends.
constexpr uint32_t MEMO_COMPLETE_AT = 24;

template <bool FULL>
void blend_rows(Canvas& cv, uint32_t color, const uint8_t* mask, uint8_t* base, int64_t w, int64_t r0, int64_t r1,
                int64_t k0, int64_t k1, uint64_t& fast, uint64_t& slow) {
    for (int64_t r = r0; r < r1; r++) {
        const uint8_t* row = mask + r * w;
        uint8_t* line = base + r * cv.width * 4;
        int64_t col = k0;
        for (; col + 4 <= k1; col += 4) {
            uint32_t v;
            __builtin_memcpy(&v, row + col, 4);
            if (!v) continue;
            (blend_four<FULL>(cv, line + col * 4, color, v) ? fast : slow)++;
        }
        for (; col < k1; col++)
            if (row[col]) blend_one(cv, line + col * 4, color, row[col]);
    }
}

// The copy of a solid-coloured mask whose window lies wholly inside an unmasked, normally blended
// clip: the same pixels as the general copy, four mask bytes a step, empty steps skipped.
void copy_mask_inside(Painter& p, uint32_t color, const uint8_t* mask, int64_t X, int64_t Y, int64_t w, int64_t r0,
                      int64_t r1, int64_t k0, int64_t k1) {
    Canvas& cv = p.canvas;
    uint64_t inked = 0, touched = 0;
    if (k0 == 0 && k1 == w) count_mask(mask + r0 * w, (r1 - r0) * w, touched, inked);
    else
        for (int64_t r = r0; r < r1; r++) count_mask(mask + r * w + k0, k1 - k0, touched, inked);
    p.glyph_ink += inked;
    counters().mb_in += touched;
    if (canvas::color_a(color) == 0) return;
    canvas::px_add_blend(touched);
    uint8_t* const base = cv.pixels + (Y * cv.width + X) * 4;
    // A new colour starts the memo over the window's first pixel; so does a glyph after one that
    // mostly met another backdrop (text moved onto another background in the same colour).
    if (color != cv.memo_color || p.memo_stale) {
        const uint32_t d = canvas::load_px(base + (r0 * cv.width + k0) * 4);
        if (color != cv.memo_color || d != cv.memo_back) canvas::memo_seat(cv, color, d);
        p.memo_stale = 0;
    }
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && k1 - k0 >= WIDE_MASK) {
        // A block this size is worth the whole memo.
        if (!cv.memo_full) canvas::memo_complete(cv);
        blend_rows_wide_avx2(cv, color, mask, base, w, r0, r1, k0, k1);
        return;
    }
#endif
    uint64_t fast = 0, slow = 0;
    if (cv.memo_full) blend_rows<true>(cv, color, mask, base, w, r0, r1, k0, k1, fast, slow);
    else blend_rows<false>(cv, color, mask, base, w, r0, r1, k0, k1, fast, slow);
    // A memo in steady use is filled whole, so that the copy no longer tests its entries.
    if (!cv.memo_full && cv.memo_filled >= MEMO_COMPLETE_AT && fast > slow) canvas::memo_complete(cv);
    if (slow > fast) p.memo_stale = 1;
}

void copy_mask(Painter& p, const RunCtx& c, const Fill& fill, const ClipState& cs, const uint8_t* mask, int64_t X,
               int64_t Y, int64_t w, int64_t h) {
    Counters& k = counters();
    Canvas& cv = p.canvas;
    k.mgly++;
    int64_t r0 = 0, r1 = h, k0 = 0, k1 = w;
    if (zuschnitt_an()) {
        r0 = imax(0, cs.cy0 - Y), r1 = imin(h, cs.cy1 - Y);
        k0 = imax(0, cs.cx0 - X), k1 = imin(w, cs.cx1 - X);
    }
    if (r1 <= r0 || k1 <= k0) {
        k.mspar += uint64_t(w * h);
        return;
    }
    const uint64_t area = uint64_t((r1 - r0) * (k1 - k0));
    k.mzell += area;
    k.mspar += uint64_t(w * h) - area;
    const bool opaque = c.cmd->opacity >= 1;
    if (cs.fast && !fill.grad && X + k0 >= cs.in_x0 && X + k1 <= cs.in_x1 && Y + r0 >= cs.in_y0 &&
        Y + r1 <= cs.in_y1) {
        copy_mask_inside(p, opaque ? fill.color : with_alpha(fill.color, c.cmd->opacity), mask, X, Y, w, r0, r1, k0,
                         k1);
        return;
    }
    for (int64_t r = r0; r < r1; r++) {
        const int64_t yy = Y + r;
        const uint8_t* row = mask + r * w;
        for (int64_t col = k0; col < k1; col++) {
            const uint32_t b = row[col];
            if (b == 0) continue;
            const double a = canvas::f255(cv, b);
            if (a > 0.5) p.glyph_ink++;
            const int64_t xx = X + col;
            uint32_t color = fill.grad ? fill_at(fill, double(xx) + 0.5, double(yy) + 0.5) : fill.color;
            if (xx < 0 || yy < 0) continue;
            if (!opaque) color = with_alpha(color, c.cmd->opacity);
            if (cs.fast && xx >= cs.in_x0 && xx < cs.in_x1 && yy >= cs.in_y0 && yy < cs.in_y1) {
                k.mb_in++;
                if (canvas::color_a(color) == 0) continue;
                canvas::px_add_blend(1);
                uint8_t* px = cv.pixels + (yy * cv.width + xx) * 4;
                if (b == 255) canvas::store_px(px, canvas::over_word(canvas::load_px(px), color));
                else canvas::store_px(px, canvas::blend_byte_memo(cv, canvas::load_px(px), color, b));
            } else {
                k.mb_cv++;
                canvas::canvas_blend(cv, xx, yy, color, a);
            }
        }
    }
}

// Rasterises one glyph into a coverage mask in color_buf; false when it is too large or raster_b
// cannot hold it.
bool build_mask(Painter& p, const RunCtx& c, const GlyphAt& g, double gx, double gy, int32_t* left, int32_t* top,
                int64_t* mw, int64_t* mh) {
    const Font& font = *g.font;
    double X0, X1, Y0, Y1;
    uint64_t goff = 0, glen = 0;
    if (ttf::font_outline_kind(font) == ttf::OUTLINE_GLYF && g.glyph < ttf::font_num_glyphs(font) &&
        ttf::glyph_range(font, g.glyph, &goff, &glen) && glen >= 10) {
        X0 = gx + double(ttf::rds16(font, goff + 2)) * g.s;
        X1 = gx + double(ttf::rds16(font, goff + 6)) * g.s;
        Y0 = gy - double(ttf::rds16(font, goff + 8)) * g.s;
        Y1 = gy - double(ttf::rds16(font, goff + 4)) * g.s;
    } else {
        X0 = gx - c.px, X1 = gx + 2 * c.px, Y0 = gy - 2 * c.px, Y1 = gy + c.px;
    }
    X1 += g.bx;
    if (g.sh != 0) {
        const double D = fabs2(g.sh) * (Y1 - Y0) + 1;
        X0 -= D;
        X1 += D;
    }
    const double fx0 = ffloor(X0 - 2), fy0 = ffloor(Y0 - 2), fx1 = fceil2(X1 + 2), fy1 = fceil2(Y1 + 2);
    // Sides beyond the cap would not fit the buffer anyway; this also keeps the products small.
    if (!(fx1 - fx0 <= double(MASK_MAX_PIXELS)) || !(fy1 - fy0 <= double(MASK_MAX_PIXELS))) return false;
    const int64_t ix0 = int64_t(fx0), iy0 = int64_t(fy0);
    const int64_t w = imax(1, int64_t(fx1) - ix0), h = imax(1, int64_t(fy1) - iy0);
    if (uint64_t(w) * uint64_t(h) > MASK_MAX_PIXELS) return false;
    Raster& rb = p.raster_b;
    if (!raster::raster_begin(rb, w, h, double(ix0), double(iy0))) return false;
    fitted_outline(p, rb, font, g.glyph, c.px, gx, gy, g.s, 1, 0, g.sh, 1);
    if (g.bx != 0) fitted_outline(p, rb, font, g.glyph, c.px, gx + g.bx, gy, g.s, 1, 0, g.sh, 1);
    raster::raster_finish_mask(rb, p.color_buf, w);
    *left = int32_t(ix0);
    *top = int32_t(iy0);
    *mw = w;
    *mh = h;
    mask_crop(p.color_buf, left, top, mw, mh);
    return true;
}

// ---- General path

// The glyphs of the run into the raster, whose window spans device columns win_x0 to win_x1:
// untransformed, those whose pen lies far outside it are only advanced over.
void draw_run_outlines(Painter& p, const RunCtx& c, TextWalk w, Raster& ra, double win_x0, double win_x1) {
    double a = 1, b = 0, cc = 0, d = 1, e = 0, f = 0;
    if (p.has_xf) a = p.xf[0], b = p.xf[1], cc = p.xf[2], d = p.xf[3], e = p.xf[4], f = p.xf[5];
    const uint32_t count = c.run->count;
    const double reach = INK_REACH_EMS * c.px;
    const bool cull = !p.has_xf && c.ls >= 0;
    while (w.index < count) {
        if (cull && w.pen > win_x1 + reach) break;
        const uint32_t cp = cp_at(c, w.index);
        w.index++;
        if (ignorable(cp)) continue;
        GlyphAt g;
        if (!glyph_at(c, w, cp, metrics::fm_pick(c.fs, c.req, cp), g)) continue;
        if (cull && g.t + g.bx + reach < win_x0) {
            advance(c, w, g, cp);
            continue;
        }
        const double m00 = a, m01 = -b, m10 = a * g.sh - cc, m11 = d - b * g.sh;
        for (int pass = 0; pass < (g.bx != 0 ? 2 : 1); pass++) {
            const double t = g.t + (pass ? g.bx : 0.0);
            const double X = p.has_xf ? a * t + cc * c.y + e : t, Y = p.has_xf ? b * t + d * c.y + f : c.y;
            // Rotated or skewed text has no pixel rows to fit to; the rest (shadows, large glyphs,
            // scaled text) is fitted as the cached masks are, at its device size.
            if (b != 0 || cc != 0 || !(d > 0))
                (void)ttf::outline_at(*g.font, g.glyph, ra, p.glyph_buf, GLYPH_BUF_BYTES, 0, X, Y, g.s, m00, m01, m10,
                                      m11, 0, 0);
            else
                fitted_outline(p, ra, *g.font, g.glyph, c.px * d, X, Y, g.s, m00, m01, m10, m11);
        }
        advance(c, w, g, cp);
    }
}

// Rasterises the run from `w` on over its whole device extent (in tiles when the cell buffer is
// smaller), blurs it, and blends the pixels inside the clip. The raster windows depend only on
// the extent, so a blurred pixel has one value whichever slice of rows asks for it.
void paint_general(Painter& p, const RunCtx& c, const TextWalk& w, double blur, double dx0, double dy0, double dx1,
                   double dy1, bool shadow) {
    const Canvas& cv = p.canvas;
    const double fx0 = ffloor(dx0), fy0 = ffloor(dy0), fx1 = fceil2(dx1), fy1 = fceil2(dy1);
    if (!(fx0 < fx1) || !(fy0 < fy1)) return;
    const int64_t ex0 = int64_t(fx0), ey0 = int64_t(fy0), ex1 = int64_t(fx1), ey1 = int64_t(fy1);
    const int64_t sx0 = imax(ex0, clampi(0, cv.width, ffloor(canvas::clip_x0(cv))));
    const int64_t sy0 = imax(ey0, clampi(0, cv.height, ffloor(canvas::clip_y0(cv))));
    const int64_t sx1 = imin(ex1, clampi(0, cv.width, fceil2(canvas::clip_x1(cv))));
    const int64_t sy1 = imin(ey1, clampi(0, cv.height, fceil2(canvas::clip_y1(cv))));
    if (sx1 <= sx0 || sy1 <= sy0) return;
    const int64_t k = blur > 0 ? box_size(blur) : 0;
    // Unblurred coverage is local to its pixel, so only the visible part is rasterised.
    const int64_t rx0 = k > 0 ? ex0 : sx0, ry0 = k > 0 ? ey0 : sy0;
    const int64_t rx1 = k > 0 ? ex1 : sx1, ry1 = k > 0 ? ey1 : sy1;
    const Tiling t = choose_tiles(p, rx1 - rx0, ry1 - ry0, k);
    if (!t.ok) return;
    Fill fill;
    fill_setup(p, c, fill, !shadow);
    const uint32_t solid = with_alpha(fill.color, c.cmd->opacity);
    const bool plain = canvas::clip_simple(cv);
    int64_t in_x0 = 0, in_y0 = 0, in_x1 = 0, in_y1 = 0;
    canvas::clip_inner(cv, in_x0, in_y0, in_x1, in_y1);
    Raster& ra = p.raster_a;
    const int64_t tr0 = (sy0 - ry0) / t.th, tr1 = (sy1 - 1 - ry0) / t.th;
    const int64_t tc0 = (sx0 - rx0) / t.tw, tc1 = (sx1 - 1 - rx0) / t.tw;
    for (int64_t tr = tr0; tr <= tr1; tr++) {
        const int64_t ty0 = ry0 + tr * t.th, ty1 = imin(ty0 + t.th, ry1);
        for (int64_t tc = tc0; tc <= tc1; tc++) {
            const int64_t tx0 = rx0 + tc * t.tw, tx1 = imin(tx0 + t.tw, rx1);
            const int64_t wx0 = imax(rx0, tx0 - t.halo), wy0 = imax(ry0, ty0 - t.halo);
            const int64_t wx1 = imin(rx1, tx1 + t.halo), wy1 = imin(ry1, ty1 + t.halo);
            const int64_t ww = wx1 - wx0, wh = wy1 - wy0;
            if (!raster::raster_begin(ra, ww, wh, double(wx0), double(wy0))) return;
            draw_run_outlines(p, c, w, ra, double(wx0), double(wx1));
            raster::raster_finish(ra);
            if (t.k > 0)
                for (int pass = 0; pass < 3; pass++) blur_pass(p, ww, wh, t.k);
            const int64_t cy0 = imax(ty0, sy0), cy1 = imin(ty1, sy1), cx0 = imax(tx0, sx0), cx1 = imin(tx1, sx1);
            for (int64_t py = cy0; py < cy1; py++) {
                const double* row = raster::raster_cov_row(ra, py - wy0);
                // The stretch of the row wholly inside a plain clip skips the per-pixel clip test.
                const bool plain_row = plain && py >= in_y0 && py < in_y1;
                const int64_t px0 = plain_row ? imax(cx0, in_x0) : cx1, px1 = plain_row ? imin(cx1, in_x1) : cx1;
                for (int64_t pxl = cx0; pxl < cx1; pxl++) {
                    const double cov = row[pxl - wx0];
                    if (!(cov > 0)) continue;
                    if (cov > 0.5) p.glyph_ink++;
                    const uint32_t color =
                        fill.grad ? with_alpha(fill_at(fill, double(pxl) + 0.5, double(py) + 0.5), c.cmd->opacity)
                                  : solid;
                    if (pxl >= px0 && pxl < px1) canvas::blend_plain(p.canvas, pxl, py, color, cov);
                    else canvas::canvas_blend(p.canvas, pxl, py, color, cov);
                }
            }
        }
    }
}


// ---- Transformed text and text shadows through the cache

// A transform without rotation, skew or scale: text moves by it and takes the plain cache path.
bool xf_translation(const Painter& p) {
    return p.has_xf && p.xf[0] == 1 && p.xf[1] == 0 && p.xf[2] == 0 && p.xf[3] == 1;
}

// The key of a glyph mask drawn under a linear map: the plain key mixed with the map's four
// entries into 63 bits (two maps share a key with a chance of about 2^-63, as colour keys do).
uint64_t xf_key(uint64_t key, const double* m) {
    uint64_t h = gcache::streu(key);
    for (int i = 0; i < 4; i++) {
        uint64_t bits;
        __builtin_memcpy(&bits, &m[i], 8);
        h = gcache::streu(h ^ bits);
    }
    return gcache::KEY_TOP | (h & ~gcache::KEY_TOP);
}

// One glyph's mask under the linear part of the transform, its origin at the device point
// (gx, gy) within the first pixel; false when too large or raster_b refuses it.
bool build_mask_xf(Painter& p, const RunCtx& c, const GlyphAt& g, double gx, double gy, int32_t* left, int32_t* top,
                   int64_t* mw, int64_t* mh) {
    const Font& font = *g.font;
    const double a = p.xf[0], b = p.xf[1], cc = p.xf[2], d = p.xf[3];
    double X0, X1, Y0, Y1;  // page offsets from the pen
    uint64_t goff = 0, glen = 0;
    if (ttf::font_outline_kind(font) == ttf::OUTLINE_GLYF && g.glyph < ttf::font_num_glyphs(font) &&
        ttf::glyph_range(font, g.glyph, &goff, &glen) && glen >= 10) {
        X0 = double(ttf::rds16(font, goff + 2)) * g.s;
        X1 = double(ttf::rds16(font, goff + 6)) * g.s;
        Y0 = -double(ttf::rds16(font, goff + 8)) * g.s;
        Y1 = -double(ttf::rds16(font, goff + 4)) * g.s;
    } else {
        X0 = -c.px, X1 = 2 * c.px, Y0 = -2 * c.px, Y1 = c.px;
    }
    X1 += g.bx;
    if (g.sh != 0) {
        const double D = fabs2(g.sh) * (Y1 - Y0) + 1;
        X0 -= D;
        X1 += D;
    }
    double lo_x = 0, lo_y = 0, hi_x = 0, hi_y = 0;
    const double xs[4] = {X0, X1, X1, X0}, ys[4] = {Y0, Y0, Y1, Y1};
    for (int i = 0; i < 4; i++) {
        const double u = gx + a * xs[i] + cc * ys[i], v = gy + b * xs[i] + d * ys[i];
        if (i == 0 || u < lo_x) lo_x = u;
        if (i == 0 || u > hi_x) hi_x = u;
        if (i == 0 || v < lo_y) lo_y = v;
        if (i == 0 || v > hi_y) hi_y = v;
    }
    const double fx0 = ffloor(lo_x - 2), fy0 = ffloor(lo_y - 2), fx1 = fceil2(hi_x + 2), fy1 = fceil2(hi_y + 2);
    if (!(fx1 - fx0 <= double(MASK_MAX_PIXELS)) || !(fy1 - fy0 <= double(MASK_MAX_PIXELS))) return false;
    const int64_t ix0 = int64_t(fx0), iy0 = int64_t(fy0);
    const int64_t w = imax(1, int64_t(fx1) - ix0), h = imax(1, int64_t(fy1) - iy0);
    if (uint64_t(w) * uint64_t(h) > MASK_MAX_PIXELS) return false;
    Raster& rb = p.raster_b;
    if (!raster::raster_begin(rb, w, h, double(ix0), double(iy0))) return false;
    const double m00 = a, m01 = -b, m10 = a * g.sh - cc, m11 = d - b * g.sh;
    for (int pass = 0; pass < (g.bx != 0 ? 2 : 1); pass++) {
        const double X = gx + (pass ? a * g.bx : 0.0), Y = gy + (pass ? b * g.bx : 0.0);
        // As on the general path: scaled text is fitted to whole pixel rows at its device size,
        // rotated or skewed text has no rows to fit to.
        if (b != 0 || cc != 0 || !(d > 0))
            (void)ttf::outline_at(font, g.glyph, rb, p.glyph_buf, GLYPH_BUF_BYTES, 0, X, Y, g.s, m00, m01, m10, m11, 0,
                                  0);
        else
            fitted_outline(p, rb, font, g.glyph, c.px * d, X, Y, g.s, m00, m01, m10, m11);
    }
    raster::raster_finish_mask(rb, p.color_buf, w);
    *left = int32_t(ix0);
    *top = int32_t(iy0);
    *mw = w;
    *mh = h;
    mask_crop(p.color_buf, left, top, mw, mh);
    return true;
}

// Text under a transform with a linear part (scale, rotation, skew) through the cache: each
// glyph's mask is drawn once under that map at a quarter-pixel phase of its device position and
// copied like plain text. Outlines only, as on the general path. Answers as
// paint_text_cached_walk, the walk in page pixels.
bool paint_text_xf_walk(Painter& p, const Cmd* cmd, TextWalk& w) {
    RunCtx c;
    if (!run_ctx(p, cmd, c)) return true;
    w = walk_start(c);
    if (!(c.px > 0)) return true;
    const double a = p.xf[0], b = p.xf[1], cc = p.xf[2], d = p.xf[3], e = p.xf[4], f = p.xf[5];
    const double lin[4] = {a, b, cc, d};
    for (int i = 0; i < 6; i++)
        if (!(p.xf[i] > -1e7 && p.xf[i] < 1e7)) return false;
    const uint64_t stamp = font_stamp(c.fs);
    gcache::gcache_bind(p.gcache, stamp);
    const uint32_t ctx = memo_context(p, c, stamp);
    Fill fill;
    fill_setup(p, c, fill, true);
    const ClipState cs = clip_state(p.canvas);
    double qd = c.px * 4 + 0.5;
    const uint32_t q = qd >= 65535 ? 65535 : qd < 1 ? 1 : uint32_t(qd);
    // A glyph whose device pen lies farther from the clip than any ink reaches is only advanced
    // over (a rotated run may come back into view, so the walk goes on).
    const double grow = fmax4(fabs2(a) + fabs2(cc), fabs2(b) + fabs2(d));
    const double reach = INK_REACH_EMS * c.px * grow + 2;
    const double vx0 = double(cs.cx0) - reach, vx1 = double(cs.cx1) + reach;
    const double vy0 = double(cs.cy0) - reach, vy1 = double(cs.cy1) + reach;
    const uint32_t count = c.run->count;
    while (w.index < count) {
        const uint32_t cp = cp_at(c, w.index);
        if (ignorable(cp)) {
            w.index++;
            continue;
        }
        GlyphMemoEntry* memo = glyph_memo(p, ctx, cp);
        const uint32_t pick = memo && memo->ctx == ctx && memo->cp == cp ? memo->pick
                                                                          : metrics::fm_pick(c.fs, c.req, cp);
        GlyphAt g;
        if (!glyph_at_memo(p, ctx, c, w, cp, pick, memo, g)) {
            w.index++;
            continue;
        }
        const double X = a * g.t + cc * c.y + e, Y = b * g.t + d * c.y + f;
        if (!(X > vx0 && X < vx1 && Y > vy0 && Y < vy1)) {
            advance(c, w, g, cp);
            w.index++;
            continue;
        }
        const double fxd = ffloor(X + PHASE_SLACK), fyd = ffloor(Y + PHASE_SLACK);
        const uint32_t xph = uint32_t(phase4(X + PHASE_SLACK, fxd)), yph = uint32_t(phase4(Y + PHASE_SLACK, fyd));
        const uint32_t style = (g.bx != 0 ? gcache::STYLE_BOLD : 0) | (g.sh != 0 ? gcache::STYLE_SLANT : 0);
        const uint64_t key = xf_key(gcache::gcache_key(g.face, g.glyph, q, xph, yph, style), lin);
        int32_t left = 0, top = 0;
        uint32_t bw = 0, bh = 0;
        const uint8_t* mask = gcache::gcache_find(p.gcache, key, &left, &top, &bw, &bh);
        int64_t mw = bw, mh = bh;
        if (!mask) {
            const double gx = double(xph) / subpx_f(), gy = double(yph) / subpx_f();
            if (!build_mask_xf(p, c, g, gx, gy, &left, &top, &mw, &mh)) return false;
            mask = gcache::gcache_put(p.gcache, key, left, top, uint32_t(mw), uint32_t(mh), p.color_buf);
            if (!mask) mask = p.color_buf;
        }
        copy_mask(p, c, fill, cs, mask, int64_t(fxd) + left, int64_t(fyd) + top, mw, mh);
        advance(c, w, g, cp);
        w.index++;
    }
    return true;
}

// out[i] = min(255, out[i] + m[i]) for n bytes, sixteen and four a step.
inline void add_saturating(uint8_t* out, const uint8_t* m, int64_t n) {
    int64_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_adds_epu8(a, b));
    }
    for (; i + 4 <= n; i += 4) {
        int32_t a, b;
        __builtin_memcpy(&a, out + i, 4);
        __builtin_memcpy(&b, m + i, 4);
        const int32_t v = _mm_cvtsi128_si32(_mm_adds_epu8(_mm_cvtsi32_si128(a), _mm_cvtsi32_si128(b)));
        __builtin_memcpy(out + i, &v, 4);
    }
#endif
    for (; i < n; i++) {
        const uint32_t v = uint32_t(out[i]) + m[i];
        out[i] = uint8_t(v > 255 ? 255 : v);
    }
}

// A text shadow through the cache: the run's glyph masks are gathered into one coverage block
// over the pixels that show and the blur's reach around them, blurred with three box passes
// each way in whole numbers, and copied like a glyph. The device pixels shown are
// [sx0, sx1) x [sy0, sy1) of the extent [ex0, ex1) x [ey0, ey1). false (nothing drawn) when the
// block or the blur does not fit this path's buffers, or a glyph cannot be built.
bool paint_shadow_cached(Painter& p, const RunCtx& c, int64_t k, int64_t ex0, int64_t ey0, int64_t ex1, int64_t ey1,
                         int64_t sx0, int64_t sy0, int64_t sx1, int64_t sy1) {
    if (k > SHADOW_BOX_MAX || !p.cells_a || !p.cells_c || !p.line_buf) return false;
    const int64_t r = k >= 2 ? k / 2 : 0;
    const int64_t reach = r > 0 ? 3 * r + 1 : 0;
    // The block: what shows and the blur's reach around it, within the extent (0 beyond it).
    const int64_t wx0 = imax(ex0, sx0 - reach), wy0 = imax(ey0, sy0 - reach);
    const int64_t wx1 = imin(ex1, sx1 + reach), wy1 = imin(ey1, sy1 + reach);
    const int64_t ww = wx1 - wx0, wh = wy1 - wy0;
    if (ww <= 0 || wh <= 0) return true;
    const uint64_t cells = uint64_t(ww) * uint64_t(wh);
    if (cells * 4 > p.cells_bytes || cells > COLOR_BUF_BYTES ||
        uint64_t(ww + 2 * r + 2) * 4 > p.line_bytes)
        return false;
    // The glyphs are gathered as bytes into the third cell buffer, the row sums go into the first
    // and the column sums back into the third.
    uint32_t* acc = reinterpret_cast<uint32_t*>(p.cells_a);
    uint32_t* mid = reinterpret_cast<uint32_t*>(p.cells_c);
    uint8_t* gat = reinterpret_cast<uint8_t*>(p.cells_c);
    raster::raster_dirty(p.raster_a);
    raster::raster_dirty(p.raster_c);
    __builtin_memset(gat, 0, size_t(cells));

    const uint64_t stamp = font_stamp(c.fs);
    gcache::gcache_bind(p.gcache, stamp);
    const uint32_t ctx = memo_context(p, c, stamp);
    const double fyd = ffloor(c.y + PHASE_SLACK);
    const int64_t fy = int64_t(fyd);
    const uint32_t yph = uint32_t(phase4(c.y + PHASE_SLACK, fyd));
    double qd = c.px * 4 + 0.5;
    const uint32_t q = qd >= 65535 ? 65535 : qd < 1 ? 1 : uint32_t(qd);
    const double ink = INK_REACH_EMS * c.px;
    int64_t ink_x0 = ww, ink_x1 = 0, ink_y0 = wh, ink_y1 = 0;
    TextWalk w = walk_start(c);
    const uint32_t count = c.run->count;
    if (!(c.y > -9e15 && c.y < 9e15)) return true;
    while (w.index < count) {
        if (c.ls >= 0 && w.pen > double(wx1) + ink) break;
        const uint32_t cp = cp_at(c, w.index);
        w.index++;
        if (ignorable(cp)) continue;
        GlyphMemoEntry* memo = glyph_memo(p, ctx, cp);
        const uint32_t pick = memo && memo->ctx == ctx && memo->cp == cp ? memo->pick
                                                                          : metrics::fm_pick(c.fs, c.req, cp);
        GlyphAt g;
        if (!glyph_at_memo(p, ctx, c, w, cp, pick, memo, g)) continue;
        if (!(g.t > -9e15 && g.t < 9e15) || g.t + g.bx + ink < double(wx0)) {
            advance(c, w, g, cp);
            continue;
        }
        const double fxd = ffloor(g.t + PHASE_SLACK);
        const uint32_t xph = uint32_t(phase4(g.t + PHASE_SLACK, fxd));
        const uint32_t style = (g.bx != 0 ? gcache::STYLE_BOLD : 0) | (g.sh != 0 ? gcache::STYLE_SLANT : 0);
        const uint64_t key = gcache::gcache_key(g.face, g.glyph, q, xph, yph, style);
        int32_t left = 0, top = 0;
        uint32_t bw = 0, bh = 0;
        const uint8_t* mask = gcache::gcache_find(p.gcache, key, &left, &top, &bw, &bh);
        int64_t mw = bw, mh = bh;
        if (!mask) {
            const double gx = double(xph) / subpx_f(), gy = double(yph) / subpx_f();
            if (!build_mask(p, c, g, gx, gy, &left, &top, &mw, &mh)) return false;
            mask = gcache::gcache_put(p.gcache, key, left, top, uint32_t(mw), uint32_t(mh), p.color_buf);
            if (!mask) mask = p.color_buf;
        }
        // Overlapping glyphs add up to full coverage, as their union would.
        const int64_t X = int64_t(fxd) + left - wx0, Y = fy + top - wy0;
        const int64_t r0 = imax(0, -Y), r1 = imin(mh, wh - Y), k0 = imax(0, -X), k1 = imin(mw, ww - X);
        if (r0 < r1 && k0 < k1) {
            int64_t row = r0;
#if defined(__SSE2__)
            // A glyph at most sixteen columns wide takes one vector a row: the bytes past its
            // columns (the mask's next row) are masked to 0, and adding 0 leaves the block's
            // bytes as they are. Rows whose sixteen bytes would pass either block's end take
            // the plain loop.
            if (k1 - k0 <= 16) {
                const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
                const __m128i keep = _mm_cmpgt_epi8(_mm_set1_epi8(char(k1 - k0)), index);
                for (; row < r1; row++) {
                    const uint64_t mo = uint64_t(row * mw + k0), go = uint64_t((Y + row) * ww + X + k0);
                    if (mo + 16 > uint64_t(mw * mh) || go + 16 > cells) break;
                    const __m128i m = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + mo)), keep);
                    __m128i* const gp = reinterpret_cast<__m128i*>(gat + go);
                    _mm_storeu_si128(gp, _mm_adds_epu8(_mm_loadu_si128(gp), m));
                }
            }
#endif
            for (; row < r1; row++)
                add_saturating(gat + (Y + row) * ww + X + k0, mask + row * mw + k0, k1 - k0);
            ink_x0 = imin(ink_x0, X + k0), ink_x1 = imax(ink_x1, X + k1);
            ink_y0 = imin(ink_y0, Y + r0), ink_y1 = imax(ink_y1, Y + r1);
        }
        advance(c, w, g, cp);
    }
    if (ink_x1 <= ink_x0 || ink_y1 <= ink_y0) return true;

    // The blur: along the rows with ink (the others stay 0), then down the columns and rows the
    // row passes reached, with the row sums brought to 4 fraction bits in between so that the
    // column sums stay below 2^31. Whole numbers and one float rounding a cell: a pixel's value
    // does not depend on where the block begins.
    int64_t hx0 = ink_x0, hx1 = ink_x1, vy0 = ink_y0, vy1 = ink_y1;
    if (r > 0) {
        hx0 = imax(0, ink_x0 - 3 * r), hx1 = imin(ww, ink_x1 + 3 * r);
        vy0 = imax(0, ink_y0 - 3 * r), vy1 = imin(wh, ink_y1 + 3 * r);
    }
    // The mask copied: what shows of the cells the blur reached.
    const int64_t ox0 = imax(sx0, wx0 + hx0), ox1 = imin(sx1, wx0 + hx1);
    const int64_t oy0 = imax(sy0, wy0 + vy0), oy1 = imin(sy1, wy0 + vy1);
    if (ox1 <= ox0 || oy1 <= oy0) return true;
    const int64_t ow = ox1 - ox0, oh = oy1 - oy0;
    uint8_t* out = p.color_buf;
    if (r > 0) {
        const ShadowBlur j{acc, gat, mid, reinterpret_cast<uint32_t*>(p.line_buf), out, ww, r, hx0, hx1, vy0, vy1,
                           ink_y0, ink_y1, ox0 - wx0, oy0 - wy0, ow, oh, int64_t(p.line_bytes / 4)};
        shadow_blur(j);
    } else {
        for (int64_t y = 0; y < oh; y++)
            __builtin_memcpy(out + y * ow, gat + (oy0 - wy0 + y) * ww + (ox0 - wx0), size_t(ow));
    }
    Fill fill;
    fill_setup(p, c, fill, false);
    copy_mask(p, c, fill, clip_state(p.canvas), out, ox0, oy0, ow, oh);
    return true;
}

}  // namespace

// Cuts a w x h mask down to the rows and columns with ink (one empty byte when it has none),
// its width rounded up to a multiple of four where the rows have room, so that copies run four
// bytes a step; moves left and top with it. The bytes left out are 0 and draw nothing.
void mask_crop(uint8_t* mask, int32_t* left, int32_t* top, int64_t* mw, int64_t* mh) {
    const int64_t w = *mw, h = *mh;
    int64_t x0 = w, x1 = 0, y0 = h, y1 = 0;
    for (int64_t r = 0; r < h; r++) {
        const uint8_t* row = mask + r * w;
        int64_t a = 0, b = w;
        while (a < w && row[a] == 0) a++;
        if (a == w) continue;
        while (row[b - 1] == 0) b--;
        x0 = imin(x0, a), x1 = imax(x1, b);
        y0 = imin(y0, r), y1 = r + 1;
    }
    if (y0 >= y1) {
        mask[0] = 0;
        *mw = 1, *mh = 1;
        return;
    }
    int64_t cw = (x1 - x0 + 3) & ~int64_t(3);
    if (cw > w) cw = x1 - x0;
    if (x0 + cw > w) x0 = w - cw;  // the rounded width reaches back over empty columns
    for (int64_t r = y0; r < y1; r++) __builtin_memmove(mask + (r - y0) * cw, mask + r * w + x0, size_t(cw));
    *left += int32_t(x0);
    *top += int32_t(y0);
    *mw = cw;
    *mh = y1 - y0;
}

void blend_eight(uint8_t* px, const uint8_t* mask, uint32_t color) {
    uint64_t m;
    __builtin_memcpy(&m, mask, 8);
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) {
        blend_eight_color_avx2(px, m, color);
        return;
    }
#endif
    for (int k = 0; k < 8; k++)
        canvas::store_px(px + 4 * k, canvas::blend_byte_word(canvas::load_px(px + 4 * k), color, mask[k]));
}

uint32_t chain_char(const Node* text, uint64_t index) {
    if (!text || text->kind != node::KIND_TEXT) return 0;
    const Chain* data = static_cast<const Text*>(text)->data;
    if (!data || index >= data->len) return 0;
    return node::chain_at(data, index);
}

int32_t paint_kern(const FontSet* set, uint32_t pick, const Font& font, uint32_t prev_cp, uint32_t cp,
                   uint32_t prev_glyph, uint32_t glyph) {
    if (g_kern_direkt == 1) return ttf::font_kern(font, prev_glyph, glyph);
    return set ? metrics::fm_kern_units(*set, pick, prev_cp, cp) : 0;
}

void painter_kern_store(int32_t on) { g_kern_direkt = on == 0 ? 1 : 0; }
bool kern_direct() { return g_kern_direkt == 1; }

uint64_t font_stamp(const FontSet* set) {
    if (!set) return 0;
    uint64_t h = gcache::streu(reinterpret_cast<uintptr_t>(set) ^ (set->count << 56));
    const uint64_t n = set->count < metrics::FACES_MAX ? set->count : metrics::FACES_MAX;
    for (uint64_t i = 0; i < n; i++) {
        const Font& f = set->faces[i].font;
        h = gcache::streu(h ^ reinterpret_cast<uintptr_t>(f.data));
        h = gcache::streu(h ^ f.len ^ (uint64_t(f.upem) << 40));
    }
    return h | 1;  // never 0, the stamp of an unbound cache
}

bool paint_text_cached(Painter& p, const Cmd* cmd) {
    TextWalk w;
    return paint_text_cached_walk(p, cmd, w);
}

bool paint_text_cached_walk(Painter& p, const Cmd* cmd, TextWalk& w) {
    RunCtx c;
    if (!run_ctx(p, cmd, c)) return true;
    move_ctx(p, c);
    w = walk_start(c);
    if (!(c.px > 0)) return true;
    const uint64_t stamp = font_stamp(c.fs);
    gcache::gcache_bind(p.gcache, stamp);
    const uint32_t ctx = memo_context(p, c, stamp);
    Fill fill;
    fill_setup(p, c, fill, true);
    const ClipState cs = clip_state(p.canvas);
    const double fyd = ffloor(c.y + PHASE_SLACK);
    const int64_t fy = int64_t(fyd);
    const uint32_t yph = uint32_t(phase4(c.y + PHASE_SLACK, fyd));
    double qd = c.px * 4 + 0.5;
    const uint32_t q = qd >= 65535 ? 65535 : qd < 1 ? 1 : uint32_t(qd);
    const uint32_t count = c.run->count;
    const FontSet& fs = *c.fs;
    // A long unbroken run reaches far past the slice: once its pen is beyond the clip's right
    // edge no later glyph shows (the pen only moves right without negative letter-spacing).
    const double pen_stop = c.ls >= 0 ? double(cs.cx1) + INK_REACH_EMS * c.px : 9e18;
    while (w.index < count) {
        if (w.pen > pen_stop) {
            w.index = count;
            break;
        }
        const uint32_t cp = cp_at(c, w.index);
        if (ignorable(cp)) {
            w.index++;
            continue;
        }
        const uint32_t next = w.index + 1 < count ? cp_at(c, w.index + 1) : 0;
        GlyphMemoEntry* memo = glyph_memo(p, ctx, cp);
        const uint32_t pick0 = memo && memo->ctx == ctx && memo->cp == cp ? memo->pick
                                                                           : metrics::fm_pick(c.fs, c.req, cp);
        uint32_t pick = pick0;
        const uint32_t face0 = pick & metrics::FACE_INDEX_MASK;
        const bool colour0 = face0 < fs.count && fs.faces[face0].colour != 0;
        if (!(cp >= 0x231A && colour0) && w.index + 1 < count && next == 0xFE0F) {
            const uint32_t e = metrics::fm_pick_emoji(c.fs, cp);
            if (e != metrics::NO_FACE) pick = e;
        }
        GlyphAt g;
        if (!(pick == pick0 ? glyph_at_memo(p, ctx, c, w, cp, pick, memo, g) : glyph_at(c, w, cp, pick, g))) {
            w.index++;
            continue;
        }
        // A pen or baseline run off to infinity has no pixel to align to; the glyph is not drawn
        // (at pixel 0, where the floor of such a value lands) but still advances.
        if (!(g.t > -9e15 && g.t < 9e15 && c.y > -9e15 && c.y < 9e15)) {
            advance(c, w, g, cp);
            w.index++;
            continue;
        }
        if (fs.faces[g.face].colour != 0) {
            if (w.index + 1 < count) {
                uint32_t cps[LIG_MAX];
                uint32_t n = 0;
                for (; n < LIG_MAX && w.index + n < count; n++) cps[n] = cp_at(c, w.index + n);
                uint32_t lig = 0;
                const uint64_t covered = metrics::fm_emoji_lig(c.fs, pick, cps, n, &lig);
                if (covered >= 2 && covered <= n && lig != 0 &&
                    paint_color_glyph(p, *g.font, g.face, lig, fill.color, cs.cx0, cs.cy0, cs.cx1, cs.cy1, cs.fast,
                                      cs.in_x0, cs.in_y0, cs.in_x1, cs.in_y1, g.t, c.y, c.px, c.cmd->opacity)) {
                    w.pen = g.t + double(ttf::font_advance(*g.font, lig)) * g.s + c.ls;
                    w.prev_glyph = 0, w.prev_cp = 0, w.prev_face = metrics::NO_FACE;
                    w.index += uint32_t(covered);
                    continue;
                }
            }
            if (g.glyph != 0 &&
                paint_color_glyph(p, *g.font, g.face, g.glyph, fill.color, cs.cx0, cs.cy0, cs.cx1, cs.cy1, cs.fast,
                                  cs.in_x0, cs.in_y0, cs.in_x1, cs.in_y1, g.t, c.y, c.px, c.cmd->opacity)) {
                w.pen = g.t + double(ttf::font_advance(*g.font, g.glyph)) * g.s + c.ls;
                w.prev_glyph = g.glyph, w.prev_cp = cp, w.prev_face = g.face;
                w.index++;
                continue;
            }
        }
        const double fxd = ffloor(g.t + PHASE_SLACK);
        const int64_t fx = int64_t(fxd);
        const uint32_t xph = uint32_t(phase4(g.t + PHASE_SLACK, fxd));
        const uint32_t style = (g.bx != 0 ? gcache::STYLE_BOLD : 0) | (g.sh != 0 ? gcache::STYLE_SLANT : 0);
        const uint64_t key = gcache::gcache_key(g.face, g.glyph, q, xph, yph, style);
        int32_t left = 0, top = 0;
        uint32_t bw = 0, bh = 0;
        const uint8_t* mask = gcache::gcache_find(p.gcache, key, &left, &top, &bw, &bh);
        int64_t mw = bw, mh = bh;
        if (!mask) {
            // The mask is drawn at its phase alone, with the pixel position taken out: one glyph
            // rasterised at another whole pixel would differ in the last bits, and the first one
            // drawn decides the cached mask, so a half-covered pixel could round either way
            // depending on which slice of the page painted the glyph first.
            const double gx = double(xph) / subpx_f(), gy = double(yph) / subpx_f();
            if (!build_mask(p, c, g, gx, gy, &left, &top, &mw, &mh)) return false;  // w stays at this glyph
            mask = gcache::gcache_put(p.gcache, key, left, top, uint32_t(mw), uint32_t(mh), p.color_buf);
            if (!mask) mask = p.color_buf;
        }
        copy_mask(p, c, fill, cs, mask, fx + left, fy + top, mw, mh);
        advance(c, w, g, cp);
        w.index++;
    }
    return true;
}

void paint_text(Painter& p, const Cmd* cmd) {
    if (!p.ok) return;
    RunCtx c;
    if (!run_ctx(p, cmd, c)) return;
    const bool shadow = cmd->variant != 0;
    double blur = shadow ? p.scale * cmd->aux1 : 0.0;
    if (!(blur > 0)) blur = 0;
    if (blur > 1e6) blur = 1e6;
    const double m = blur + 2;
    const double l = c.x0 - m - c.px, t = c.y - c.asc - m, r = c.x0 + c.W + m + c.px, b = c.y + c.desc + m;
    double dx0, dy0, dx1, dy1;
    tbounds(p, dx0, dy0, dx1, dy1, l, t, r, b);
    int64_t wx, wy, ww, wh;
    if (!window(p.canvas, wx, wy, ww, wh, dx0, dy0, dx1, dy1)) return;
    TextWalk w = walk_start(c);
    const bool moved = xf_translation(p);
    if (gcache::gcache_ok(p.gcache) && shadow && (!p.has_xf || moved)) {
        const Canvas& cv = p.canvas;
        const double fx0 = ffloor(dx0), fy0 = ffloor(dy0), fx1 = fceil2(dx1), fy1 = fceil2(dy1);
        if (!(fx0 < fx1) || !(fy0 < fy1)) return;
        const int64_t ex0 = int64_t(fx0), ey0 = int64_t(fy0), ex1 = int64_t(fx1), ey1 = int64_t(fy1);
        const int64_t sx0 = imax(ex0, clampi(0, cv.width, ffloor(canvas::clip_x0(cv))));
        const int64_t sy0 = imax(ey0, clampi(0, cv.height, ffloor(canvas::clip_y0(cv))));
        const int64_t sx1 = imin(ex1, clampi(0, cv.width, fceil2(canvas::clip_x1(cv))));
        const int64_t sy1 = imin(ey1, clampi(0, cv.height, fceil2(canvas::clip_y1(cv))));
        if (sx1 <= sx0 || sy1 <= sy0) return;
        RunCtx mc = c;
        move_ctx(p, mc);
        if (paint_shadow_cached(p, mc, blur > 0 ? box_size(blur) : 0, ex0, ey0, ex1, ey1, sx0, sy0, sx1, sy1)) return;
    } else if (gcache::gcache_ok(p.gcache) && !shadow) {
        const bool plain = !p.has_xf || moved;
        if (plain ? paint_text_cached_walk(p, cmd, w) : paint_text_xf_walk(p, cmd, w)) return;
        // The glyphs before w were copied already; the rest goes through the general path, whose
        // pen is in page pixels before the transform.
        if (moved) w.pen -= p.xf[4];
    }
    paint_general(p, c, w, blur, dx0, dy0, dx1, dy1, shadow);
}

}  // namespace painter
