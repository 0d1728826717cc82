// BigInt magnitudes: limb vectors and the word kernels behind them (addition, subtraction,
// Karatsuba multiplication, long division after Knuth, TAOCP vol. 2, 4.3.1, algorithm D).
#include "js/objects/bigint.h"

#include "foundation/mem.h"
#include "js/objects/bigint_intern.h"
#include "js/interp/interp.h"

namespace bigint {

// ---- Budget -------------------------------------------------------------------------------------

void work(Work* w, u64 units) {
    // A null Work or a null realm switches the budget off, which is how the mag_ functions run the
    // kernels. Once stopped is set, later charges are ignored.
    if (w == nullptr || w->realm == nullptr || w->stopped) return;
    w->units += units;
    if (w->units < WORK_STEP) return;
    interp::InterpCtx* c = w->realm->ctx;
    // One large charge can span several steps: 2.5 * WORK_STEP units pay for two steps, and the
    // half left over stays in units for the next call.
    while (w->units >= WORK_STEP) {
        w->units -= WORK_STEP;
        if (c != nullptr && !interp::step(w->realm, *c)) {
            // Stopping is not reported as a failure by the kernels. They return early with
            // unfinished digits and may still return true, so a true result speaks of memory
            // alone.
            w->stopped = 1;
            return;
        }
    }
}

// ---- Scratch numbers ----------------------------------------------------------------------------

bool nat_alloc(Nat& x, u64 cap) {
    // A request for no words still gets one, so a zero value has real storage and a null w can
    // stand for failure. Any storage x already held is not released here.
    if (cap == 0) cap = 1;
    x.n = 0;
    x.cap = cap;
    x.w = static_cast<u64*>(mem::heap_alloc(cap * 8));
    if (x.w == nullptr) return false;
    // Callers build on the zero fill: divmod_bz leaves its low padding and the unused top words
    // unwritten, and mag_sub can leave its whole result untouched.
    mem::mem_zero(x.w, cap * 8);
    return true;
}

// Freeing an empty or already freed Nat does nothing. The error paths depend on this, since they
// free numbers that may not have been allocated yet, provided these began as Nat{}.
void nat_free(Nat& x) {
    if (x.w != nullptr) mem::heap_free(x.w, x.cap * 8);
    x.w = nullptr;
    x.n = 0;
    x.cap = 0;
}

void nat_trim(Nat& x) { x.n = trimmed(x.w, x.n); }

// Packs two 32-bit limbs into one word, low limb first. Three limbs give n = 2, and the upper half
// of the second word comes from index 3, past the end, which has to read as 0.
bool nat_load(const GcVec* v, Nat& x) {
    const u64 limbs = gc::vec_len(v);
    const u64 n = (limbs + 1) / 2;
    if (!nat_alloc(x, n)) return false;
    for (u64 i = 0; i < n; i++)
        x.w[i] = (gc::vec_get(v, 2 * i) & 0xFFFFFFFFu) | (gc::vec_get(v, 2 * i + 1) << 32);
    x.n = trimmed(x.w, n);
    return true;
}

// Splits words back into 32-bit limbs in a fresh vector, so the caller keeps ownership of w. Zero
// becomes the empty vector.
Result<GcVec*> nat_store(const u64* w, u64 n) {
    n = trimmed(w, n);
    Result<GcVec*> v = gc::vec_new(gc::VEC_WORDS);
    if (!v.ok()) return v;
    if (n == 0) return v;
    // The top word gives one limb when its upper half is zero, which keeps a leading zero limb out
    // of the result: n = 2 with w[1] = 5 makes 3 limbs.
    const u64 limbs = 2 * n - ((w[n - 1] >> 32) == 0 ? 1 : 0);
    if (gc::vec_reserve(v.value, limbs) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    for (u64 i = 0; i < limbs; i++) {
        const u64 limb = (w[i / 2] >> (32 * (i & 1))) & 0xFFFFFFFFu;
        if (gc::vec_push(v.value, limb) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    }
    return v;
}

u64 nat_bit_len(const u64* w, u64 n) {
    // __builtin_clzll is undefined for 0, so leading zero words must go first. Two words with w[1]
    // = 1 then give 64 + 1 = 65 bits.
    n = trimmed(w, n);
    if (n == 0) return 0;
    return 64 * (n - 1) + (64 - u64(__builtin_clzll(w[n - 1])));
}

// ---- Word kernels -------------------------------------------------------------------------------

int cmp_w(const u64* a, u64 an, const u64* b, u64 bn) {
    // Length decides only for trimmed inputs; a leading zero word would make the smaller number
    // compare as larger.
    if (an != bn) return an < bn ? -1 : 1;
    for (u64 i = an; i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

// Needs an >= bn and writes an words; the returned carry belongs in word an. r may be the same
// array as a or b, because both words are read before r[i] is written.
u64 add_w(u64* r, const u64* a, u64 an, const u64* b, u64 bn) {
    u64 carry = 0;
    u64 i = 0;
    for (; i < bn; i++) {
        const u128 s = u128(a[i]) + b[i] + carry;
        r[i] = u64(s);
        carry = u64(s >> 64);
    }
    for (; i < an; i++) {
        const u64 s = a[i] + carry;
        // The sum is below the carry in one case: a[i] was all ones and the carry was 1, so the
        // word wrapped to 0.
        carry = s < carry ? 1 : 0;
        r[i] = s;
    }
    return carry;
}

// Needs an >= bn. If a < b, the result wraps modulo 2^(64 * an) and the return value is 1.
u64 sub_w(u64* r, const u64* a, u64 an, const u64* b, u64 bn) {
    u64 borrow = 0;
    u64 i = 0;
    for (; i < bn; i++) {
        const u128 t = u128(a[i]) - b[i] - borrow;
        r[i] = u64(t);
        // A negative difference wraps in 128 bits and fills the upper half with ones, so its
        // lowest bit is the borrow: 2 - 3 leaves all ones in r[i] and borrows 1.
        borrow = u64(t >> 64) & 1;
    }
    for (; i < an; i++) {
        const u64 x = a[i];
        r[i] = x - borrow;
        borrow = x < borrow ? 1 : 0;
    }
    return borrow;
}

u64 mul1_w(u64* r, const u64* a, u64 n, u64 m) {
    u64 carry = 0;
    for (u64 i = 0; i < n; i++) {
        const u128 t = u128(a[i]) * m + carry;
        r[i] = u64(t);
        carry = u64(t >> 64);
    }
    return carry;
}

namespace {

// r += a * m over n words; the carry word out of the top.
u64 addmul1_w(u64* r, const u64* a, u64 n, u64 m) {
    u64 carry = 0;
    for (u64 i = 0; i < n; i++) {
        // With B = 2^64 the largest value is (B-1)^2 + 2(B-1) = B^2 - 1, which just fits 128 bits.
        const u128 t = u128(a[i]) * m + r[i] + carry;
        r[i] = u64(t);
        carry = u64(t >> 64);
    }
    return carry;
}

// r -= a * m over n words; the word still to take from the word above.
u64 submul1_w(u64* r, const u64* a, u64 n, u64 m) {
    u64 carry = 0;
    for (u64 i = 0; i < n; i++) {
        const u128 p = u128(a[i]) * m + carry;
        const u64 lo = u64(p);
        carry = u64(p >> 64);
        const u64 x = r[i];
        r[i] = x - lo;
        // This cannot overflow the carry: the upper half of p reaches B - 1 only when its lower
        // half is 0, and then x < lo is false.
        carry += x < lo ? 1 : 0;
    }
    return carry;
}

// Adds a (an words) into r (rn >= an words), carrying as far as needed.
void add_into(u64* r, u64 rn, const u64* a, u64 an) {
    u64 c = add_w(r, r, an, a, an);
    // The carry stops at the first word that does not wrap to 0. A carry out of the top of r is
    // dropped, so callers pass an rn with room for the full sum.
    for (u64 i = an; c != 0 && i < rn; i++) {
        r[i] += 1;
        c = r[i] == 0 ? 1 : 0;
    }
}

// Schoolbook product, one row per word of b, with bn at least 1. r needs no clearing, since row j
// adds to words already written and then assigns r[an + j] for the first time. r must not overlap
// a or b.
void mul_base(u64* r, const u64* a, u64 an, const u64* b, u64 bn) {
    r[an] = mul1_w(r, a, an, b[0]);
    for (u64 j = 1; j < bn; j++) r[an + j] = addmul1_w(r + j, a, an, b[j]);
}

// Writes an + bn words to r, which must not overlap the inputs or scratch. The swap makes a the
// longer operand, and the size tests below count on that.
void kmul(Work* w, u64* r, const u64* a, u64 an, const u64* b, u64 bn, u64* scratch) {
    if (an < bn) {
        const u64* t = a;
        a = b;
        b = t;
        const u64 tn = an;
        an = bn;
        bn = tn;
    }
    if (halted(w)) return;
    if (bn == 0) {
        mem::mem_zero(r, an * 8);
        return;
    }
    if (bn < KARATSUBA_MIN) {
        mul_base(r, a, an, b, bn);
        // Work is charged at the leaves of the recursion, so the levels above them add nothing of
        // their own.
        work(w, an * bn);
        return;
    }
    // h is rounded up so the low halves are at least as long as the high ones, as add_w requires
    // below. The split needs bn > h, otherwise b would have no upper part.
    const u64 h = (an + 1) / 2;
    if (bn <= h) {
        // Unbalanced: a in chunks of b's length, each product added in at its place.
        mem::mem_zero(r, (an + bn) * 8);
        // tmp takes the first 2 * bn words of scratch and the nested call works above them. With
        // an = 1000 and bn = 400 the chunks are 400, 400 and 200 words, added in at offsets 0, 400
        // and 800.
        u64* tmp = scratch;
        for (u64 off = 0; off < an; off += bn) {
            const u64 cn = an - off < bn ? an - off : bn;
            kmul(w, tmp, b, bn, a + off, cn, scratch + 2 * bn);
            add_into(r + off, an + bn - off, tmp, cn + bn);
        }
        return;
    }
    // a = a1 B^h + a0, b = b1 B^h + b0; a b = z2 B^2h + (z1 - z0 - z2) B^h + z0 with
    // z1 = (a0 + a1)(b0 + b1).
    kmul(w, r, a, h, b, h, scratch);
    // z0 fills the lowest 2h words of r and z2 all the words above, so together they cover r
    // without clearing it.
    kmul(w, r + 2 * h, a + h, an - h, b + h, bn - h, scratch);
    // The sums get h + 1 words because they can carry. For h = 51, sa starts at 0, sb at 52, z1 at
    // 104, and the nested call gets scratch from 208 on.
    u64* sa = scratch;
    u64* sb = scratch + h + 1;
    u64* z1 = scratch + 2 * h + 2;
    sa[h] = add_w(sa, a, h, a + h, an - h);
    sb[h] = add_w(sb, b, h, b + h, bn - h);
    kmul(w, z1, sa, h + 1, sb, h + 1, scratch + 4 * h + 4);
    const u64 zn = 2 * h + 2;
    (void)sub_w(z1, z1, zn, r, 2 * h);  // cannot borrow: z1 >= z0 + z2
    (void)sub_w(z1, z1, zn, r + 2 * h, an + bn - 2 * h);
    // The middle term starts at word h, leaving this many words of r. With an = 2h and bn = h + 1
    // that is 2h + 1, one less than zn, so the zero words on top of z1 are trimmed off before
    // adding.
    const u64 room = an + bn - h;
    add_into(r + h, room, z1, zn < room ? zn : trimmed(z1, zn));
}

// r (2n words) = a^2: the products below the diagonal once, doubled, then the squares on it.
void sqr_base(u64* r, const u64* a, u64 n) {
    mem::mem_zero(r, 2 * n * 8);
    // Row i adds a[i] * a[j] for j > i, starting at word 2i + 1, and its carry goes into a word no
    // earlier row has reached. For a = {3, 5} this leaves 15 in r[1].
    for (u64 i = 0; i + 1 < n; i++) r[i + n] = addmul1_w(r + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
    u64 top = 0;
    // Doubling cannot push a bit out of the top, because twice these products is still at most
    // a^2. In the example r[1] becomes 30.
    for (u64 i = 0; i < 2 * n; i++) {
        const u64 x = r[i];
        r[i] = (x << 1) | top;
        top = x >> 63;
    }
    u64 carry = 0;
    // Square i lands on words 2i and 2i + 1. The example ends as {9, 30, 25, 0}, that is (3 +
    // 5B)^2.
    for (u64 i = 0; i < n; i++) {
        const u128 p = u128(a[i]) * a[i];
        const u128 lo = u128(r[2 * i]) + u64(p) + carry;
        r[2 * i] = u64(lo);
        const u128 hi = u128(r[2 * i + 1]) + u64(p >> 64) + u64(lo >> 64);
        r[2 * i + 1] = u64(hi);
        carry = u64(hi >> 64);
    }
}

// Karatsuba squaring: a^2 = z2 B^2h + (z1 - z0 - z2) B^h + z0 with z1 = (a0 + a1)^2.
void ksqr(Work* w, u64* r, const u64* a, u64 n, u64* scratch) {
    if (halted(w)) return;
    if (n < KARATSUBA_MIN) {
        if (n != 0) sqr_base(r, a, n);
        // About half the charge of a general product, as the products off the diagonal are
        // computed once.
        work(w, n * n / 2 + n);
        return;
    }
    const u64 h = (n + 1) / 2;
    ksqr(w, r, a, h, scratch);
    ksqr(w, r + 2 * h, a + h, n - h, scratch);
    // One sum instead of two makes the layout smaller than in kmul: h + 1 words for sa, 2h + 2 for
    // z1, and the nested scratch from 3h + 3.
    u64* sa = scratch;
    u64* z1 = scratch + h + 1;
    sa[h] = add_w(sa, a, h, a + h, n - h);
    ksqr(w, z1, sa, h + 1, scratch + 3 * h + 3);
    const u64 zn = 2 * h + 2;
    (void)sub_w(z1, z1, zn, r, 2 * h);
    (void)sub_w(z1, z1, zn, r + 2 * h, 2 * n - 2 * h);
    const u64 room = 2 * n - h;
    add_into(r + h, room, z1, zn < room ? zn : trimmed(z1, zn));
}

// Knuth D for vn >= 2: q (un - vn + 1 words) and r (vn words) of u / v.
bool divmod_knuth(Work* w, const u64* u, u64 un, const u64* v, u64 vn, u64* q, u64* r) {
    // Shifting both numbers until the divisor's top bit is set leaves the quotient unchanged and
    // makes the digit estimate close. The top word of v must be nonzero, and un must be at least
    // vn.
    const int s = __builtin_clzll(v[vn - 1]);
    Nat vv{}, uu{};
    if (!nat_alloc(vv, vn) || !nat_alloc(uu, un + 1)) {
        nat_free(vv);
        return false;
    }
    u64* vs = vv.w;
    u64* us = uu.w;
    // A shift of 0 gets its own path because the other one shifts by 64 - s, and shifting a 64-bit
    // word by 64 is undefined.
    if (s == 0) {
        mem::mem_copy(vs, v, vn * 8);
        mem::mem_copy(us, u, un * 8);
        us[un] = 0;
    } else {
        for (u64 i = vn - 1; i > 0; i--) vs[i] = (v[i] << s) | (v[i - 1] >> (64 - s));
        vs[0] = v[0] << s;
        us[un] = u[un - 1] >> (64 - s);
        for (u64 i = un - 1; i > 0; i--) us[i] = (u[i] << s) | (u[i - 1] >> (64 - s));
        us[0] = u[0] << s;
    }
    const u64 v1 = vs[vn - 1], v2 = vs[vn - 2];
    const u64 inv = reciprocal(v1);
    for (u64 j = un - vn + 1; j-- > 0;) {
        if (halted(w)) break;
        const u64 top = us[j + vn];
        const u64 next = us[j + vn - 1];
        u64 qhat, rhat;
        bool rhat_big = false;  // rhat no longer fits a word: the estimate is final
        if (top >= v1) {
            // The true estimate would not fit one word, so it is capped at B - 1, the largest
            // digit.
            qhat = ~u64(0);
            const u64 t = next + v1;
            rhat_big = t < next;
            rhat = t;
            // top == v1 here (the running remainder stays below v); rhat = top*B + next - qhat*v1.
        } else {
            qhat = div_2by1(top, next, v1, inv, &rhat);
        }
        // Checking against the second divisor word removes nearly all overestimates. Afterwards
        // qhat is either right or one too large.
        while (!rhat_big && u128(qhat) * v2 > ((u128(rhat) << 64) | us[j + vn - 2])) {
            qhat--;
            const u64 t = rhat + v1;
            rhat_big = t < rhat;
            rhat = t;
        }
        const u64 borrow = submul1_w(us + j, vs, vn, qhat);
        const u64 t = us[j + vn];
        us[j + vn] = t - borrow;
        // A borrow beyond the top word means qhat was one too large. Adding the divisor back once
        // repairs the remainder, and the carry of that addition cancels the borrow.
        if (t < borrow) {
            qhat--;
            const u64 c = add_w(us + j, us + j, vn, vs, vn);
            us[j + vn] += c;
        }
        q[j] = qhat;
        work(w, vn);
    }
    if (s == 0) {
        mem::mem_copy(r, us, vn * 8);
    } else {
        // The remainder still carries the shift s, so it is shifted back down. The quotient needs
        // no such step.
        for (u64 i = 0; i + 1 < vn; i++) r[i] = (us[i] >> s) | (us[i + 1] << (64 - s));
        r[vn - 1] = (us[vn - 1] >> s) | (us[vn] << (64 - s));
    }
    nat_free(vv);
    nat_free(uu);
    return true;
}


// ---- Recursive division (Burnikel and Ziegler, "Fast recursive division", 1998) -----------------
// Two half-size divisions per level, each one multiplication of half size: with Karatsuba
// multiplication the cost stays well below the quadratic long division for long divisors.

constexpr u64 BZ_MIN = 48;  // divisor words below which long division is used

// Declared ahead because div2n1n and div3n2n call each other.
bool div3n2n(Work* w, const u64* a, const u64* b, u64 h, u64* q, u64* r);

// q (n words) and r (n words) of a (2n words) / b (n words, top bit set); a < b B^n.
bool div2n1n(Work* w, const u64* a, const u64* b, u64 n, u64* q, u64* r) {
    if (halted(w)) return true;
    if (n == 1) {
        q[0] = div_2by1(a[1], a[0], b[0], reciprocal(b[0]), &r[0]);
        return true;
    }
    // An odd length cannot be halved, and short ones are quicker by long division.
    if (n % 2 != 0 || n < BZ_MIN) {
        // Long division writes n + 1 quotient words but q has room for n. The extra top word is 0
        // because a < b B^n, so it is dropped.
        Nat qq{};
        if (!nat_alloc(qq, n + 1)) return false;
        const bool ok = divmod_knuth(w, a, 2 * n, b, n, qq.w, r);
        mem::mem_copy(q, qq.w, n * 8);
        nat_free(qq);
        return ok;
    }
    const u64 h = n / 2;
    Nat t{};
    if (!nat_alloc(t, 3 * h)) return false;
    // The upper three quarters of a, then the remainder above its lowest quarter.
    bool ok = div3n2n(w, a + h, b, h, q + h, t.w + h);
    if (ok) {
        // The first remainder already sits in t above word h, and the lowest quarter of a goes
        // below it. In base 10 with h = 1, 4321 / 67 runs as 432 / 67 = 6 rest 30, then 301 / 67 =
        // 4 rest 33, giving 64 rest 33.
        mem::mem_copy(t.w, a, h * 8);
        ok = div3n2n(w, t.w, b, h, q, r);
    }
    nat_free(t);
    return ok;
}

// q (h words) and r (2h words) of a (3h words) / b (2h words, top bit set); a < b B^h.
bool div3n2n(Work* w, const u64* a, const u64* b, u64 h, u64* q, u64* r) {
    if (halted(w)) return true;
    const u64* b0 = b;
    const u64* b1 = b + h;
    Nat t{}, d{}, s{};
    // t has one word more than the remainder because adding b1 or b into it can carry.
    if (!nat_alloc(t, 2 * h + 1) || !nat_alloc(d, 2 * h) || !nat_alloc(s, mul_scratch(h))) {
        nat_free(t);
        nat_free(d);
        return false;
    }
    // t = r1 B^h + a0, where r1 is the remainder of the top two thirds by b1.
    mem::mem_copy(t.w, a, h * 8);
    bool top_less = false;
    // Compares the top third of a with b1 from the highest word down. Since a < b B^h it cannot be
    // larger, so finding no difference means equal, and div2n1n could not fit that quotient in h
    // words.
    for (u64 i = h; i-- > 0;) {
        if (a[2 * h + i] != b1[i]) {
            top_less = a[2 * h + i] < b1[i];
            break;
        }
    }
    bool ok = true;
    if (top_less) {
        ok = div2n1n(w, a + h, b1, h, q, t.w + h);
    } else {
        // The top third equals b1: the quotient digit is B^h - 1 and r1 = a1 + b1.
        for (u64 i = 0; i < h; i++) q[i] = ~u64(0);
        t.w[2 * h] = add_w(t.w + h, a + h, h, b1, h);
    }
    if (ok) {
        // The estimate used b1 alone, so q * b0 still has to come off. In base 10, 432 / 67
        // estimates 43 / 6 = 7 rest 1, so t = 12 and d = 49. As 12 < 49, one correction gives t =
        // 79 and q = 6, and the remainder is 79 - 49 = 30.
        kmul(w, d.w, q, h, b0, h, s.w);
        // t - d may be negative: add b back (at most twice) while t < d.
        for (int guard = 0; guard < 4 && cmp_w(t.w, trimmed(t.w, 2 * h + 1), d.w, trimmed(d.w, 2 * h)) < 0; guard++) {
            t.w[2 * h] += add_w(t.w, t.w, 2 * h, b, 2 * h);
            // Subtracts 1 from the multiword q: a word that was 0 wraps to all ones and the borrow
            // moves on, and the first nonzero word ends it.
            for (u64 i = 0; i < h; i++)
                if (q[i]-- != 0) break;
        }
        (void)sub_w(t.w, t.w, 2 * h + 1, d.w, 2 * h);
        mem::mem_copy(r, t.w, 2 * h * 8);
    }
    nat_free(t);
    nat_free(d);
    nat_free(s);
    return ok;
}

// a / b for long b: b is shifted to a set top bit and padded with low zero words to a length
// that halves evenly down to the long-division size; a is cut into blocks of that length.
bool divmod_bz(Work* w, const u64* a, u64 an, const u64* b, u64 bn, Nat& q, Nat& r) {
    u64 k = 0;
    while ((bn >> k) >= BZ_MIN) k++;
    // Rounds bn up to a multiple of 2^k. For bn = 101, k = 2 and n = 104, which halves to 52 and
    // 26, a size long division takes; pad is then 3.
    const u64 n = (((bn - 1) >> k) + 1) << k;
    const u64 pad = n - bn;
    const unsigned s = unsigned(__builtin_clzll(b[bn - 1]));
    // The extra word holds the bits shifted out of the top of a. With an = 250 and the divisor
    // above, len = 254 and t = 3, so the top block has 46 used words and the quotient gets 208.
    const u64 len = an + pad + 1;
    const u64 t = len / n + 1;  // blocks; the top one stays below b
    Nat bb{}, aa{}, buf{}, rem{};
    if (!nat_alloc(bb, n) || !nat_alloc(aa, t * n) || !nat_alloc(buf, 2 * n) || !nat_alloc(rem, n) ||
        !nat_alloc(q, (t - 1) * n) || !nat_alloc(r, bn)) {
        nat_free(bb);
        nat_free(aa);
        nat_free(buf);
        nat_free(rem);
        nat_free(q);
        return false;
    }
    // The low pad words of bb stay zero. a gets the same padding and shift below, so the quotient
    // is unaffected and just the remainder is scaled.
    for (u64 i = 0; i < bn; i++) bb.w[pad + i] = (b[i] << s) | (s != 0 && i > 0 ? b[i - 1] >> (64 - s) : 0);
    for (u64 i = 0; i <= an; i++) {
        const u64 lo = i < an ? a[i] << s : 0;
        const u64 carry = s != 0 && i > 0 ? a[i - 1] >> (64 - s) : 0;
        aa.w[pad + i] = lo | carry;
    }
    // The top block is less than the divisor, so it serves as the first remainder. Each later
    // round divides remainder and next block together, like long division with n-word digits, and
    // the remainder stays below bb as div2n1n requires.
    mem::mem_copy(rem.w, aa.w + (t - 1) * n, n * 8);
    bool ok = true;
    for (u64 i = t - 1; ok && i-- > 0;) {
        mem::mem_copy(buf.w, aa.w + i * n, n * 8);
        mem::mem_copy(buf.w + n, rem.w, n * 8);
        ok = div2n1n(w, buf.w, bb.w, n, q.w + i * n, rem.w);
    }
    if (ok) {
        q.n = trimmed(q.w, (t - 1) * n);
        // Undoes the scaling: the low pad words of the remainder are skipped and the rest is
        // shifted right by s.
        for (u64 i = 0; i < bn; i++) {
            const u64 lo = rem.w[pad + i] >> s;
            const u64 hi = s != 0 && pad + i + 1 < n ? rem.w[pad + i + 1] << (64 - s) : 0;
            r.w[i] = lo | hi;
        }
        r.n = trimmed(r.w, bn);
    } else {
        nat_free(q);
        nat_free(r);
    }
    nat_free(bb);
    nat_free(aa);
    nat_free(buf);
    nat_free(rem);
    return ok;
}
}  // namespace

// d must be nonzero. q may be the same array as a, because the loop runs downwards and has read
// a[i] and a[i - 1] before it writes q[i].
u64 div1_w(u64* q, const u64* a, u64 n, u64 d) {
    // a << s divided by d << s: the same quotient, the remainder shifted by s.
    const unsigned s = unsigned(__builtin_clzll(d));
    const u64 dn = d << s;
    const u64 v = reciprocal(dn);
    u64 rem = 0;
    if (s == 0) {
        for (u64 i = n; i-- > 0;) q[i] = div_2by1(rem, a[i], dn, v, &rem);
        return rem;
    }
    if (n == 0) return 0;
    // The bits shifted out of the top word start as the remainder. They are below 2^s and so below
    // dn, which div_2by1 needs from its upper word.
    rem = a[n - 1] >> (64 - s);
    for (u64 i = n; i-- > 0;) {
        const u64 u0 = (a[i] << s) | (i > 0 ? a[i - 1] >> (64 - s) : 0);
        q[i] = div_2by1(rem, u0, dn, v, &rem);
    }
    return rem >> s;
}

// A kmul level on n words uses about 2n words and hands on about n / 2, so the levels sum to about
// 4n. The constant covers the few words of rounding per level.
u64 mul_scratch(u64 n) { return 4 * n + 64 * 8 + 64; }

void mul_w(Work* w, u64* r, const u64* a, u64 an, const u64* b, u64 bn, u64* scratch) {
    kmul(w, r, a, an, b, bn, scratch);
}

bool mul_nat(Work* w, const u64* a, u64 an, const u64* b, u64 bn, Nat& r) {
    an = trimmed(a, an);
    bn = trimmed(b, bn);
    if (!nat_alloc(r, an + bn)) return false;
    if (an == 0 || bn == 0) return true;
    const u64 longer = an > bn ? an : bn;
    const u64 shorter = an > bn ? bn : an;
    // Squaring is chosen when both operands are the same array, not merely equal in value.
    if (a == b && an == bn) {
        Nat s{};
        if (an >= KARATSUBA_MIN && !nat_alloc(s, mul_scratch(an))) {
            nat_free(r);
            return false;
        }
        ksqr(w, r.w, a, an, s.w);
        nat_free(s);
    } else if (shorter < KARATSUBA_MIN) {
        // No scratch is needed here, since kmul goes straight to mul_base when the shorter operand
        // is below KARATSUBA_MIN.
        kmul(w, r.w, a, an, b, bn, nullptr);
    } else {
        Nat s{};
        if (!nat_alloc(s, mul_scratch(longer))) {
            nat_free(r);
            return false;
        }
        kmul(w, r.w, a, an, b, bn, s.w);
        nat_free(s);
    }
    r.n = trimmed(r.w, an + bn);
    return true;
}

// b must be nonzero. On success the caller owns the numbers put in *q and *r, which are
// overwritten without being freed; either pointer may be null to drop that part.
bool divmod_nat(Work* w, const u64* a, u64 an, const u64* b, u64 bn, Nat* q, Nat* r) {
    an = trimmed(a, an);
    bn = trimmed(b, bn);
    Nat qq{}, rr{};
    // Besides giving quotient 0 and remainder a, this case guarantees an >= bn for the branches
    // below, whose sizes subtract bn from an.
    if (cmp_w(a, an, b, bn) < 0) {
        if (!nat_alloc(qq, 1) || !nat_alloc(rr, an)) {
            nat_free(qq);
            return false;
        }
        if (an != 0) mem::mem_copy(rr.w, a, an * 8);
        rr.n = an;
    } else if (bn == 1) {
        if (!nat_alloc(qq, an) || !nat_alloc(rr, 1)) {
            nat_free(qq);
            return false;
        }
        rr.w[0] = div1_w(qq.w, a, an, b[0]);
        work(w, an);
        qq.n = an;
        rr.n = 1;
    } else if (bn >= 2 * BZ_MIN && an - bn >= BZ_MIN) {
        if (!divmod_bz(w, a, an, b, bn, qq, rr)) return false;
    } else {
        if (!nat_alloc(qq, an - bn + 1) || !nat_alloc(rr, bn)) {
            nat_free(qq);
            return false;
        }
        if (!divmod_knuth(w, a, an, b, bn, qq.w, rr.w)) {
            nat_free(qq);
            nat_free(rr);
            return false;
        }
        qq.n = an - bn + 1;
        rr.n = bn;
    }
    nat_trim(qq);
    nat_trim(rr);
    if (q != nullptr) *q = qq;
    else nat_free(qq);
    if (r != nullptr) *r = rr;
    else nat_free(rr);
    return true;
}

// ---- Limb vectors -------------------------------------------------------------------------------

Result<GcVec*> limbs_new() { return gc::vec_new(gc::VEC_WORDS); }

uint64_t limbs_len(const GcVec* v) { return gc::vec_len(v); }

uint64_t limb_at(const GcVec* v, uint64_t i) { return gc::vec_get(v, i); }

void limbs_trim(GcVec* v) {
    uint64_t n = gc::vec_len(v);
    while (n > 0 && gc::vec_get(v, n - 1) == 0) n--;
    if (v != nullptr && n != gc::vec_len(v)) gc::vec_truncate(v, n);
}

Result<GcVec*> limbs_copy(const GcVec* v) {
    Result<GcVec*> c = gc::vec_new(gc::VEC_WORDS);
    if (!c.ok()) return c;
    const uint64_t n = gc::vec_len(v);
    if (n != 0 && gc::vec_reserve(c.value, n) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    for (uint64_t i = 0; i < n; i++)
        if (gc::vec_push(c.value, gc::vec_get(v, i)) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    return c;
}

// Like cmp_w, relies on both vectors having no leading zero limbs.
int64_t mag_cmp(const GcVec* a, const GcVec* b) {
    const uint64_t la = gc::vec_len(a), lb = gc::vec_len(b);
    if (la != lb) return la < lb ? -1 : 1;
    for (uint64_t i = la; i-- > 0;) {
        const uint64_t x = gc::vec_get(a, i), y = gc::vec_get(b, i);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

namespace {

// The two operands as scratch numbers, the operation, and the result stored as a vector.
template <class Op>
Result<GcVec*> with_two(const GcVec* a, const GcVec* b, Op op) {
    // Loading copies the operands, so op works on private words and the vectors are left alone. A
    // false from op is reported as out of memory.
    Nat x{}, y{};
    if (!nat_load(a, x) || !nat_load(b, y)) {
        nat_free(x);
        return {STATUS_NO_MEMORY, nullptr};
    }
    Nat r{};
    bool ok = op(x, y, r);
    Result<GcVec*> v = ok ? nat_store(r.w, r.n) : Result<GcVec*>{STATUS_NO_MEMORY, nullptr};
    nat_free(x);
    nat_free(y);
    nat_free(r);
    return v;
}

}  // namespace

Result<GcVec*> mag_add(const GcVec* a, const GcVec* b) {
    return with_two(a, b, [](Nat& x, Nat& y, Nat& r) {
        // add_w wants the longer operand first. The result gets one word more for the carry.
        const Nat& l = x.n >= y.n ? x : y;
        const Nat& s = x.n >= y.n ? y : x;
        if (!nat_alloc(r, l.n + 1)) return false;
        r.w[l.n] = add_w(r.w, l.w, l.n, s.w, s.n);
        r.n = trimmed(r.w, l.n + 1);
        return true;
    });
}

Result<GcVec*> mag_sub(const GcVec* a, const GcVec* b) {
    // Expects a >= b, since the final borrow is dropped. If a has fewer words than b, the zeroed r
    // is stored as zero.
    return with_two(a, b, [](Nat& x, Nat& y, Nat& r) {
        if (!nat_alloc(r, x.n)) return false;
        if (x.n >= y.n) (void)sub_w(r.w, x.w, x.n, y.w, y.n);
        r.n = trimmed(r.w, x.n);
        return true;
    });
}

Result<GcVec*> mag_mul(const GcVec* a, const GcVec* b) {
    return with_two(a, b, [](Nat& x, Nat& y, Nat& r) { return mul_nat(nullptr, x.w, x.n, y.w, y.n, r); });
}

Result<GcVec*> mag_shl(const GcVec* a, uint64_t n) {
    Result<GcVec*> r = gc::vec_new(gc::VEC_WORDS);
    const uint64_t len = gc::vec_len(a);
    if (!r.ok() || len == 0) return r;
    // Splits the shift into whole limbs and a rest below 32. Shifting the limb 0x80000001 by 36
    // gives w = 1 and s = 4, so the limbs come out as 0, 0x10, 8.
    const uint64_t w = n >> 5, s = n & 31;
    if (gc::vec_reserve(r.value, w + len + 1) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    for (uint64_t i = 0; i < w; i++)
        if (gc::vec_push(r.value, 0) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    uint64_t carry = 0;
    for (uint64_t i = 0; i < len; i++) {
        const uint64_t x = gc::vec_get(a, i);
        const uint64_t limb = s == 0 ? x : (carry | ((x << s) & 0xFFFFFFFFu));
        carry = s == 0 ? 0 : x >> (32 - s);
        if (gc::vec_push(r.value, limb) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    }
    if (carry != 0 && gc::vec_push(r.value, carry) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    limbs_trim(r.value);
    return r;
}

Result<GcVec*> mag_shr(const GcVec* a, uint64_t n) {
    Result<GcVec*> r = gc::vec_new(gc::VEC_WORDS);
    const uint64_t len = gc::vec_len(a);
    const uint64_t w = n >> 5, s = n & 31;
    // Shifting out every limb gives the empty vector, which is zero.
    if (!r.ok() || w >= len) return r;
    if (gc::vec_reserve(r.value, len - w) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    for (uint64_t i = w; i < len; i++) {
        uint64_t limb = gc::vec_get(a, i) >> s;
        // Fills the upper bits from the next limb. Limbs 0, 0x10, 8 shifted by 36 give 1 |
        // 0x80000000, then a 0 that the trim removes.
        if (s != 0 && i + 1 < len) limb |= (gc::vec_get(a, i + 1) << (32 - s)) & 0xFFFFFFFFu;
        if (gc::vec_push(r.value, limb) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    }
    limbs_trim(r.value);
    return r;
}

uint64_t mag_bit_len(const GcVec* a) {
    const uint64_t n = gc::vec_len(a);
    if (n == 0) return 0;
    const uint64_t top = gc::vec_get(a, n - 1);
    if (top == 0) return 32 * (n - 1);  // untrimmed input; callers pass trimmed vectors
    // Limbs hold 32 bits but the count is over 64, hence 64 minus the leading zeros: two limbs
    // with a top of 1 give 32 + 1 = 33.
    return 32 * (n - 1) + (64 - uint64_t(__builtin_clzll(top)));
}

uint64_t mag_bit(const GcVec* a, uint64_t i) { return (gc::vec_get(a, i >> 5) >> (i & 31)) & 1; }

uint32_t mag_divmod(const GcVec* a, const GcVec* b, GcVec** quotient, GcVec** remainder) {
    Nat x{}, y{};
    if (!nat_load(a, x) || !nat_load(b, y)) {
        nat_free(x);
        return STATUS_NO_MEMORY;
    }
    Nat q{}, r{};
    uint32_t st = STATUS_NO_MEMORY;
    // A zero divisor skips the division and returns the same status as a failed allocation. The
    // outputs are written together, and only on success.
    if (y.n != 0 && divmod_nat(nullptr, x.w, x.n, y.w, y.n, &q, &r)) {
        Result<GcVec*> qv = nat_store(q.w, q.n);
        if (qv.ok()) {
            Result<GcVec*> rv = nat_store(r.w, r.n);
            if (rv.ok()) {
                *quotient = qv.value;
                *remainder = rv.value;
                st = STATUS_OK;
            }
        }
    }
    nat_free(x);
    nat_free(y);
    nat_free(q);
    nat_free(r);
    return st;
}

Result<GcVec*> mag_mul_small(const GcVec* a, uint64_t m) {
    Result<GcVec*> r = gc::vec_new(gc::VEC_WORDS);
    if (!r.ok()) return r;
    const uint64_t n = gc::vec_len(a);
    if (gc::vec_reserve(r.value, n + 1) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    uint64_t carry = 0;
    for (uint64_t i = 0; i < n; i++) {
        // Fits 64 bits for m up to 2^32: the largest limb times 2^32 plus a 32-bit carry is at
        // most 2^64 - 1.
        const uint64_t t = gc::vec_get(a, i) * m + carry;
        carry = t >> 32;
        if (gc::vec_push(r.value, t & 0xFFFFFFFFu) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    }
    while (carry != 0) {
        if (gc::vec_push(r.value, carry & 0xFFFFFFFFu) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
        carry >>= 32;
    }
    limbs_trim(r.value);
    return r;
}

Result<GcVec*> mag_add_small(const GcVec* a, uint64_t s) {
    Result<GcVec*> r = limbs_copy(a);
    if (!r.ok()) return r;
    uint64_t carry = s;
    // Ends as soon as the carry is used up, appending limbs where the number is too short:
    // {0xFFFFFFFF} plus 1 becomes {0, 1}.
    for (uint64_t i = 0; carry != 0; i++) {
        if (i >= gc::vec_len(r.value)) {
            if (gc::vec_push(r.value, carry & 0xFFFFFFFFu) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
            carry >>= 32;
        } else {
            const uint64_t t = gc::vec_get(r.value, i) + carry;
            gc::vec_set(r.value, i, t & 0xFFFFFFFFu);
            carry = t >> 32;
        }
    }
    return r;
}

Result<GcVec*> mag_div_small(const GcVec* a, uint64_t d, uint64_t* remainder) {
    Result<GcVec*> r = gc::vec_new(gc::VEC_WORDS);
    if (!r.ok()) return r;
    const uint64_t n = gc::vec_len(a);
    if (n != 0 && gc::vec_reserve(r.value, n) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    // The digits are set by index from the top down, so the vector needs its full length first.
    for (uint64_t i = 0; i < n; i++)
        if (gc::vec_push(r.value, 0) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    uint64_t rem = 0;
    for (uint64_t i = n; i-- > 0;) {
        // d must be nonzero and at most 2^32, so that rem < d fits above the limb and the digit
        // fits 32 bits. Limbs {5, 1} by 10 give 0 rest 1 on top, then 4294967301 / 10 = 429496730
        // rest 1.
        const uint64_t cur = (rem << 32) | gc::vec_get(a, i);
        gc::vec_set(r.value, i, cur / d);
        rem = cur % d;
    }
    *remainder = rem;
    limbs_trim(r.value);
    return r;
}

}  // namespace bigint
