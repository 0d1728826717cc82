/*
 * Keeps a style sheet as source text plus a rule list that is parsed on first need, and turns
 * component values back into CSS text. The functions taking a rule index go through sheet_regeln
 * for the cached list and position_of for the place in it; a new text drops that list. Writing
 * recurses between liste_schreiben, which handles spacing and token joins, and teil_at, which
 * writes one value. The rule functions assemble prelude and body from these. Token store and
 * scratch buffer come from the caller and are overwritten whenever the sheet has to be parsed.
 */
#include "css/cssomjs.h"

#include "html/node.h"

namespace cssomjs {

namespace {

// 0 means not registered yet; sheet_type fills it on the first call.
uint32_t g_sheet_type = 0;

constexpr uint32_t LINK_NAME = 11;   // fixed name id of "link"
constexpr uint32_t MAX_WRITE_DEPTH = 1024;  // deeper values than the parser makes are not written
constexpr uint32_t SPACE = 0x20;
constexpr uint32_t NUR_REGELN = 0x40000000;  // flag of a rule list without other items

// Answers 0 when registration does not succeed, which sheet_neu reports as lack of memory. Since 0
// is not treated as a result, the next call tries again.
uint32_t sheet_type() {
    if (g_sheet_type) return g_sheet_type;
    if (!cv::cv_type()) return 0;
    // The bits number the reference fields of Sheet for the collector. They depend on the order of
    // the fields, so a reference added or moved in Sheet must be followed here, or the collector
    // will not trace it.
    g_sheet_type = gc::type_new({"Sheet", sizeof(Sheet), gc::TRACE_MAP,
                                 gc::ref_bit(0) | gc::ref_bit(1) | gc::ref_bit(2) | gc::ref_bit(3) | gc::ref_bit(5),
                                 nullptr});
    return g_sheet_type;
}

inline bool is_rule(const Cv* c) { return c && (c->kind == cv::AT_RULE || c->kind == cv::QUALIFIED_RULE); }

void put_ascii(CpBuf& out, const char* s) {
    for (; *s; s++) mem::cp_push(out, uint8_t(*s));
}

// Writes a backslash, the digits without leading zeros and a closing space: U+001F becomes "\1f ".
// The space keeps a following hex digit from being read into the escape.
void put_hex_escape(CpBuf& out, uint32_t c) {
    static const char digits[] = "0123456789abcdef";
    mem::cp_push(out, '\\');
    bool started = false;
    for (int shift = 28; shift >= 0; shift -= 4) {
        uint32_t d = (c >> shift) & 0xF;
        // The last digit is forced, so that zero still yields one digit.
        if (d || started || shift == 0) {
            mem::cp_push(out, uint8_t(digits[d]));
            started = true;
        }
    }
    mem::cp_push(out, SPACE);
}

// Plain upper-case digits for the ends of a unicode-range, without the backslash and closing space
// of an escape.
void put_hex(CpBuf& out, uint32_t v) {
    static const char digits[] = "0123456789ABCDEF";
    bool started = false;
    for (int shift = 28; shift >= 0; shift -= 4) {
        uint32_t d = (v >> shift) & 0xF;
        if (d || started || shift == 0) {
            mem::cp_push(out, uint8_t(digits[d]));
            started = true;
        }
    }
}

// Zero is left out because the writers replace it with U+FFFD before they ask this.
inline bool is_control(uint32_t c) { return (c >= 0x01 && c <= 0x1F) || c == 0x7F; }

// A name without the identifier-start rules (the name of an unrestricted hash).
void name_schreiben(const Chain* name, CpBuf& out) {
    ChainCursor cur;
    node::lauf_start(cur, name);
    uint64_t n = node::chain_len(name);
    for (uint64_t i = 0; i < n; i++) {
        uint32_t c = node::lauf_zeichen(cur);
        if (c == 0) mem::cp_push(out, tok::REPLACEMENT);
        else if (is_control(c)) put_hex_escape(out, c);
        else if (tok::is_ident_char(c)) mem::cp_push(out, c);
        else {
            mem::cp_push(out, '\\');
            mem::cp_push(out, c);
        }
    }
}

// A unit after a number: an identifier whose leading "e" must not read as an exponent.
void unit_schreiben(const Chain* unit, CpBuf& out) {
    uint32_t c0 = node::chain_at(unit, 0);
    uint32_t c1 = node::chain_at(unit, 1);
    uint32_t c2 = node::chain_at(unit, 2);
    // After the number 1 the unit "e3" would read back as the number 1e3. Setting bit 0x20 folds
    // "E" to "e", and a sign counts only if a digit follows it.
    bool exponent_like = (c0 | 0x20) == 'e' && node::chain_len(unit) > 1 &&
                         (tok::is_digit(c1) || ((c1 == '+' || c1 == '-') && tok::is_digit(c2)));
    if (!exponent_like) {
        ident_schreiben(unit, out);
        return;
    }
    // For "e3" the escape "\65 " goes first, the identifier writer adds "e3", and the plain "e" is
    // then removed, which leaves "\65 3".
    put_hex_escape(out, c0);
    uint64_t start = out.len;
    ident_schreiben(unit, out);
    // Drop the first code point the identifier writer put out (the plain "e").
    if (out.len > start) {
        // Shifting by one place is enough, since the identifier writer puts out a leading letter
        // as exactly one code point.
        for (uint64_t i = start; i + 1 < out.len; i++) out.ptr[i] = out.ptr[i + 1];
        out.len--;
    }
}

// The address is written without quotes, so whitespace, quotes, brackets and backslashes in it all
// need an escape; any of them left plain would end the url or make it a bad one.
void url_schreiben(const Chain* addr, CpBuf& out) {
    put_ascii(out, "url(");
    ChainCursor cur;
    node::lauf_start(cur, addr);
    uint64_t n = node::chain_len(addr);
    for (uint64_t i = 0; i < n; i++) {
        uint32_t c = node::lauf_zeichen(cur);
        if (c == 0) mem::cp_push(out, tok::REPLACEMENT);
        else if (c == SPACE || is_control(c)) put_hex_escape(out, c);  // CR and FF too: they read as line feeds
        else if (c == '"' || c == '\'' || c == '(' || c == ')' || c == '\\') {
            mem::cp_push(out, '\\');
            mem::cp_push(out, c);
        } else {
            mem::cp_push(out, c);
        }
    }
    mem::cp_push(out, ')');
}

// Declared ahead because liste_schreiben and teil_at call each other.
void teil_at(const Cv* c, CpBuf& out, uint32_t depth);

// The token a value starts or ends with, for the adjacency test below: its kind and, for a delim,
// its code point. Blocks and functions end with a closing bracket, which joins nothing.
struct Edge {
    uint32_t kind;
    uint32_t delim;
};

// Maps a component value to the token its text begins with. Functions and blocks are named by
// their opening token, since the joining rules speak of tokens and not of parsed values.
Edge first_token(const Cv* c) {
    switch (c->kind) {
    case cv::FUNCTION: return {tok::FUNCTION, 0};
    case cv::BLOCK_BRACE: return {tok::LBRACE, 0};
    case cv::BLOCK_BRACKET: return {tok::LBRACKET, 0};
    case cv::BLOCK_PAREN: return {tok::LPAREN, 0};
    case tok::DELIM: return {tok::DELIM, node::chain_at(c->value, 0)};
    case tok::IDENT:
        // A lone "u" before "+" would read back as a unicode-range.
        return {tok::IDENT, node::chain_len(c->value) == 1 ? (node::chain_at(c->value, 0) | 0x20) : 0};
    default: return {c->kind, 0};
    }
}

Edge last_token(const Cv* c) {
    // Relies on the numeric order of the kinds: everything from BLOCK_BRACE upwards is taken to
    // end in a bracket. RPAREN has no case of its own in needs_comment, so nothing after it is
    // kept apart.
    if (c->kind >= cv::BLOCK_BRACE) return {tok::RPAREN, 0};
    return first_token(c);
}

// CSS Syntax (Serialization): pairs of tokens that written side by side would read back as
// other tokens, and so are kept apart by an empty comment.
bool needs_comment(Edge a, Edge b) {
    // A unicode-range is written starting with "U", so it joins like an identifier.
    bool identish = b.kind == tok::IDENT || b.kind == tok::FUNCTION || b.kind == tok::URL || b.kind == tok::BAD_URL ||
                    b.kind == tok::UNICODE_RANGE;
    bool numeric = b.kind == tok::NUMBER || b.kind == tok::PERCENTAGE || b.kind == tok::DIMENSION;
    // A CDC starts with "-" and joins wherever a hyphen-minus would.
    bool minus = (b.kind == tok::DELIM && b.delim == '-') || b.kind == tok::CDC;
    // 0 for anything but a delim, so the character tests below fail for other tokens.
    uint32_t bd = b.kind == tok::DELIM ? b.delim : 0;
    switch (a.kind) {
    case tok::IDENT:
        // Two identifiers "a" and "b" would merge into "ab", and an identifier directly before "("
        // would turn into a function.
        return identish || minus || numeric || b.kind == tok::LPAREN || (a.delim == 'u' && bd == '+');
    case tok::AT_KEYWORD:
    case tok::HASH:
    case tok::DIMENSION: return identish || minus || numeric;
    // A following "%" would make a percentage and a following identifier a dimension. A CDC begins
    // with two hyphens, which would be read as a unit; a single hyphen delim is harmless here.
    case tok::NUMBER: return identish || numeric || bd == '%' || b.kind == tok::CDC;
    case tok::UNICODE_RANGE:
        return b.kind == tok::IDENT || b.kind == tok::FUNCTION || numeric || bd == '?';
    case tok::DELIM:
        switch (a.delim) {
        case '#':
        case '-': return identish || minus || numeric;
        case '@': return identish || minus;
        case '.':
        case '+': return numeric;
        case '$':
        case '*':
        case '^':
        case '~': return bd == '=';
        case '|': return bd == '=' || bd == '|';
        // "/" and "*" side by side would open a comment and swallow the text that follows.
        case '/': return bd == '*';
        default: return false;
        }
    default: return false;
    }
}

// The whitespace rule: leading whitespace dropped, a run writes one space, none after a comma.
// Answers the length of the output up to the last written value, so that callers trimming
// trailing spaces never cut into an escape.
uint64_t liste_schreiben(const gc::GcVec* v, CpBuf& out, uint32_t depth) {
    // quiet means that a space would be superfluous: at the start, after a space, and after a
    // comma, which brings its own.
    bool quiet = true;
    uint64_t solid = out.len;
    uint64_t n = gc::vec_len(v);
    Edge prev{0, 0};
    for (uint64_t i = 0; i < n; i++) {
        const Cv* x = gc::vec_get_ref<Cv>(v, i);
        if (!x) continue;
        if (x->kind == tok::WHITESPACE) {
            if (!quiet) mem::cp_push(out, SPACE);
            quiet = true;
            // Whitespace already separates the values around it, so the next one is treated as
            // having no left neighbour.
            prev = Edge{0, 0};
            continue;
        }
        if (x->kind == cv::ERROR) continue;  // writes nothing, so its neighbours meet
        if (needs_comment(prev, first_token(x))) put_ascii(out, "/**/");
        prev = last_token(x);
        teil_at(x, out, depth);
        quiet = x->kind == tok::COMMA;
        // A comma writes two code points, and the step back by one leaves its space outside the
        // solid part. For "a, " the output has length 3 and the answer is 2 when out was empty
        // before.
        solid = x->kind == tok::COMMA ? out.len - 1 : out.len;
    }
    return solid;
}

void teil_at(const Cv* c, CpBuf& out, uint32_t depth) {
    // Past the limit the value is left out, but the callers still close the brackets they have
    // opened.
    if (!c || depth > MAX_WRITE_DEPTH) return;
    switch (c->kind) {
    case tok::IDENT: ident_schreiben(c->value, out); return;
    case tok::HASH:
        mem::cp_push(out, '#');
        // A hash flagged as an id has to remain a valid identifier when read back; one without the
        // flag may begin with a digit and keeps it unescaped.
        if (c->flags & tok::FLAG_ID) ident_schreiben(c->value, out);
        else name_schreiben(c->value, out);
        return;
    case tok::AT_KEYWORD:
        mem::cp_push(out, '@');
        ident_schreiben(c->value, out);
        return;
    case tok::STRING: string_schreiben(c->value, out); return;
    case tok::URL: url_schreiben(c->value, out); return;
    case tok::DELIM:
        node::chain_after_cpbuf(c->value, out);
        // A lone reverse solidus reads back as a delim only before a line feed.
        if (node::chain_len(c->value) == 1 && node::chain_at(c->value, 0) == '\\') mem::cp_push(out, 0x0A);
        return;
    case tok::PERCENTAGE:
        node::chain_after_cpbuf(c->value, out);
        mem::cp_push(out, '%');
        return;
    case tok::DIMENSION:
        node::chain_after_cpbuf(c->value, out);
        unit_schreiben(c->unit, out);
        return;
    case tok::UNICODE_RANGE:
        put_ascii(out, "U+");
        put_hex(out, c->code);
        // A range of one code point is written as a single value: U+26, but U+0-7F.
        if (c->code_end != c->code) {
            mem::cp_push(out, '-');
            put_hex(out, c->code_end);
        }
        return;
    case tok::INCLUDE_MATCH: put_ascii(out, "~="); return;
    case tok::DASH_MATCH: put_ascii(out, "|="); return;
    case tok::PREFIX_MATCH: put_ascii(out, "^="); return;
    case tok::SUFFIX_MATCH: put_ascii(out, "$="); return;
    case tok::SUBSTRING_MATCH: put_ascii(out, "*="); return;
    case tok::COLUMN: put_ascii(out, "||"); return;
    case tok::CDO: put_ascii(out, "<!--"); return;
    case tok::CDC: put_ascii(out, "-->"); return;
    case tok::COLON: mem::cp_push(out, ':'); return;
    case tok::SEMICOLON: mem::cp_push(out, ';'); return;
    // The space belongs to the comma here; liste_schreiben relies on that when it drops whitespace
    // after a comma and computes its solid length.
    case tok::COMMA: put_ascii(out, ", "); return;
    case cv::FUNCTION:
        ident_schreiben(c->value, out);
        mem::cp_push(out, '(');
        (void)liste_schreiben(c->kids, out, depth + 1);
        mem::cp_push(out, ')');
        return;
    case cv::BLOCK_BRACKET:
    case cv::BLOCK_PAREN:
    case cv::BLOCK_BRACE: {
        const char* pair = c->kind == cv::BLOCK_BRACKET ? "[]" : c->kind == cv::BLOCK_PAREN ? "()" : "{}";
        mem::cp_push(out, uint8_t(pair[0]));
        (void)liste_schreiben(c->kids, out, depth + 1);
        mem::cp_push(out, uint8_t(pair[1]));
        return;
    }
    default:
        if (c->value) node::chain_after_cpbuf(c->value, out);  // number: its text as written
        return;
    }
}

// Rules are counted over kinds 44 and 45; answers the child position of rule `index`, or the
// child count when there is no such rule, and the rule count in *count.
uint64_t position_of(const Cv* list, uint64_t index, uint64_t* count) {
    uint64_t n = cv::cv_kids_count(list);
    // A list that holds rules alone counts and finds them by position: scripts that insert rule
    // after rule into a large sheet do not walk it every time.
    if (list->flags & NUR_REGELN) {
        *count = n;
        // Without other items the rule index is the child position itself.
        return index < n ? index : n;
    }
    // The walk goes on after the hit because the full count is wanted too. With children error,
    // rule, rule and index 1 it answers position 2 and a count of 2.
    uint64_t seen = 0;
    uint64_t at = n;
    for (uint64_t i = 0; i < n; i++) {
        if (!is_rule(cv::cv_kid(list, i))) continue;
        if (seen == index && at == n) at = i;
        seen++;
    }
    *count = seen;
    return at;
}

}  // namespace

// Makes a sheet from its text without parsing it. The rule list is left to sheet_regeln, and every
// failure here is reported as lack of memory.
Result<Sheet*> sheet_neu(Chain* text, Node* owner, Chain* href, uint8_t konstruiert, uint8_t fremd) {
    uint32_t t = sheet_type();
    if (!t) return Result<Sheet*>{STATUS_NO_MEMORY, nullptr};
    Result<Sheet*> r = gc::make<Sheet>(t);
    if (r.status) return Result<Sheet*>{STATUS_NO_MEMORY, nullptr};
    Sheet* s = r.value;
    gc::set(s, &s->quelle, text);
    gc::set(s, &s->owner, owner);
    gc::set(s, &s->href, href);
    s->konstruiert = konstruiert;
    s->fremd = fremd;
    return r;
}

void sheet_setz_js(Sheet* s, void* object) { gc::set(s, &s->js, object); }

uint64_t sheet_href_len(const Sheet* s) { return node::chain_len(s->href); }

void sheet_text_setzen(Sheet* s, Chain* text) {
    gc::set(s, &s->quelle, text);
    // The cached rules belong to the old text; if they stayed, sheet_regeln would go on answering
    // them. Rules inserted or deleted through this interface are lost with them.
    gc::set(s, &s->regeln, static_cast<Cv*>(nullptr));
    if (s->owner) cv::om_drop(s->owner);
}

// Empties the buffer first, whereas chain_anhaengen adds to what is already there.
void cp_von_chain(const Chain* c, CpBuf& b) {
    b.len = 0;
    node::chain_after_cpbuf(c, b);
}

void chain_anhaengen(const Chain* c, CpBuf& b) { node::chain_after_cpbuf(c, b); }

// Goes by namespace and element name alone; attributes such as rel are not looked at. Null and
// nodes that are not elements answer 0.
int is_stylesheet_link(const Node* n) {
    if (!n || n->kind != node::KIND_ELEM) return 0;
    // The cast holds only because the kind was tested just before.
    const Elem* e = static_cast<const Elem*>(n);
    return e->ns == node::NS_HTML && e->name == LINK_NAME;
}

// With a cached list t and scratch stay untouched; otherwise both are overwritten. Callers must
// therefore not count on their content afterwards.
Result<Cv*> sheet_regeln(Sheet* s, CssTokens& t, CpBuf& scratch) {
    if (s->regeln) return Result<Cv*>{STATUS_OK, s->regeln};
    cp_von_chain(s->quelle, scratch);
    tok::tokenize(t, scratch);
    CvParser p;
    cv::parser_new(p, t);
    Result<Cv*> r = cv::parse_rules(p, true);
    // Nothing is cached on failure, so a later call parses again.
    if (r.status) return r;
    // A list of rules alone (no error values) is marked so; insertions keep it so.
    if (r.value) {
        const uint64_t n = cv::cv_kids_count(r.value);
        // The loop stops at the first item that is no rule. An empty list counts as rules alone,
        // which stays true because sheet_einfuegen adds only rules.
        bool only = true;
        for (uint64_t i = 0; i < n && only; i++) only = is_rule(cv::cv_kid(r.value, i));
        if (only) r.value->flags |= NUR_REGELN;
    }
    gc::set(s, &s->regeln, r.value);
    return r;
}

Result<uint64_t> sheet_regel_zahl(Sheet* s, CssTokens& t, CpBuf& scratch) {
    Result<Cv*> l = sheet_regeln(s, t, scratch);
    if (l.status) return Result<uint64_t>{l.status, 0};
    uint64_t count = 0;
    (void)position_of(l.value, 0, &count);
    return Result<uint64_t>{STATUS_OK, count};
}

Result<Cv*> sheet_regel(Sheet* s, CssTokens& t, CpBuf& scratch, uint64_t index) {
    Result<Cv*> l = sheet_regeln(s, t, scratch);
    if (l.status) return l;
    uint64_t count = 0;
    uint64_t at = position_of(l.value, index, &count);
    // An index past the end is no error: the status is OK and the rule is null.
    return Result<Cv*>{STATUS_OK, index < count ? cv::cv_kid(l.value, at) : nullptr};
}

// Appends first, so the only step that can fail comes before any element is moved, then shifts the
// tail. Inserting X at 1 into A, B, C goes through A, B, C, X to A, X, B, C.
Result<uint8_t> cv_einfuegen_an(Cv* list, Cv* item, uint64_t position) {
    if (cv::kids_append(list, item)) return Result<uint8_t>{STATUS_NO_MEMORY, 0};
    // Read after the append, so that a vector created or exchanged there is the one being shifted.
    gc::GcVec* v = list->kids;
    const uint64_t n = gc::vec_len(v);
    // The item already stands at the end, which covers an insertion at the old length.
    if (position + 1 >= n) return Result<uint8_t>{STATUS_OK, 1};
    // Runs from the back; from the front each step would overwrite an element not yet moved.
    for (uint64_t i = n - 1; i > position; i--) gc::vec_set(v, i, gc::vec_get(v, i - 1));
    gc::vec_set(v, position, reinterpret_cast<uint64_t>(item));
    return Result<uint8_t>{STATUS_OK, 1};
}

// text must not be the same buffer as scratch, because the first parse of the sheet overwrites
// scratch before text is read. A refused insertion comes back with status OK and one of the
// INSERT_ codes in place of the index.
Result<uint64_t> sheet_einfuegen(Sheet* s, CssTokens& t, CpBuf& scratch, const CpBuf& text, uint64_t index) {
    Result<Cv*> l = sheet_regeln(s, t, scratch);
    if (l.status) return Result<uint64_t>{l.status, 0};
    if (!l.value) return Result<uint64_t>{STATUS_OK, INSERT_SYNTAX_ERROR};
    uint64_t count = 0;
    (void)position_of(l.value, 0, &count);
    // Tested before the text is parsed, so a bad index is reported even if the rule is malformed
    // as well. An index equal to the count is allowed and appends.
    if (index > count) return Result<uint64_t>{STATUS_OK, INSERT_INDEX_ERROR};
    tok::tokenize(t, text);
    CvParser p;
    cv::parser_new(p, t);
    Result<Cv*> r = cv::parse_one_rule(p);
    if (r.status) return Result<uint64_t>{r.status, 0};
    if (!is_rule(r.value)) return Result<uint64_t>{STATUS_OK, INSERT_SYNTAX_ERROR};
    // For index == count this answers the child count, so the new rule goes behind everything,
    // other items included.
    uint64_t at = position_of(l.value, index, &count);
    Result<uint8_t> ins = cv_einfuegen_an(l.value, r.value, at);
    if (ins.status) return Result<uint64_t>{ins.status, 0};
    return Result<uint64_t>{STATUS_OK, index};
}

// The value is 1 if a rule was removed and 0 if the index was out of range, in which case the list
// is unchanged.
Result<uint8_t> sheet_loeschen(Sheet* s, CssTokens& t, CpBuf& scratch, uint64_t index) {
    Result<Cv*> l = sheet_regeln(s, t, scratch);
    if (l.status) return Result<uint8_t>{l.status, 0};
    uint64_t count = 0;
    uint64_t at = position_of(l.value, index, &count);
    if (index >= count) return Result<uint8_t>{STATUS_OK, 0};
    gc::GcVec* v = l.value->kids;
    uint64_t n = gc::vec_len(v);
    // Closes the gap by moving each later child one place forward, then cuts off the last slot,
    // which by then is a duplicate. Removing children cannot break the NUR_REGELN mark.
    for (uint64_t i = at; i + 1 < n; i++) gc::vec_set(v, i, gc::vec_get(v, i + 1));
    gc::vec_truncate(v, n - 1);
    return Result<uint8_t>{STATUS_OK, 1};
}

// Escapes whatever would keep the name from being read back as one identifier. A digit at the
// start, or right after a leading hyphen, becomes a hex escape: "1a" gives "\31 a". A backslash
// before the digit would not do, since it would itself begin a hex escape.
void ident_schreiben(const Chain* name, CpBuf& out) {
    ChainCursor cur;
    node::lauf_start(cur, name);
    uint64_t n = node::chain_len(name);
    uint32_t first = node::chain_at(name, 0);
    for (uint64_t i = 0; i < n; i++) {
        uint32_t c = node::lauf_zeichen(cur);
        if (c == 0) mem::cp_push(out, tok::REPLACEMENT);
        else if (is_control(c)) put_hex_escape(out, c);
        else if (i == 0 && tok::is_digit(c)) put_hex_escape(out, c);
        else if (i == 1 && tok::is_digit(c) && first == '-') put_hex_escape(out, c);
        else if (i == 0 && c == '-' && n == 1) {
            mem::cp_push(out, '\\');
            mem::cp_push(out, c);
        } else if (c >= 0x80 || c == '-' || c == '_' || tok::is_digit(c) || tok::is_letter(c)) {
            mem::cp_push(out, c);
        } else {
            mem::cp_push(out, '\\');
            mem::cp_push(out, c);
        }
    }
}

// Uses double quotes throughout, so a single quote needs no escape. Line feeds are control
// characters and become hex escapes, because a raw one would end the string early.
void string_schreiben(const Chain* text, CpBuf& out) {
    mem::cp_push(out, '"');
    ChainCursor cur;
    node::lauf_start(cur, text);
    uint64_t n = node::chain_len(text);
    for (uint64_t i = 0; i < n; i++) {
        uint32_t c = node::lauf_zeichen(cur);
        if (c == 0) mem::cp_push(out, tok::REPLACEMENT);
        else if (is_control(c)) put_hex_escape(out, c);
        else if (c == '"' || c == '\\') {
            mem::cp_push(out, '\\');
            mem::cp_push(out, c);
        } else {
            mem::cp_push(out, c);
        }
    }
    mem::cp_push(out, '"');
}

void teil_schreiben(const Cv* c, CpBuf& out) { teil_at(c, out, 0); }

void kinder_schreiben(const Cv* c, CpBuf& out) {
    // Starts at depth 1, as the children lie one level below c. The solid length is dropped, so a
    // trailing space stays in the output.
    if (c) (void)liste_schreiben(c->kids, out, 1);
}

void regel_wahlspruch(const Cv* rule, CpBuf& out) {
    out.len = 0;
    if (!rule) return;
    // Setting the length to the solid part cuts the space that stood before the block: the prelude
    // of "a {" comes out as "a".
    out.len = liste_schreiben(rule->kids, out, 1);
}

void regel_rumpf(const Cv* rule, CpBuf& out) {
    out.len = 0;
    if (!rule) return;
    // The body of a rule is kept in extra, apart from the prelude in kids.
    out.len = liste_schreiben(rule->extra, out, 1);
}

// An at-rule is written with its name, and with ";" when it has no block, so that its text
// parses back to the same rule.
void regel_text(const Cv* rule, CpBuf& out, CpBuf& scratch) {
    out.len = 0;
    if (!rule) return;
    bool at_rule = rule->kind == cv::AT_RULE;
    // scratch serves twice, first for the prelude and later for the body, so the prelude must be
    // copied to out before regel_rumpf clears it. out and scratch must be different buffers.
    regel_wahlspruch(rule, scratch);
    if (at_rule) {
        mem::cp_push(out, '@');
        ident_schreiben(rule->value, out);
        // No space after the name of an at-rule that has no prelude; the one before the brace
        // follows below.
        if (scratch.len) mem::cp_push(out, SPACE);
    }
    for (uint64_t i = 0; i < scratch.len; i++) mem::cp_push(out, scratch.ptr[i]);
    if (at_rule && !(rule->flags & cv::FLAG_BLOCK)) {
        mem::cp_push(out, ';');
        return;
    }
    mem::cp_push(out, SPACE);
    mem::cp_push(out, '{');
    regel_rumpf(rule, scratch);
    if (scratch.len) {
        mem::cp_push(out, SPACE);
        for (uint64_t i = 0; i < scratch.len; i++) mem::cp_push(out, scratch.ptr[i]);
        // Closes the last declaration if the source did not: a body "color: red" is written as "{
        // color: red; }". An empty body skips this block and gives "{ }".
        if (scratch.ptr[scratch.len - 1] != ';') mem::cp_push(out, ';');
    }
    mem::cp_push(out, SPACE);
    mem::cp_push(out, '}');
}

}  // namespace cssomjs
