// Rule collection: parsed sheets become the page's rule chain, one Rule per qualified rule with a
// valid selector list, tagged with origin, source order and cascade layer. Grouping at-rules
// (@media, @supports, @layer) are walked here; the layer table and the breath hook are module
// state.
#include <cstring>

#include "css/cascade.h"
#include "css/cascade_cv.h"
#include "css/cascade_media.h"
#include "css/sel.h"
#include "css/tok.h"
#include "html/node.h"
#include "platform/sys.h"

// Walks a parsed sheet and links its usable rules into one chain in source order.
// collect_rules_media takes the top-level items and block_rules the flat contents of a nested
// block; both hand qualified rules to one_rule and at-rules to at_rule_rules, which goes back into
// block_rules for the blocks it enters. The next free order number travels through next_order.
// Layer numbers are table index plus one, with 0 for no layer, and one_rule stamps the number held
// in layers.current. Ranks read the table's order as it stands, so a layer interned later can
// still change them.
LayerTable cascade::layers;

namespace cascade {

namespace {

uint32_t g_rule_type = 0;
// Null while no hook is set, which makes catem_maybe return before it reads the clock.
AtemHook g_atem_hook = nullptr;
// Microsecond time of the last breath; 0 means that no starting point has been taken yet.
uint64_t g_catem_last = 0;
// Once set it stays set, and cascade_atem_setzen then stores null whatever it is given.
uint32_t g_catem_off = 0;

// The length test keeps a longer name with the same start, such as "layers" against "layer", from
// matching.
bool name_is(const Chain* c, const char* w, uint64_t n) {
    return node::chain_len(c) == n && node::chain_starts_ascii_small(c, reinterpret_cast<const uint8_t*>(w), n);
}

// A list Cv whose kids are the given vector (shared, not copied).
Result<Cv*> wrap_list(gc::GcVec* items) {
    Result<Cv*> l = cv::list_new();
    if (l.status) return l;
    gc::set(l.value, &l.value->kids, items);
    return l;
}

// Bytes past LAYER_PATH_MAX are dropped, so len stays within the path buffer.
void path_put(uint64_t& len, uint8_t byte) {
    if (len < LAYER_PATH_MAX) layers.path[len++] = byte;
}

}  // namespace

uint32_t rule_type() {
    // 0 means not registered yet. A failed registration leaves it at 0, so the next call tries
    // again and rule_new reports no memory.
    if (!g_rule_type)
        g_rule_type = gc::type_new(
            {"Rule", sizeof(Rule), gc::TRACE_MAP, gc::ref_bit(0) | gc::ref_bit(1) | gc::ref_bit(2), nullptr});
    return g_rule_type;
}

Result<Rule*> rule_new() {
    uint32_t t = rule_type();
    if (!t) return {STATUS_NO_MEMORY, nullptr};
    return gc::make<Rule>(t);
}

bool rule_generates(const DeclVec* decls) {
    uint64_t n = decls_count(decls);
    for (uint64_t i = 0; i < n; i++) {
        const Decl* d = decls_at(decls, i);
        if (!d) continue;
        if (d->id == prop_content) return true;
        // A content value that holds var() carries prop_deferred instead of its own id, so the
        // kept name has to decide.
        if (d->id == prop_deferred && name_is(d->name, "content", 7)) return true;
    }
    return false;
}

// The chain may hold many rules, because an at-rule returns everything in its block. Head and tail
// are null together while nothing has been added, and an empty chain changes neither.
void append_chain(Rule*& tail, Rule* chain, Rule*& head) {
    if (!chain) return;
    if (tail) gc::set(tail, &tail->next, chain);
    else head = chain;
    // Only the appended chain is walked, not the whole list, so the caller's tail keeps appending
    // cheap.
    Rule* last = chain;
    while (last->next) last = last->next;
    tail = last;
}

Result<Rule*> one_rule(Cv* rule, uint32_t origin, uint32_t order, Names& names, CpBuf& scratch,
                       uint32_t& next_order) {
    // Set before anything can fail: a dropped rule or an error uses up no order number.
    next_order = order;
    Result<Sel*> s = sel::sel_parse(rule, names, scratch);
    if (s.status) return {s.status, nullptr};
    // A null selector with an OK status means the selector list is invalid. That drops this one
    // rule and lets the collection go on, unlike an error status.
    if (!s.value) {
        verworfen_sel++;
        return {STATUS_OK, nullptr};
    }
    regeln_ok++;
    Sel* sels = s.value;
    // The block's items sit in extra, while the declaration parser is given a list with them as
    // its kids.
    Result<Cv*> block = wrap_list(rule->extra);
    if (block.status) return {block.status, nullptr};
    Result<DeclVec*> decls = parse_block_declarations(block.value);
    if (decls.status) return {decls.status, nullptr};
    Result<Rule*> r = rule_new();
    if (r.status) return r;
    Rule* out = r.value;
    gc::set(out, &out->sels, sels);
    gc::set(out, &out->decls, decls.value);
    out->origin = origin;
    out->order = order;
    // Read at this moment, so the rule must be built while at_rule_rules still has its layer open.
    out->layer = layers.current;
    out->sets_content = rule_generates(decls.value) ? 1 : 0;
    next_order = order + 1;
    return {STATUS_OK, out};
}

Result<Rule*> at_rule_rules(Cv* rule, uint32_t origin, uint32_t order, Names& names, CpBuf& scratch,
                            uint32_t& next_order, const MediaState& media) {
    next_order = order;
    const Chain* name = rule->value;
    // Without a block only a layer statement has an effect: its names take their places in the
    // layer order. Other statements give no rules.
    if (!(rule->flags & cv::FLAG_BLOCK)) {
        if (name_is(name, "layer", 5)) layer_statement(rule);
        return {STATUS_OK, nullptr};
    }
    bool is_media = name_is(name, "media", 5);
    bool is_layer = name_is(name, "layer", 5);
    // Any other at-rule is skipped together with its whole block and counted.
    if (!is_media && !is_layer && !name_is(name, "supports", 8)) {
        verworfen_atfremd++;
        return {STATUS_OK, nullptr};
    }
    if (is_media) {
        bool yes = media_matches(rule, media);
        med_notieren(rule, yes);
        if (!yes) {
            verworfen_media++;
            return {STATUS_OK, nullptr};
        }
    }
    Result<Cv*> block = wrap_list(rule->extra);
    if (block.status) return {block.status, nullptr};
    if (!is_layer) return block_rules(block.value, origin, order, names, scratch, next_order, media);
    // Saving the length is enough to restore the path: nested layers write behind it and leave the
    // outer bytes alone.
    uint32_t saved_current = layers.current;
    uint64_t saved_path = layers.path_len;
    uint64_t len = 0;
    if (layer_path_build(rule, 0, cv::cv_kids_count(rule), len)) {
        // The longer path stays open during the walk, so a layer b nested in a is interned as
        // "a.b".
        layers.path_len = len;
        layers.current = layer_name_intern(layers.path, layers.path_len);
    } else {
        layers.current = layer_anon();
    }
    Result<Rule*> r = block_rules(block.value, origin, order, names, scratch, next_order, media);
    // Restored before the result is looked at, so a failed walk also leaves the outer layer
    // current for whatever follows.
    layers.current = saved_current;
    layers.path_len = saved_path;
    return r;
}

// Regroups a flat item list into rules: items gather in the prelude until a brace block closes the
// rule. On an error next_order keeps the starting number. Items left over without a block at the
// end are dropped.
Result<Rule*> block_rules(Cv* block, uint32_t origin, uint32_t order, Names& names, CpBuf& scratch,
                          uint32_t& next_order, const MediaState& media) {
    next_order = order;
    Rule* head = nullptr;
    Rule* tail = nullptr;
    Result<Cv*> p = cv::list_new();
    if (p.status) return {p.status, nullptr};
    Cv* prelude = p.value;
    // Null means the prelude belongs to a qualified rule; otherwise it is the name of the at-rule
    // being gathered.
    const Chain* at_name = nullptr;
    uint64_t n = cv::cv_kids_count(block);
    for (uint64_t i = 0; i < n; i++) {
        if (i % ATEM_EVERY == 0) catem_maybe();
        Cv* item = cv::cv_kid(block, i);
        uint32_t k = item ? item->kind : 0;
        if (k == cv::BLOCK_BRACE) {
            // Rebuilds the shape that top-level items have, so at_rule_rules and one_rule serve
            // both levels.
            Result<Cv*> c = cv::cv_new(at_name ? cv::AT_RULE : cv::QUALIFIED_RULE);
            if (c.status) return {c.status, nullptr};
            Cv* r = c.value;
            gc::set(r, &r->kids, prelude->kids);
            gc::set(r, &r->extra, item->kids);
            gc::set(r, &r->value, const_cast<Chain*>(at_name));
            r->flags = cv::FLAG_BLOCK;
            uint32_t next = order;
            Result<Rule*> got = at_name ? at_rule_rules(r, origin, order, names, scratch, next, media)
                                        : one_rule(r, origin, order, names, scratch, next);
            if (got.status) return got;
            order = next;
            append_chain(tail, got.value, head);
            // The rule just built shares the old prelude's vector, so the next prelude needs a
            // list of its own.
            p = cv::list_new();
            if (p.status) return {p.status, nullptr};
            prelude = p.value;
            at_name = nullptr;
        } else if (k == tok::AT_KEYWORD) {
            at_name = item->value;
            p = cv::list_new();
            if (p.status) return {p.status, nullptr};
            prelude = p.value;
        } else if (k == tok::SEMICOLON) {
            at_name = nullptr;
            p = cv::list_new();
            if (p.status) return {p.status, nullptr};
            prelude = p.value;
        } else if (item) {
            if (cv::kids_append(prelude, item)) return {STATUS_NO_MEMORY, nullptr};
        }
    }
    next_order = order;
    return {STATUS_OK, head};
}

Result<Rule*> collect_rules_media(Cv* sheet, uint32_t origin, uint32_t first_order, Names& names, CpBuf& scratch,
                                  uint32_t& next_order, const MediaState& media) {
    // Unlike block_rules, this writes next_order on success alone; an early error return leaves
    // the caller's value untouched.
    uint32_t order = first_order;
    Rule* head = nullptr;
    Rule* tail = nullptr;
    uint64_t n = cv::cv_kids_count(sheet);
    for (uint64_t i = 0; i < n; i++) {
        if (i % ATEM_EVERY == 0) catem_maybe();
        Cv* item = cv::cv_kid(sheet, i);
        if (!item) continue;
        uint32_t next = order;
        Result<Rule*> got{STATUS_OK, nullptr};
        if (item->kind == cv::AT_RULE) got = at_rule_rules(item, origin, order, names, scratch, next, media);
        else if (item->kind == cv::QUALIFIED_RULE) got = one_rule(item, origin, order, names, scratch, next);
        else continue;
        if (got.status) return got;
        order = next;
        append_chain(tail, got.value, head);
    }
    next_order = order;
    return {STATUS_OK, head};
}

Result<Rule*> collect_rules(Cv* sheet, uint32_t origin, uint32_t first_order, Names& names, CpBuf& scratch,
                            uint32_t& next_order) {
    MediaState m = media_new(0, 0);
    return collect_rules_media(sheet, origin, first_order, names, scratch, next_order, m);
}

// ---- Layers ----

bool layer_path_build(const Cv* rule, uint64_t start, uint64_t end, uint64_t& out_len) {
    // Starts behind the path of the open layer and leaves layers.path_len alone; the caller
    // decides whether to adopt out_len. With "a" open, the ident b gives "a.b" and length 3. A
    // false result means no ident was found, and out_len is then not used.
    uint64_t len = layers.path_len;
    if (len > 0 && len < LAYER_PATH_MAX) layers.path[len++] = '.';
    bool found = false;
    for (uint64_t i = start; i < end; i++) {
        const Cv* item = cv::cv_kid(rule, i);
        if (!item) continue;
        if (item->kind == tok::IDENT) {
            ChainCursor cur;
            node::lauf_start(cur, item->value);
            uint64_t n = node::chain_len(item->value);
            for (uint64_t k = 0; k < n; k++) path_put(len, uint8_t(node::lauf_zeichen(cur)));
            found = true;
        } else if (item->kind == tok::DELIM && node::chain_len(item->value) == 1 &&
                   node::chain_at(item->value, 0) == '.') {
            path_put(len, '.');
        }
    }
    out_len = len;
    return found;
}

void layer_statement(const Cv* rule) {
    uint64_t n = cv::cv_kids_count(rule);
    uint64_t start = 0;
    // Runs one step past the last item so that the final name, which has no comma after it, is
    // handled too. For the items a, comma, b the ranges are 0 to 1 and 2 to 3, ends excluded.
    for (uint64_t i = 0; i <= n; i++) {
        if (i < n && cvk::kind(cv::cv_kid(rule, i)) != tok::COMMA) continue;
        uint64_t saved = layers.path_len;
        uint64_t len = 0;
        // The returned number is not needed: interning alone fixes the layer's place, and the
        // current layer stays as it is.
        if (layer_path_build(rule, start, i, len)) (void)layer_name_intern(layers.path, len);
        layers.path_len = saved;
        start = i + 1;
    }
}

// Answers index plus one, so that 0 can say the name is unknown.
uint32_t layer_name_find(const uint8_t* bytes, uint64_t len) {
    for (uint64_t i = 0; i < layers.count; i++)
        if (layers.name_len[i] == len && std::memcmp(layers.name_bytes + layers.name_off[i], bytes, len) == 0)
            return uint32_t(i + 1);
    return 0;
}

bool layer_ist_unter(uint64_t a, uint64_t b) {
    if (a >= layers.count || b >= layers.count) return false;
    uint64_t la = layers.name_len[a], lb = layers.name_len[b];
    // A descendant has at least a dot and one more byte: "a.b" (3) passes under "a" (1), "ab" (2)
    // does not. The byte after the prefix must be the dot, which keeps "abc" out. Both arguments
    // are indexes from 0, not layer numbers.
    if (la < lb + 2) return false;
    const uint8_t* pa = layers.name_bytes + layers.name_off[a];
    return std::memcmp(pa, layers.name_bytes + layers.name_off[b], lb) == 0 && pa[lb] == '.';
}

uint32_t layer_name_intern(const uint8_t* bytes, uint64_t len) {
    uint32_t known = layer_name_find(bytes, len);
    if (known) return known;
    // An empty name or one that no longer fits is not stored; the caller gets the number of the
    // newest layer, or 0 when there is none.
    if (layers.count >= LAYER_MAX || layers.bytes_used + len > LAYER_NAME_BYTES || len == 0)
        return uint32_t(layers.count);
    uint64_t n = layers.count;
    layers.name_off[n] = layers.bytes_used;
    layers.name_len[n] = len;
    std::memmove(layers.name_bytes + layers.bytes_used, bytes, len);
    layers.bytes_used += len;
    layers.count = n + 1;
    uint64_t pos = layers.order_count;
    // Ends just behind the last dot, or at 0 without one. For "a.b" it is 2, and the parent name
    // is the first byte.
    uint64_t dot = len;
    while (dot > 0 && bytes[dot - 1] != '.') dot--;
    if (dot > 1) {
        uint32_t parent = layer_name_find(layers.name_bytes + layers.name_off[n], dot - 1);
        if (parent) {
            uint64_t p = parent - 1;
            for (uint64_t i = 0; i < layers.order_count; i++) {
                if (layers.order[i] != p) continue;
                // Descendants stand in one run behind their parent, so the scan may stop at the
                // first stranger. With the order a, a.b, c a new a.d goes to position 2, between
                // a.b and c.
                pos = i + 1;
                while (pos < layers.order_count && layer_ist_unter(layers.order[pos], p)) pos++;
                break;
            }
        }
    }
    // Shifts from the end so that no entry is overwritten before it has moved.
    for (uint64_t i = layers.order_count; i > pos; i--) layers.order[i] = layers.order[i - 1];
    layers.order[pos] = n;
    layers.order_count++;
    return uint32_t(n + 1);
}

// Takes an index from 0. An index that is not in the order also gives 0, the same answer as the
// first place.
uint64_t layer_ord_pos(uint64_t index) {
    for (uint64_t i = 0; i < layers.order_count; i++)
        if (layers.order[i] == index) return i;
    return 0;
}

uint32_t schicht_rang(uint32_t layer) {
    if (layer == 0) return LAYER_RANK_UNLAYERED;
    uint64_t pos = 0;
    for (uint64_t i = 0; i < layers.order_count; i++) {
        if (layers.order[i] == layer - 1) {
            pos = i;
            break;
        }
    }
    uint64_t rank = 1 + pos;
    // Ranks of named layers start at 1 and stop at 254, so positions from 253 on share one rank.
    return rank > 254 ? 254 : uint32_t(rank);
}

// Clearing the counts is enough, since every search is bounded by them. Layer numbers in rules
// built earlier lose their meaning here.
void layer_reset() {
    layers.current = 0;
    layers.anon_count = 0;
    layers.count = 0;
    layers.bytes_used = 0;
    layers.order_count = 0;
    layers.path_len = 0;
}

uint32_t layer_anon() {
    layers.anon_count++;
    // The running count becomes a one-byte name, so the second anonymous block does not find the
    // entry of the first.
    uint8_t b = uint8_t(layers.anon_count & 0xFF);
    return layer_name_intern(&b, 1);
}

// ---- Ranks ----

uint32_t origin_level(uint32_t origin, bool important) { return important ? 5 - origin : origin; }

uint32_t origin_level_layer(uint32_t origin, bool important, uint32_t layer) {
    uint32_t lr = schicht_rang(layer);
    // The low eight bits hold the layer, reversed for important declarations so that earlier
    // layers win. Origin 2 with layer rank 3 gives 2 * 256 + 3 = 515, and 3 * 256 + 252 = 1020
    // when important.
    return origin_level(origin, important) * 256 + (important ? 255 - lr : lr);
}

CascadeKey cascade_rank(uint32_t rank, uint32_t spec, uint32_t order) { return CascadeKey{rank & 0xFFF, spec, order}; }

// ---- Breathing ----

void cascade_atem_setzen(AtemHook hook) { g_atem_hook = g_catem_off ? nullptr : hook; }

void cascade_atem_off() {
    g_catem_off = 1;
    g_atem_hook = nullptr;
}

uint64_t catem_now() { return sys::now_us(); }

void catem_maybe() {
    if (!g_atem_hook) return;
    uint64_t now = catem_now();
    // The first call, or a clock that went backwards, just sets the starting point; the hook waits
    // for a full interval.
    if (g_catem_last == 0 || g_catem_last > now) {
        g_catem_last = now;
        return;
    }
    if (now - g_catem_last < ATEM_INTERVAL_US) return;
    g_atem_hook();
    // The clock is read again so that the time spent in the hook does not count towards the next
    // interval.
    g_catem_last = catem_now();
}

// ---- Statistics ----

void wert_knoten_zaehlen(const Cv* v, ValueTreeStats& s, uint64_t depth) {
    if (!v) return;
    // Iterative over a byte buffer of frames: value trees nest as deep as the parser allows.
    struct Frame {
        const Cv* v;
        uint64_t depth;
    };
    Buf stack;
    mem::buf_init(stack);
    auto push = [&stack](const Cv* c, uint64_t d) {
        if (stack.len + sizeof(Frame) > stack.cap) mem::buf_grow(stack, stack.len + sizeof(Frame));
        if (stack.len + sizeof(Frame) > stack.cap) return;  // no memory: that subtree goes uncounted
        Frame f{c, d};
        // Frames are copied in and out because a byte buffer promises no alignment for them.
        std::memcpy(stack.ptr + stack.len, &f, sizeof f);
        stack.len += sizeof f;
    };
    push(v, depth);
    while (stack.len >= sizeof(Frame)) {
        Frame f;
        stack.len -= sizeof f;
        std::memcpy(&f, stack.ptr + stack.len, sizeof f);
        s.nodes++;
        if (f.v->kind == tok::COLON) s.colons++;
        else if (f.v->kind == tok::IDENT) s.idents++;
        else if (f.v->kind == tok::WHITESPACE) s.spaces++;
        if (f.depth > s.max_depth) s.max_depth = f.depth;
        // Pushed in reverse and before the kids, so nodes come off in source order with the kids
        // first. The totals do not depend on it.
        for (uint64_t i = cv::cv_extra_count(f.v); i > 0; i--)
            if (const Cv* c = cv::cv_extra(f.v, i - 1)) push(c, f.depth + 1);
        for (uint64_t i = cv::cv_kids_count(f.v); i > 0; i--)
            if (const Cv* c = cv::cv_kid(f.v, i - 1)) push(c, f.depth + 1);
    }
    mem::buf_free(stack);
}

void wertbaum_messen(const Rule* rules, ValueTreeStats& out) {
    // Starts from zero, so totals of an earlier call are not added to.
    out = ValueTreeStats{};
    for (const Rule* r = rules; r; r = r->next) {
        uint64_t n = decls_count(r->decls);
        for (uint64_t i = 0; i < n; i++) {
            const Decl* d = decls_at(r->decls, i);
            if (!d) continue;
            out.decls++;
            wert_knoten_zaehlen(d->value, out, 0);
        }
        out.rules++;
    }
}

uint64_t rules_count(const Rule* rules) {
    uint64_t n = 0;
    for (const Rule* r = rules; r; r = r->next) n++;
    return n;
}

}  // namespace cascade
