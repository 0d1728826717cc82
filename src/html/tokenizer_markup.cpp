// States 43 to 76: bogus comments, processing instructions, markup declarations, comments and
// DOCTYPEs.
#include "html/tokenizer_frame.h"

namespace tokenizer {

namespace {

using namespace error_codes;

// Emits the token with the position just after c as its end, then consumes c. END_OF_PASS is
// special: it must also stop the loop, which to() does not do.
void emit_token(Frame& f, uint32_t st) {
    tokens::tok_emit_at(f.s, f.next);
    if (st == END_OF_PASS) end_pass(f);
    else to(f, st);
}

// Drops the unfinished processing instruction at the end of the input. Comments and DOCTYPEs cut
// off in the same way are emitted instead.
void discard(Frame& f) {
    tokens::tok_discard(f.s);
    end_pass(f);
}

// Works on the lowered copies, so "XML" matches as well; a target shorter than three leaves zeros
// that cannot match.
bool reserved(const Frame& f) { return pi_reserved(f.p1, f.p2, f.p3); }

// The DOCTYPE name gets ASCII letters lowered and NUL replaced.
void doctype_name_push(Frame& f, uint32_t c) {
    // Only the local c is replaced. small() leaves U+FFFD unchanged, so the replacement can take
    // the common path below.
    if (c == 0) {
        err(f, UNEXPECTED_NULL_CHARACTER);
        c = 0xFFFD;
    }
    tokens::tok_doctype_name_push(f.s, small(c));
}

// Acts on the DOCTYPE under construction, so it has to run after tok_doctype and before
// emit_token.
void quirks(Frame& f) { tokens::tok_set_force_quirks(f.s, 1); }

// EOF inside a DOCTYPE: error 15, force-quirks, emit, end of the pass.
void doctype_eof(Frame& f) {
    // Relies on a DOCTYPE token having been started. States that can meet the end earlier start
    // one themselves.
    err(f, EOF_IN_DOCTYPE);
    quirks(f);
    emit_token(f, END_OF_PASS);
}

// Takes a zero-terminated ASCII literal and pushes each byte as one code point. It is used for
// delimiters that were held back or skipped and turn out to be comment text.
void comment_push_str(Frame& f, const char* s) {
    for (; *s != 0; s++) tokens::tok_comment_push(f.s, uint8_t(*s));
}

// DOCTYPE identifier, double- or single-quoted (67/68 public, 73/74 system).
void doctype_id(Frame& f, uint32_t quote, bool system) {
    // Reads one code point of an identifier. Only the quote that opened it closes it; the other
    // kind is ordinary text.
    uint32_t c = f.c;
    if (c == quote) {
        to(f, system ? AFTER_DOCTYPE_SYSTEM_ID : AFTER_DOCTYPE_PUBLIC_ID);
    } else if (c == '>') {
        // A ">" ends the whole DOCTYPE even inside the quotes: PUBLIC "a> emits the identifier "a"
        // with force-quirks set.
        err(f, system ? ABRUPT_DOCTYPE_SYSTEM_IDENTIFIER : ABRUPT_DOCTYPE_PUBLIC_IDENTIFIER);
        quirks(f);
        emit_token(f, DATA);
    } else if (c == END) {
        doctype_eof(f);
    } else {
        if (c == 0) {
            err(f, UNEXPECTED_NULL_CHARACTER);
            c = 0xFFFD;
        }
        if (system) tokens::tok_sysid_push(f.s, c);
        else tokens::tok_pubid_push(f.s, c);
        stay(f);
    }
}

// Opens a quoted system identifier.
void sysid_open(Frame& f, uint32_t c) {
    // Runs even when the closing quote follows at once, so the sink is told of an empty identifier
    // too.
    tokens::tok_sysid_start(f.s);
    to(f, c == '"' ? DOCTYPE_SYSTEM_ID_DOUBLE : DOCTYPE_SYSTEM_ID_SINGLE);
}

// Public counterpart of sysid_open. The opening quote is remembered only through the choice of
// state.
void pubid_open(Frame& f, uint32_t c) {
    tokens::tok_pubid_start(f.s);
    to(f, c == '"' ? DOCTYPE_PUBLIC_ID_DOUBLE : DOCTYPE_PUBLIC_ID_SINGLE);
}

// Reads a processing instruction while keeping a way back. Until the target is accepted, its text
// is pushed both as target and as comment, so the token can still turn into a bogus comment
// without rereading input. tok_pi_drop takes that way back; tok_pi_sep commits to the target, and
// tok_pi_ok follows only when the closing ">" is seen.
void pi_state(Frame& f) {
    uint32_t c = f.c;
    switch (f.state) {
        case PI_TARGET_START:
            if (c == END) {
                discard(f);
            } else if (is_pi_start(c)) {
                tokens::tok_pi_begin(f.s);
                tokens::tok_pi_target_push(f.s, c);
                tokens::tok_comment_push(f.s, c);
                f.pi_n = 1;
                // Lowered for the reserved check only; the target pushed above keeps its case.
                f.p1 = small(c);
                f.p2 = 0;
                f.p3 = 0;
                to(f, PI_TARGET);
            } else {
                // c is left for the bogus comment to take, or to end it if c is ">".
                re(f, BOGUS_COMMENT);
            }
            return;
        case PI_TARGET:
            if (c == END) {
                discard(f);
            } else if (is_pi_char(c)) {
                tokens::tok_pi_target_push(f.s, c);
                tokens::tok_comment_push(f.s, c);
                // Target "XmL" leaves x, m, l in p1 to p3. Later characters only raise the count.
                if (f.pi_n == 1) f.p2 = small(c);
                else if (f.pi_n == 2) f.p3 = small(c);
                f.pi_n++;
                stay(f);
            } else if (is_space(c)) {
                // Pushed before the check, so a reserved target continues as a comment with its
                // space intact.
                tokens::tok_comment_push(f.s, c);
                if (reserved(f)) {
                    tokens::tok_pi_drop(f.s);
                    to(f, BOGUS_COMMENT);
                } else {
                    tokens::tok_pi_sep(f.s);
                    to(f, PI_BEFORE_DATA);
                }
            } else if (c == '?') {
                // Kept for the comment only. Whether it is also data depends on the next code
                // point.
                tokens::tok_comment_push(f.s, '?');
                to(f, PI_TARGET_QUESTION);
            } else if (c == '>') {
                // A reserved target gets neither call, so the token is emitted without being
                // confirmed as a processing instruction.
                if (!reserved(f)) {
                    tokens::tok_pi_sep(f.s);
                    tokens::tok_pi_ok(f.s);
                }
                emit_token(f, DATA);
            } else if (c == 0) {
                tokens::tok_pi_drop(f.s);
                err(f, UNEXPECTED_NULL_CHARACTER);
                tokens::tok_comment_push(f.s, 0xFFFD);
                to(f, BOGUS_COMMENT);
            } else {
                // The character cannot belong to a target, so the whole thing becomes a comment:
                // <?a:b> has "a:" pushed by now, and the bogus comment state reads on from b.
                tokens::tok_pi_drop(f.s);
                tokens::tok_comment_push(f.s, c);
                to(f, BOGUS_COMMENT);
            }
            return;
        case PI_TARGET_QUESTION:
            if (c == END) {
                discard(f);
            } else if (c == '>') {
                // In <?a?> the "?" belongs to the closing and is not passed on as target or data.
                if (!reserved(f)) {
                    tokens::tok_pi_sep(f.s);
                    tokens::tok_pi_ok(f.s);
                }
                emit_token(f, DATA);
            } else if (reserved(f)) {
                tokens::tok_pi_drop(f.s);
                // The "?" is already in the comment text, so only c remains to be read.
                re(f, BOGUS_COMMENT);
            } else {
                tokens::tok_pi_sep(f.s);
                // The "?" did not close anything and becomes data: <?a?b> has target "a" and data
                // "?b".
                tokens::tok_pi_data_push(f.s, '?');
                re(f, PI_DATA);
            }
            return;
        case PI_BEFORE_DATA:
        case PI_DATA:
            if (c == END) {
                discard(f);
            } else if (is_space(c) && f.state == PI_BEFORE_DATA) {
                stay(f);
            } else if (c == '>') {
                // A ">" ends the instruction with or without a "?" before it.
                tokens::tok_pi_ok(f.s);
                emit_token(f, DATA);
            } else if (c == '?') {
                // Held back, not pushed: the next code point tells whether it is data or part of
                // the closing.
                to(f, PI_DATA_QUESTION);
            } else if (c == 0) {
                err(f, UNEXPECTED_NULL_CHARACTER);
                tokens::tok_pi_data_push(f.s, 0xFFFD);
                to(f, PI_DATA);
            } else {
                tokens::tok_pi_data_push(f.s, c);
                to(f, PI_DATA);
            }
            return;
        case PI_DATA_QUESTION:
            if (c == END) {
                discard(f);
            } else if (c == '>') {
                tokens::tok_pi_ok(f.s);
                emit_token(f, DATA);
            } else {
                tokens::tok_pi_data_push(f.s, '?');
                re(f, PI_DATA);
            }
            return;
        default:
            f.running = false;
            return;
    }
}

void markup_declaration_open(Frame& f) {
    // Looks ahead from the code point after "<!". Since several code points are consumed at once,
    // pos is set directly and not through to(). The ones skipped are printable ASCII, so nothing
    // is lost by their bypassing the input check. At the end of the input no keyword matches and
    // the last branch opens an empty comment.
    uint64_t p = f.cpos;  // just after "<!"
    // Cleared first, so the mark of an earlier section does not stick to the comment opened here.
    f.cdata_comment = false;
    if (is_dd(f.in, p)) {
        tokens::tok_comment(f.s);
        f.pos = p + 2;
        f.state = COMMENT_START;
    } else if (is_doctype(f.in, p)) {
        f.pos = p + 7;
        f.state = DOCTYPE;
    } else if (is_cdata(f.in, p)) {
        // p + 6 is the second "[" of "[CDATA[", the last code point of the opener.
        tokens::sink_error_at(f.s, CDATA_IN_HTML_CONTENT, f.in, p + 6);
        tokens::tok_comment(f.s);
        // The opener is part of the comment's text: <![CDATA[x]]> becomes the comment
        // "[CDATA[x]]".
        comment_push_str(f, "[CDATA[");
        f.cdata_comment = true;
        f.pos = p + 7;
        f.state = BOGUS_COMMENT;
    } else {
        err(f, INCORRECTLY_OPENED_COMMENT);
        tokens::tok_comment(f.s);
        re(f, BOGUS_COMMENT);
    }
}

// Reads a comment. Dashes that may belong to the closing are not pushed at once; the state records
// how many are pending, and whichever state finds that they were text pushes them before c is
// reconsumed.
void comment_state(Frame& f) {
    uint32_t c = f.c;
    switch (f.state) {
        case COMMENT_START:
            if (c == '-') {
                to(f, COMMENT_START_DASH);
            } else if (c == '>') {
                err(f, ABRUPT_CLOSING_OF_EMPTY_COMMENT);
                emit_token(f, DATA);
            } else {
                // END goes this way as well, and COMMENT reports it.
                re(f, COMMENT);
            }
            return;
        case COMMENT_START_DASH:
            if (c == '-') {
                // The dashes after the opener can close the comment by themselves: <!----> reaches
                // COMMENT_END with no text.
                to(f, COMMENT_END);
            } else if (c == '>') {
                err(f, ABRUPT_CLOSING_OF_EMPTY_COMMENT);
                emit_token(f, DATA);
            } else if (c == END) {
                err(f, EOF_IN_COMMENT);
                emit_token(f, END_OF_PASS);
            } else {
                // The dash that START_DASH stood for was text after all.
                tokens::tok_comment_push(f.s, '-');
                re(f, COMMENT);
            }
            return;
        case COMMENT:
            if (c == '<') {
                // Unlike a dash, "<" is pushed at once, since it can never be part of the closing.
                // The states it leads to only watch for a nested opener.
                tokens::tok_comment_push(f.s, '<');
                to(f, COMMENT_LESS_THAN);
            } else if (c == '-') {
                to(f, COMMENT_END_DASH);
            } else if (c == 0) {
                err(f, UNEXPECTED_NULL_CHARACTER);
                tokens::tok_comment_push(f.s, 0xFFFD);
                stay(f);
            } else if (c == END) {
                err(f, EOF_IN_COMMENT);
                emit_token(f, END_OF_PASS);
            } else {
                uint64_t j = run_end(f, [](uint32_t d) { return d == '<' || d == '-'; });
                // c itself is not plain, for example a control character; it is taken alone so
                // that the pass moves on.
                if (j <= f.pos) {
                    tokens::tok_comment_push(f.s, c);
                    stay(f);
                } else {
                    for (uint64_t i = f.pos; i < j; i++) tokens::tok_comment_push(f.s, f.ip[i]);
                    take_run(f, j);
                }
            }
            return;
        case COMMENT_LESS_THAN:
            if (c == '!') {
                tokens::tok_comment_push(f.s, '!');
                to(f, COMMENT_LESS_THAN_BANG);
            } else if (c == '<') {
                tokens::tok_comment_push(f.s, '<');
                // Staying here makes the last "<" of several count, so "<<!--" is still seen as a
                // nested opener.
                stay(f);
            } else {
                re(f, COMMENT);
            }
            return;
        case COMMENT_LESS_THAN_BANG:
            if (c == '-') to(f, COMMENT_LESS_THAN_BANG_DASH);
            else re(f, COMMENT);
            return;
        case COMMENT_LESS_THAN_BANG_DASH:
            if (c == '-') to(f, COMMENT_LESS_THAN_BANG_DASH_DASH);
            else re(f, COMMENT_END_DASH);
            return;
        case COMMENT_LESS_THAN_BANG_DASH_DASH:
            // <!-- a <!-- b --> draws this error at the space after the inner opener, while an
            // inner "<!-->" simply closes the comment without it. Either way two dashes are
            // pending, as COMMENT_END expects.
            if (c != '>' && c != END) err(f, NESTED_COMMENT);
            re(f, COMMENT_END);
            return;
        case COMMENT_END_DASH:
            if (c == '-') {
                to(f, COMMENT_END);
            } else if (c == END) {
                err(f, EOF_IN_COMMENT);
                emit_token(f, END_OF_PASS);
            } else {
                tokens::tok_comment_push(f.s, '-');
                re(f, COMMENT);
            }
            return;
        case COMMENT_END:
            if (c == '>') {
                emit_token(f, DATA);
            } else if (c == '!') {
                to(f, COMMENT_END_BANG);
            } else if (c == '-') {
                // With a third dash the oldest becomes text and two stay pending: "a--->" closes
                // with the text "a-".
                tokens::tok_comment_push(f.s, '-');
                stay(f);
            } else if (c == END) {
                err(f, EOF_IN_COMMENT);
                emit_token(f, END_OF_PASS);
            } else {
                comment_push_str(f, "--");
                re(f, COMMENT);
            }
            return;
        case COMMENT_END_BANG:
            if (c == '-') {
                comment_push_str(f, "--!");
                // The new dash may begin another closing, so it is held back while the "--!"
                // before it becomes text.
                to(f, COMMENT_END_DASH);
            } else if (c == '>') {
                // "--!>" closes the comment, and none of those characters enter its text.
                err(f, INCORRECTLY_CLOSED_COMMENT);
                emit_token(f, DATA);
            } else if (c == END) {
                err(f, EOF_IN_COMMENT);
                emit_token(f, END_OF_PASS);
            } else {
                comment_push_str(f, "--!");
                re(f, COMMENT);
            }
            return;
        default:
            f.running = false;
            return;
    }
}

// Reads a DOCTYPE from after the keyword. The token is started only when a name begins or turns
// out to be missing, so the branches before that call tok_doctype first, while later ones can rely
// on it. Most errors set force-quirks before the token is emitted.
void doctype_state(Frame& f) {
    uint32_t c = f.c;
    switch (f.state) {
        case DOCTYPE:
            if (is_space(c)) {
                to(f, BEFORE_DOCTYPE_NAME);
            } else if (c == '>') {
                // Reconsumed, so that the missing name is reported in one place.
                re(f, BEFORE_DOCTYPE_NAME);
            } else if (c == END) {
                err(f, EOF_IN_DOCTYPE);
                // No token exists yet, which is why doctype_eof cannot be used here.
                tokens::tok_doctype(f.s);
                quirks(f);
                emit_token(f, END_OF_PASS);
            } else {
                err(f, MISSING_WHITESPACE_BEFORE_DOCTYPE_NAME);
                // <!DOCTYPEhtml> draws the error but still gets the name "html".
                re(f, BEFORE_DOCTYPE_NAME);
            }
            return;
        case BEFORE_DOCTYPE_NAME:
            if (is_space(c)) {
                stay(f);
            } else if (c == '>') {
                err(f, MISSING_DOCTYPE_NAME);
                tokens::tok_doctype(f.s);
                quirks(f);
                emit_token(f, DATA);
            } else if (c == END) {
                err(f, EOF_IN_DOCTYPE);
                tokens::tok_doctype(f.s);
                quirks(f);
                emit_token(f, END_OF_PASS);
            } else {
                tokens::tok_doctype(f.s);
                doctype_name_push(f, c);
                to(f, DOCTYPE_NAME);
            }
            return;
        case DOCTYPE_NAME:
            if (is_space(c)) {
                to(f, AFTER_DOCTYPE_NAME);
            } else if (c == '>') {
                emit_token(f, DATA);
            } else if (c == END) {
                doctype_eof(f);
            } else {
                doctype_name_push(f, c);
                stay(f);
            }
            return;
        case AFTER_DOCTYPE_NAME:
            if (is_space(c)) {
                stay(f);
            } else if (c == '>') {
                emit_token(f, DATA);
            } else if (c == END) {
                // The keywords are matched from c itself, in either case, and all six letters are
                // skipped at once.
                doctype_eof(f);
            } else if (is_public(f.in, f.cpos)) {
                f.pos = f.cpos + 6;
                f.state = AFTER_DOCTYPE_PUBLIC_KEYWORD;
            } else if (is_system(f.in, f.cpos)) {
                f.pos = f.cpos + 6;
                f.state = AFTER_DOCTYPE_SYSTEM_KEYWORD;
            } else {
                err(f, INVALID_CHARACTER_SEQUENCE_AFTER_DOCTYPE_NAME);
                quirks(f);
                // The bogus state reports and stores nothing of what follows up to the ">", apart
                // from errors for NUL.
                re(f, BOGUS_DOCTYPE);
            }
            return;
        case AFTER_DOCTYPE_PUBLIC_KEYWORD:
        case AFTER_DOCTYPE_SYSTEM_KEYWORD: {
            // The public and system keywords share this body and differ in the error code and the
            // state that follows.
            bool system = f.state == AFTER_DOCTYPE_SYSTEM_KEYWORD;
            if (is_space(c)) {
                to(f, system ? BEFORE_DOCTYPE_SYSTEM_ID : BEFORE_DOCTYPE_PUBLIC_ID);
            } else if (c == '"' || c == '\'') {
                // PUBLIC"x" is reported, but the identifier is read as usual and force-quirks is
                // not set.
                err(f, system ? MISSING_WHITESPACE_AFTER_DOCTYPE_SYSTEM_KEYWORD
                              : MISSING_WHITESPACE_AFTER_DOCTYPE_PUBLIC_KEYWORD);
                if (system) sysid_open(f, c);
                else pubid_open(f, c);
            } else if (c == '>') {
                err(f, system ? MISSING_DOCTYPE_SYSTEM_IDENTIFIER : MISSING_DOCTYPE_PUBLIC_IDENTIFIER);
                quirks(f);
                emit_token(f, DATA);
            } else if (c == END) {
                doctype_eof(f);
            } else {
                err(f, system ? MISSING_QUOTE_BEFORE_DOCTYPE_SYSTEM_IDENTIFIER
                              : MISSING_QUOTE_BEFORE_DOCTYPE_PUBLIC_IDENTIFIER);
                quirks(f);
                re(f, BOGUS_DOCTYPE);
            }
            return;
        }
        case BEFORE_DOCTYPE_PUBLIC_ID:
        case BEFORE_DOCTYPE_SYSTEM_ID: {
            // Same sharing as above, but a quote here is the expected case, as a space has been
            // seen.
            bool system = f.state == BEFORE_DOCTYPE_SYSTEM_ID;
            if (is_space(c)) {
                stay(f);
            } else if (c == '"' || c == '\'') {
                if (system) sysid_open(f, c);
                else pubid_open(f, c);
            } else if (c == '>') {
                err(f, system ? MISSING_DOCTYPE_SYSTEM_IDENTIFIER : MISSING_DOCTYPE_PUBLIC_IDENTIFIER);
                quirks(f);
                emit_token(f, DATA);
            } else if (c == END) {
                doctype_eof(f);
            } else {
                err(f, system ? MISSING_QUOTE_BEFORE_DOCTYPE_SYSTEM_IDENTIFIER
                              : MISSING_QUOTE_BEFORE_DOCTYPE_PUBLIC_IDENTIFIER);
                quirks(f);
                re(f, BOGUS_DOCTYPE);
            }
            return;
        }
        case DOCTYPE_PUBLIC_ID_DOUBLE:
            doctype_id(f, '"', false);
            return;
        case DOCTYPE_PUBLIC_ID_SINGLE:
            doctype_id(f, '\'', false);
            return;
        case DOCTYPE_SYSTEM_ID_DOUBLE:
            doctype_id(f, '"', true);
            return;
        case DOCTYPE_SYSTEM_ID_SINGLE:
            doctype_id(f, '\'', true);
            return;
        case AFTER_DOCTYPE_PUBLIC_ID:
        case BETWEEN_DOCTYPE_PUBLIC_AND_SYSTEM_IDS: {
            // Only a quote directly after the public identifier is an error: "a""b" is reported,
            // "a" "b" is not.
            bool after = f.state == AFTER_DOCTYPE_PUBLIC_ID;
            if (is_space(c)) {
                to(f, BETWEEN_DOCTYPE_PUBLIC_AND_SYSTEM_IDS);
            } else if (c == '>') {
                // A public identifier without a system identifier is accepted here without an
                // error.
                emit_token(f, DATA);
            } else if (c == '"' || c == '\'') {
                if (after) err(f, MISSING_WHITESPACE_BETWEEN_DOCTYPE_PUBLIC_AND_SYSTEM_IDENTIFIERS);
                sysid_open(f, c);
            } else if (c == END) {
                doctype_eof(f);
            } else {
                err(f, MISSING_QUOTE_BEFORE_DOCTYPE_SYSTEM_IDENTIFIER);
                quirks(f);
                re(f, BOGUS_DOCTYPE);
            }
            return;
        }
        case AFTER_DOCTYPE_SYSTEM_ID:
            if (is_space(c)) {
                stay(f);
            } else if (c == '>') {
                emit_token(f, DATA);
            } else if (c == END) {
                doctype_eof(f);
            } else {
                // Force-quirks is not set on this way into the bogus state, unlike the others:
                // both identifiers are already complete.
                err(f, UNEXPECTED_CHARACTER_AFTER_DOCTYPE_SYSTEM_IDENTIFIER);
                re(f, BOGUS_DOCTYPE);
            }
            return;
        case BOGUS_DOCTYPE:
            if (c == '>') {
                emit_token(f, DATA);
            } else if (c == END) {
                // No error for the end of the input here; each way into this state has already
                // reported one.
                emit_token(f, END_OF_PASS);
            } else {
                if (c == 0) err(f, UNEXPECTED_NULL_CHARACTER);
                stay(f);
            }
            return;
        default:
            f.running = false;
            return;
    }
}

}  // namespace

// Dispatches by state number. BOGUS_COMMENT has the lowest number of the range and must be tested
// first, or the comparison for the processing-instruction states would catch it.
void step_markup(Frame& f) {
    uint32_t st = f.state;
    if (st == BOGUS_COMMENT) {
        uint32_t c = f.c;
        if (c == '>') {
            emit_token(f, DATA);
            // In foreign content the tree builder restarts the tokenizer inside such a comment;
            // ending the pass here keeps it from tokenizing the rest of the page once per section.
            if (f.cdata_comment && tokens::sink_tree_mode(f.s)) tokens::sink_set_pause(f.s, tokens::sink_pos(f.s));
        } else if (c == END) {
            // A bogus comment cut off by the end of the input is emitted with what it holds,
            // without an error.
            emit_token(f, END_OF_PASS);
        } else if (c == 0) {
            err(f, UNEXPECTED_NULL_CHARACTER);
            tokens::tok_comment_push(f.s, 0xFFFD);
            stay(f);
        } else {
            tokens::tok_comment_push(f.s, c);
            stay(f);
        }
    } else if (st <= PI_DATA_QUESTION) {
        pi_state(f);
    } else if (st == MARKUP_DECLARATION_OPEN) {
        markup_declaration_open(f);
    } else if (st <= COMMENT_END_BANG) {
        comment_state(f);
    } else {
        doctype_state(f);
    }
}

}  // namespace tokenizer
