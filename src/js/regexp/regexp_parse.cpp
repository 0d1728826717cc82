// The pattern parser: recursive descent over the ECMA-262 §22.2.1 grammar with the Annex B
// leniencies outside unicode mode, producing the node and range vectors. Syntax errors set
// `failed` and are never a status; only a vector that cannot grow answers status 1.
#include "js/regexp/regexp.h"

namespace regexp {

namespace {

// Returns node 0 under STATUS_OK, so a caller that tests only ok() takes a syntax error for an
// empty result. Each caller must test p.failed as well before it uses the value.
Result<uint32_t> fail(ReParser& p) {
    p.failed = 1;
    return {STATUS_OK, 0};
}

bool is_digit(int32_t u) { return u >= '0' && u <= '9'; }
bool is_lead(int32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_trail(int32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Follows word 4 from n to the last node of its chain; chains here are short (one term).
uint32_t chain_end(const ReParser& p, uint32_t n) {
    for (;;) {
        uint64_t nx = nf(p.nodes, n, W_NEXT);
        if (nx == 0) return n;
        n = uint32_t(nx);
    }
}

}  // namespace

// Answers -1 outside the pattern, a value no code unit has, so lookahead such as p_at(p, p.pos +
// 2) needs no bounds test of its own.
int32_t p_at(const ReParser& p, int64_t i) {
    if (i < 0 || i >= p.length) return -1;
    return int32_t(val::str_at(val::as_value(p.source), uint64_t(i)));
}
int32_t p_cur(const ReParser& p) { return p_at(p, p.pos); }
bool p_eat(ReParser& p, int32_t unit) {
    if (p_cur(p) != unit) return false;
    p.pos++;
    return true;
}

// Appends one record of NODE_WORDS words and returns its index, which stays valid when the vector
// grows. The zeroed words matter: W_NEXT, W_ALT and W_BODY of 0 mean "no node", so the parser
// relies on record 0 not being a term.
Result<uint32_t> node_new(ReParser& p, uint64_t kind) {
    uint64_t len = gc::vec_len(p.nodes);
    uint64_t n = len / NODE_WORDS;
    if (n >= 0xFFFFFFFFull) return {STATUS_NO_MEMORY, 0};
    // Room for the whole record is taken first, so that a failure to grow leaves no partial
    // record; node indices are computed as length / NODE_WORDS and would go wrong after one.
    uint32_t st = gc::vec_reserve(p.nodes, len + NODE_WORDS);
    if (st != STATUS_OK) return {st, 0};
    for (uint64_t i = 0; i < NODE_WORDS; i++) {
        st = gc::vec_push(p.nodes, i == 0 ? kind : 0);
        if (st != STATUS_OK) return {st, 0};
    }
    return {STATUS_OK, uint32_t(n)};
}

uint64_t nf(const gc::GcVec* nodes, uint64_t n, uint64_t i) { return gc::vec_get(nodes, n * NODE_WORDS + i); }
void nset(gc::GcVec* nodes, uint64_t n, uint64_t i, uint64_t value) { gc::vec_set(nodes, n * NODE_WORDS + i, value); }

bool is_syntax_char(int32_t u) {
    switch (u) {
        case '^': case '$': case '\\': case '.': case '*': case '+': case '?':
        case '(': case ')': case '[': case ']': case '{': case '}': case '|':
            return true;
        default:
            return false;
    }
}

int32_t hexv(int32_t u) {
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}

// ---- Disjunction, alternative, term -----------------------------------------------------------

Result<uint32_t> parse_disjunction(ReParser& p) {
    // Without a "|" the result is simply the first node of the chain, or 0 for an empty pattern.
    // Otherwise it is an RE_ALTERNATION whose W_BODY is the first alternative, and each
    // alternative's first node leads to the next through W_ALT. A ")" is left for the caller to
    // consume.
    Result<uint32_t> a = parse_alternative(p);
    if (!a.ok() || p.failed) return a;
    if (p_cur(p) != '|') return a;
    Result<uint32_t> alt = node_new(p, RE_ALTERNATION);
    if (!alt.ok()) return alt;
    nset(p.nodes, alt.value, W_BODY, a.value);
    uint32_t prev = a.value;
    bool first_empty = a.value == 0;
    uint32_t second = 0;
    while (p_eat(p, '|')) {
        Result<uint32_t> b = parse_alternative(p);
        if (!b.ok()) return b;
        if (p.failed) return {STATUS_OK, alt.value};
        uint32_t bn = b.value;
        // An empty alternative needs a node of its own, as in /a|/, because a W_ALT of 0 ends the
        // list and the empty choice would be lost.
        if (bn == 0) {
            Result<uint32_t> e = node_new(p, RE_EMPTY);
            if (!e.ok()) return e;
            bn = e.value;
        }
        // With an empty first alternative there is no node to link from yet, so the second is
        // remembered. For /|a|b/, second is the node of a, b hangs from a through W_ALT, and the
        // block after the loop puts an RE_EMPTY in front of a.
        if (prev != 0) nset(p.nodes, prev, W_ALT, bn);
        else second = bn;
        prev = bn;
    }
    if (first_empty) {
        Result<uint32_t> e = node_new(p, RE_EMPTY);
        if (!e.ok()) return e;
        nset(p.nodes, e.value, W_ALT, second);
        nset(p.nodes, alt.value, W_BODY, e.value);
    }
    return {STATUS_OK, alt.value};
}

// Links terms through W_NEXT and returns the first, or 0 when there is none. It stops at "|", ")"
// or the end without consuming them, since parse_disjunction and parse_group decide what those
// mean.
Result<uint32_t> parse_alternative(ReParser& p) {
    uint32_t first = 0, last = 0;
    for (;;) {
        int32_t u = p_cur(p);
        if (u == -1 || u == '|' || u == ')') break;
        Result<uint32_t> t = parse_term(p);
        if (!t.ok()) return t;
        if (p.failed) break;
        if (t.value == 0) continue;
        if (first == 0) first = t.value;
        else nset(p.nodes, last, W_NEXT, t.value);
        last = chain_end(p, t.value);
    }
    return {STATUS_OK, first};
}

Result<uint32_t> parse_term(ReParser& p) {
    int32_t u = p_cur(p);
    if (u == '^') {
        p.pos++;
        return node_new(p, RE_LINE_START);
    }
    if (u == '$') {
        p.pos++;
        return node_new(p, RE_LINE_END);
    }
    // This must come before parse_atom, whose path through char_escape would read \b as a
    // backspace. Word 1 is 1 for \B and 0 for \b.
    if (u == '\\' && (p_at(p, p.pos + 1) == 'b' || p_at(p, p.pos + 1) == 'B')) {
        uint64_t neg = p_at(p, p.pos + 1) == 'B' ? 1 : 0;
        p.pos += 2;
        Result<uint32_t> n = node_new(p, RE_WORD_BOUNDARY);
        if (n.ok()) nset(p.nodes, n.value, 1, neg);
        return n;
    }
    // Read before the atom is parsed, because parse_group raises group_count; the difference tells
    // parse_quantifier which captures lie inside the atom.
    uint64_t before = p.group_count;
    Result<uint32_t> a = parse_atom(p);
    if (!a.ok() || a.value == 0 || p.failed) return a;
    return parse_quantifier(p, a.value, before);
}

namespace {

// Decimal digits at pos into *out, clamped; false when there is none.
bool read_count(ReParser& p, uint64_t* out) {
    uint64_t v = 0;
    bool any = false;
    while (is_digit(p_cur(p))) {
        any = true;
        v = v * 10 + uint64_t(p_cur(p) - '0');
        // Clamping after each digit keeps v * 10 from overflowing however long the number is,
        // while the remaining digits are still consumed.
        if (v > QUANT_CLAMP) v = QUANT_CLAMP;
        p.pos++;
    }
    *out = v;
    return any;
}

}  // namespace

// Wraps the atom in an RE_REPEAT, or returns it unchanged when no quantifier follows. For example,
// a{3} gives lo = hi = 3, a{2,} gives lo = 2 with REPEAT_NO_MAX, and a{2,5}? also sets greedy to
// 0.
Result<uint32_t> parse_quantifier(ReParser& p, uint32_t atom, uint64_t groups_before) {
    uint64_t lo = 0, hi = REPEAT_NO_MAX;
    int32_t u = p_cur(p);
    if (u == '*') {
        p.pos++;
    } else if (u == '+') {
        lo = 1;
        p.pos++;
    } else if (u == '?') {
        hi = 1;
        p.pos++;
    } else if (u == '{') {
        int64_t brace = p.pos;
        p.pos++;
        // A "{" that does not complete a quantifier is given back by rewinding to the brace.
        // Outside unicode mode the next term then reads it as a character, so /a{,3}/ stands for
        // the literal text "a{,3}".
        if (!read_count(p, &lo)) {
            p.pos = brace;
            if (p.unicode) p.failed = 1;
            return {STATUS_OK, atom};
        }
        if (p_eat(p, ',')) {
            if (p_cur(p) == '}') {
                hi = REPEAT_NO_MAX;
            } else if (!read_count(p, &hi)) {
                p.pos = brace;
                if (p.unicode) p.failed = 1;
                return {STATUS_OK, atom};
            }
        } else {
            hi = lo;
        }
        if (!p_eat(p, '}')) {
            p.pos = brace;
            if (p.unicode) p.failed = 1;
            return {STATUS_OK, atom};
        }
        if (hi != REPEAT_NO_MAX && hi < lo) return fail(p);
    } else {
        return {STATUS_OK, atom};
    }
    uint64_t kind = nf(p.nodes, atom, 0);
    if (kind == RE_LINE_START || kind == RE_LINE_END || kind == RE_WORD_BOUNDARY) return fail(p);
    // Word 1 of an RE_LOOK is 0 or 1 for lookahead and 2 or 3 for lookbehind: a lookahead may be
    // repeated outside unicode mode, a lookbehind in neither mode.
    if (kind == RE_LOOK && (p.unicode || nf(p.nodes, atom, 1) >= 2)) return fail(p);
    uint64_t greedy = p_eat(p, '?') ? 0 : 1;
    Result<uint32_t> r = node_new(p, RE_REPEAT);
    if (!r.ok()) return r;
    nset(p.nodes, r.value, 1, lo);
    nset(p.nodes, r.value, 2, hi);
    nset(p.nodes, r.value, 3, greedy);
    nset(p.nodes, r.value, W_BODY, atom);
    // Words 7 and 8 are the first and last capture numbers inside the atom. In /(a)(?:(b)(c))+/
    // they are 2 and 3; for an atom without captures the first exceeds the last, which makes the
    // range empty.
    nset(p.nodes, r.value, 7, groups_before + 1);
    nset(p.nodes, r.value, 8, p.group_count);
    // The caller links the repeat, not the atom, into the outer chain; the atom is the whole body,
    // so its own chain must end here.
    nset(p.nodes, atom, W_NEXT, 0);
    return r;
}

// ---- Atoms -------------------------------------------------------------------------------------

Result<uint32_t> parse_atom(ReParser& p) {
    int32_t u = p_cur(p);
    switch (u) {
        case '.':
            p.pos++;
            return node_new(p, RE_DOT);
        case '(':
            return parse_group(p);
        case '[':
            return parse_class(p);
        case '\\':
            return parse_escape(p);
        case ')':
        case '|':
        case -1:
            return {STATUS_OK, 0};
        case '*':
        case '+':
        case '?':
            return fail(p);
        case ']':
        case '}':
            if (p.unicode) return fail(p);
            break;
        default:
            break;
    }
    p.pos++;
    uint32_t cp = uint32_t(u);
    if (p.unicode && is_lead(u) && is_trail(p_cur(p))) {
        // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600. Outside unicode mode each half becomes its own RE_CHAR.
        cp = 0x10000 + ((uint32_t(u) - 0xD800) << 10) + (uint32_t(p_cur(p)) - 0xDC00);
        p.pos++;
    }
    Result<uint32_t> n = node_new(p, RE_CHAR);
    if (n.ok()) nset(p.nodes, n.value, 1, cp);
    return n;
}

Result<uint32_t> parse_group(ReParser& p) {
    p.pos++;  // "("
    // Groups recurse through parse_disjunction, so the depth is bounded here to protect the native
    // stack; a pattern nested too deeply counts as a syntax error.
    if (p.nest >= NEST_LIMIT) return fail(p);
    int64_t look = -1;
    bool capture = true;
    JsStr* name = nullptr;
    if (p_cur(p) == '?') {
        int32_t a = p_at(p, p.pos + 1);
        if (a == ':') {
            capture = false;
            p.pos += 2;
        } else if (a == '=') {
            look = 0;
            p.pos += 2;
        } else if (a == '!') {
            look = 1;
            p.pos += 2;
        } else if (a == '<') {
            // "(?<" opens both lookbehinds and named groups, so "=" and "!" must be ruled out
            // before a name is read.
            int32_t b = p_at(p, p.pos + 2);
            if (b == '=') {
                look = 2;
                p.pos += 3;
            } else if (b == '!') {
                look = 3;
                p.pos += 3;
            } else {
                p.pos += 2;
                Result<JsStr*> nm = parse_group_name(p);
                if (!nm.ok()) return {nm.status, 0};
                if (p.failed) return {STATUS_OK, 0};
                name = nm.value;
            }
        } else {
            return fail(p);
        }
        if (look >= 0) capture = false;
    }
    uint64_t number = 0;
    if (capture) {
        // The number is taken at the opening parenthesis, before the body is parsed, so in
        // /((a)b)/ the outer group is 1 and the inner one 2.
        number = ++p.group_count;
        // names is indexed by group number and filled during pass 0 alone, with padding so that
        // the index exists. Pass 1 can then resolve a name whose group opens later in the pattern.
        if (p.pass == 0) {
            while (gc::vec_len(p.names) <= number) {
                uint32_t st = gc::vec_push(p.names, 0);
                if (st != STATUS_OK) return {st, 0};
            }
            gc::vec_set(p.names, number, val::as_value(name));
        }
    }
    // A lookaround takes no number itself, so its captures start at the next one: in
    // /(a)(?=(b)(c))/ words 7 and 8 become 2 and 3.
    const uint64_t inner_first = p.group_count + 1;
    p.nest++;
    Result<uint32_t> body = parse_disjunction(p);
    p.nest--;
    if (!body.ok() || p.failed) return body;
    if (!p_eat(p, ')')) return fail(p);
    Result<uint32_t> g = node_new(p, look >= 0 ? RE_LOOK : RE_GROUP);
    if (!g.ok()) return g;
    // Word 1 is the lookaround kind for an RE_LOOK and the capture number for an RE_GROUP, where 0
    // marks a non-capturing group.
    nset(p.nodes, g.value, 1, look >= 0 ? uint64_t(look) : number);
    nset(p.nodes, g.value, W_BODY, body.value);
    if (look >= 0) {
        nset(p.nodes, g.value, 7, inner_first);
        nset(p.nodes, g.value, 8, p.group_count);
    }
    return g;
}

Result<JsStr*> parse_group_name(ReParser& p) {
    Result<JsStr*> s = val::str_new(p.realm);
    if (!s.ok()) return s;
    for (;;) {
        int32_t u = p_cur(p);
        if (u == -1) {
            p.failed = 1;
            return s;
        }
        p.pos++;
        if (u == '>') return s;
        // A surrogate outside a pair is never an identifier character (ECMA-262 §22.2.1
        // RegExpIdentifierName), in either mode.
        if (u >= 0xD800 && u <= 0xDFFF) {
            const int32_t t = p_cur(p);
            if (u > 0xDBFF || t < 0xDC00 || t > 0xDFFF) {
                p.failed = 1;
                return s;
            }
            uint32_t st = val::str_push(s.value, uint32_t(u));
            if (st != STATUS_OK) return {st, nullptr};
            // The lead has just been stored; the trail now takes its place in u and goes through
            // the common push below.
            u = t;
            p.pos++;
        }
        uint32_t st = val::str_push(s.value, uint32_t(u));
        if (st != STATUS_OK) return {st, nullptr};
    }
}

// Returns the lowest group number that bears the name; zero entries are unnamed groups.
Result<uint64_t> name_index(ReParser& p, JsStr* name) {
    uint64_t n = gc::vec_len(p.names);
    for (uint64_t g = 1; g < n; g++) {
        Value v = gc::vec_get(p.names, g);
        if (v != 0 && val::str_equal(v, val::as_value(name))) return {STATUS_OK, g};
    }
    // A miss is an error only in pass 1. In pass 0 the group may still lie ahead, as in
    // /\k<a>(?<a>x)/, and the 0 returned is a placeholder.
    if (p.pass == 1) p.failed = 1;
    return {STATUS_OK, 0};
}

Result<uint32_t> parse_escape(ReParser& p) {
    p.pos++;  // the backslash
    int32_t u = p_cur(p);
    if (u == -1) return fail(p);
    if (u >= '1' && u <= '9') {
        const int64_t digits = p.pos;
        uint64_t n = 0;
        while (is_digit(p_cur(p))) {
            n = n * 10 + uint64_t(p_cur(p) - '0');
            if (n > 0xFFFFFFFFull) n = 0xFFFFFFFFull;
            p.pos++;
        }
        // The comparison uses total_groups, not the running group_count, because a reference may
        // precede its group, as in /\2(a)(b)/.
        if (!p.unicode && n > p.total_groups) {
            // ECMA-262 Annex B.1.2: a number past the group count is a legacy octal escape, or
            // the digit itself for 8 and 9.
            p.pos = digits;
            // Parsing restarts at the first digit: in /(a)\12/ the number 12 exceeds the one
            // group, so the escape is octal 12, character 10.
            const uint32_t cp = char_escape(p);
            Result<uint32_t> c = node_new(p, RE_CHAR);
            if (c.ok()) nset(p.nodes, c.value, 1, cp);
            return c;
        }
        Result<uint32_t> b = node_new(p, RE_BACKREF);
        if (b.ok()) nset(p.nodes, b.value, 1, n);
        return b;
    }
    if (u == 'k') {
        p.pos++;
        if (!p_eat(p, '<')) return fail(p);
        Result<JsStr*> nm = parse_group_name(p);
        if (!nm.ok()) return {nm.status, 0};
        if (p.failed) return {STATUS_OK, 0};
        Result<uint64_t> g = name_index(p, nm.value);
        if (!g.ok()) return {g.status, 0};
        if (p.failed) return {STATUS_OK, 0};
        Result<uint32_t> b = node_new(p, RE_BACKREF);
        // A named reference keeps its group in word 7, while a numeric one uses word 1.
        if (b.ok()) nset(p.nodes, b.value, 7, g.value);
        return b;
    }
    switch (u) {
        case 'p': case 'P':
            if (!p.unicode) break;  // an identity escape outside unicode mode (Annex B.1.2)
            [[fallthrough]];
        case 'd': case 'D': case 'w': case 'W': case 's': case 'S': {
            Result<uint32_t> c = node_new(p, RE_CLASS);
            if (!c.ok()) return c;
            // ranges holds two words per range, hence the halving; the node records its slice as a
            // starting range and a count.
            uint64_t before = gc::vec_len(p.ranges) / 2;
            uint8_t neg = 0;
            Result<uint8_t> e = class_escape(p, &neg);
            if (!e.ok()) return {e.status, 0};
            nset(p.nodes, c.value, 1, before);
            nset(p.nodes, c.value, 2, gc::vec_len(p.ranges) / 2 - before);
            nset(p.nodes, c.value, 3, neg);
            return c;
        }
        default:
            break;
    }
    uint32_t cp = char_escape(p);
    if (p.failed) return {STATUS_OK, 0};
    Result<uint32_t> n = node_new(p, RE_CHAR);
    if (n.ok()) nset(p.nodes, n.value, 1, cp);
    return n;
}

namespace {

// Four hexadecimal digits at pos: their value, or -1 (nothing consumed).
int32_t hex4(ReParser& p) {
    // pos moves only after all four digits have been checked, so a caller can fall back to a
    // literal "u". Past the end p_at gives -1, which hexv rejects.
    int32_t v = 0;
    for (int64_t i = 0; i < 4; i++) {
        int32_t h = hexv(p_at(p, p.pos + i));
        if (h < 0) return -1;
        v = v * 16 + h;
    }
    p.pos += 4;
    return v;
}

// The rest of a legacy octal escape (ECMA-262 Annex B.1.2) whose first digit, worth first, was
// read: at most three digits and a value below 256.
uint32_t legacy_octal(ReParser& p, uint32_t first) {
    uint32_t v = first;
    auto octal = [&]() { return p_cur(p) >= '0' && p_cur(p) <= '7'; };
    if (!octal()) return v;
    v = v * 8 + uint32_t(p_cur(p) - '0');
    p.pos++;
    // A third digit fits below 256 only after a first digit of 0 to 3. \377 goes 3, 31, 255,
    // whereas \400 stops at 32 and leaves the last "0" as an ordinary character.
    if (first <= 3 && octal()) {
        v = v * 8 + uint32_t(p_cur(p) - '0');
        p.pos++;
    }
    return v;
}

}  // namespace

// Expects pos just after the backslash and returns the character's value. Errors show only in
// p.failed, and the value returned with them has no meaning.
uint32_t char_escape(ReParser& p) {
    int32_t u = p_cur(p);
    if (u == -1) {
        p.failed = 1;
        return 0;
    }
    p.pos++;
    switch (u) {
        case 'n': return 0x0A;
        case 'r': return 0x0D;
        case 't': return 0x09;
        case 'f': return 0x0C;
        case 'v': return 0x0B;
        // Backspace applies inside a class; elsewhere parse_term has already taken \b as a word
        // boundary.
        case 'b': return 0x08;
        case '0':
            if (is_digit(p_cur(p)) && p.unicode) p.failed = 1;
            if (!p.unicode) return legacy_octal(p, 0);
            return 0;
        case '1': case '2': case '3': case '4': case '5': case '6': case '7':
            if (p.unicode) {
                p.failed = 1;
                return 0;
            }
            return legacy_octal(p, uint32_t(u - '0'));
        case 'c': {
            int32_t l = p_cur(p);
            // Annex B.1.2 also takes a digit or "_" after \c inside a class.
            if ((l >= 'a' && l <= 'z') || (l >= 'A' && l <= 'Z') ||
                (p.in_class && !p.unicode && ((l >= '0' && l <= '9') || l == '_'))) {
                p.pos++;
                // The low five bits give the control character, the same for both cases: "J"
                // (0x4A) and "j" (0x6A) both give 10.
                return uint32_t(l) & 31;
            }
            if (p.unicode) p.failed = 1;
            p.pos--;  // the "c" is read again as an ordinary character
            return 0x5C;
        }
        case 'x': {
            int32_t a = hexv(p_at(p, p.pos)), b = hexv(p_at(p, p.pos + 1));
            if (a >= 0 && b >= 0) {
                p.pos += 2;
                return uint32_t(a * 16 + b);
            }
            if (p.unicode) p.failed = 1;
            return 'x';
        }
        case 'u': {
            if (p_cur(p) == '{' && p.unicode) {
                p.pos++;
                uint32_t v = 0;
                bool any = false;
                while (hexv(p_cur(p)) >= 0) {
                    any = true;
                    v = v * 16 + uint32_t(hexv(p_cur(p)));
                    // Testing after each digit keeps v * 16 within 32 bits, and still admits any
                    // number of leading zeros.
                    if (v > 0x10FFFF) {
                        p.failed = 1;
                        return 0;
                    }
                    p.pos++;
                }
                if (!any || !p_eat(p, '}')) p.failed = 1;
                return v;
            }
            int32_t v = hex4(p);
            if (v < 0) {
                if (p.unicode) p.failed = 1;
                return 'u';
            }
            if (p.unicode && is_lead(v) && p_at(p, p.pos) == '\\' && p_at(p, p.pos + 1) == 'u') {
                int64_t save = p.pos;
                p.pos += 2;
                int32_t t = hex4(p);
                if (t >= 0 && is_trail(t)) return 0x10000 + ((uint32_t(v) - 0xD800) << 10) + (uint32_t(t) - 0xDC00);
                p.pos = save;
            }
            return uint32_t(v);
        }
        default:
            // Unicode mode lets a backslash stand before syntax characters and "/" alone; outside
            // it, any other character stands for itself.
            if (p.unicode && !is_syntax_char(u) && u != '/') p.failed = 1;
            return uint32_t(u);
    }
}

}  // namespace regexp
