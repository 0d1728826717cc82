// States 0 to 33: the text states, CDATA sections, tags and the script data family.
#include "html/tokenizer_frame.h"

namespace tokenizer {

namespace {

using namespace error_codes;

// ref_process handles the character reference that starts at the "&" just read and returns the
// position where reading resumes. All ones is its failure result and ends the pass. The state is
// left alone here, so DATA and RCDATA carry on as they were.
void reference(Frame& f) {
    uint64_t r = ref_process(f.in, f.next, 0, f.s);
    if (r == ~uint64_t(0)) {
        fail_pass(f);
        return;
    }
    f.pos = r;
}

// "<" then the fallback to the text state T.
void emit_lt_slash(Frame& f) {
    emit(f, '<');
    emit(f, '/');
}

// The end-tag-name rule of the RCDATA, RAWTEXT, script data and escaped script data families.
void end_tag_name(Frame& f, uint32_t fallback) {
    // Two copies of the name grow side by side: the token name in lower case, for the comparison
    // with the last start tag, and f.tmp as typed, for the way back to text. With "textarea" open,
    // "</TITle>" builds the name "title" but gives back "</TITle" as text, and ">" is read again
    // in the fallback state.
    uint32_t c = f.c;
    // If the name does not match, a space, "/" or ">" also fails the letter tests and lands in the
    // last branch, so "</b>" inside a script stays text.
    if (is_space(c) && tokens::tok_is_appropriate_end_tag(f.s)) {
        to(f, BEFORE_ATTRIBUTE_NAME);
    } else if (c == '/' && tokens::tok_is_appropriate_end_tag(f.s)) {
        to(f, SELF_CLOSING_START_TAG);
    } else if (c == '>' && tokens::tok_is_appropriate_end_tag(f.s)) {
        emit_tag(f);
    } else if (is_upper(c)) {
        tokens::tok_name_push(f.s, c + 0x20);
        mem::cp_push(f.tmp, c);
        stay(f);
    } else if (is_lower(c)) {
        tokens::tok_name_push(f.s, c);
        mem::cp_push(f.tmp, c);
        stay(f);
    } else {
        emit_lt_slash(f);
        emit_tmp(f.s, f.tmp);
        re(f, fallback);
    }
}

// The "<" has not been emitted yet, so it is written here unless a "/" follows. The clear matters
// because end_tag_name replays f.tmp, and letters of an earlier attempt would turn up in the text.
void less_than(Frame& f, uint32_t end_tag_open, uint32_t text) {
    if (f.c == '/') {
        mem::cp_clear(f.tmp);
        to(f, end_tag_open);
    } else {
        emit(f, '<');
        re(f, text);
    }
}

void end_tag_open(Frame& f, uint32_t end_tag_name_state, uint32_t text) {
    if (is_ascii_alpha(f.c)) {
        tokens::tok_end_tag(f.s);
        re(f, end_tag_name_state);
    } else {
        emit_lt_slash(f);
        re(f, text);
    }
}

// RCDATA, RAWTEXT, script data and PLAINTEXT: U+0000 becomes U+FFFD.
void raw_text(Frame& f, uint32_t less_than_state, bool references) {
    // A less_than_state of 0 means that "<" is plain text, as in PLAINTEXT. The stop characters of
    // the run calls below must match the branches above them, or a "<" or "&" in the middle of a
    // run would be swallowed as text.
    uint32_t c = f.c;
    if (c == '&' && references) {
        reference(f);
    } else if (c == '<' && less_than_state != 0) {
        to(f, less_than_state);
    } else if (c == 0) {
        err(f, UNEXPECTED_NULL_CHARACTER);
        emit(f, 0xFFFD);
        stay(f);
    } else if (c == END) {
        end_pass(f);
    } else if (less_than_state == 0) {
        emit_text_run(f, [](uint32_t) { return false; });
    } else if (references) {
        emit_text_run(f, [](uint32_t d) { return d == '<' || d == '&'; });
    } else {
        emit_text_run(f, [](uint32_t d) { return d == '<'; });
    }
}

// The escaped (22 to 24) and double-escaped (29 to 31) script data states share their rows.
void escaped(Frame& f, uint32_t base, uint32_t dash, uint32_t dash_dash, uint32_t less_than, bool emit_lt) {
    // A dash is emitted at once, and the state counts how many came in a row. In "-->" the first
    // dash leads from base to dash, the second to dash_dash, and ">" then returns to SCRIPT_DATA.
    // Further dashes stay in dash_dash, so "--->" closes as well.
    uint32_t c = f.c;
    if (c == '-') {
        emit(f, '-');
        to(f, f.state == base ? dash : dash_dash);
    } else if (c == '<') {
        // The double-escaped states emit "<" here; the escaped ones hold it back, since it may
        // start a real end tag. Their less-than states rely on this and would otherwise double or
        // lose the character.
        if (emit_lt) emit(f, '<');
        to(f, less_than);
    } else if (c == '>' && f.state == dash_dash) {
        emit(f, '>');
        to(f, SCRIPT_DATA);
    } else if (c == 0) {
        err(f, UNEXPECTED_NULL_CHARACTER);
        emit(f, 0xFFFD);
        to(f, base);
    } else if (c == END) {
        err(f, EOF_IN_SCRIPT_HTML_COMMENT_LIKE_TEXT);
        end_pass(f);
    } else if (f.state == base) {
        // Only the base state may take a whole run. After a dash, the next ordinary character must
        // first move the state back to base, or the dashes in "-a->" would count as two in a row.
        emit_text_run(f, [](uint32_t d) { return d == '-' || d == '<'; });
    } else {
        emit(f, c);
        to(f, base);
    }
}

// Double escape start (28) and end (33): the temporary buffer decides whether "script" was seen.
void double_escape_switch(Frame& f, uint32_t if_script, uint32_t otherwise) {
    // Letters go to the output as typed and to f.tmp in lower case, so "<SCRIPT>" matches too. The
    // word is judged at the delimiter: "script" leads to if_script, "style" to otherwise.
    uint32_t c = f.c;
    if (is_space(c) || c == '/' || c == '>') {
        emit(f, c);
        to(f, tmp_is_script(f.tmp) ? if_script : otherwise);
    } else if (is_upper(c)) {
        mem::cp_push(f.tmp, c + 0x20);
        emit(f, c);
        stay(f);
    } else if (is_lower(c)) {
        mem::cp_push(f.tmp, c);
        emit(f, c);
        stay(f);
    } else {
        re(f, otherwise);
    }
}

}  // namespace

void step_text(Frame& f) {
    uint32_t c = f.c;
    switch (f.state) {
        case DATA:
            // The check comes before c is looked at, so the character after the start tag is
            // neither emitted nor reported as an error. tb_emit sets the flag for names such as
            // "script", and sink_begin clears it.
            if (tokens::sink_paused(f.s)) {
                // The pause: nothing after a raw-text start tag is read in this pass.
                f.state = END_OF_PASS;
                f.running = false;
                return;
            }
            if (c == '&') {
                reference(f);
            } else if (c == '<') {
                to(f, TAG_OPEN);
                // The tag-open (and end-tag-open) steps of an ordinary tag, taken here.
                if (f.pos < f.len && is_ascii_alpha(f.ip[f.pos])) {
                    fused_read(f, f.pos);
                    tokens::tok_start_tag(f.s);
                    f.state = TAG_NAME;
                } else if (f.len - f.pos >= 2 && f.ip[f.pos] == '/' && is_ascii_alpha(f.ip[f.pos + 1])) {
                    // The slash is stepped over, and f.pos stays on the letter so that TAG_NAME
                    // reads it as the first one of the name. Two characters must be left: "</" at
                    // the end of input, "</>" and "</3" take the slow path, where END_TAG_OPEN
                    // reports the error.
                    fused_read(f, f.pos);
                    f.pos++;
                    fused_read(f, f.pos);
                    tokens::tok_end_tag(f.s);
                    f.state = TAG_NAME;
                }
            } else if (c == 0) {
                err(f, UNEXPECTED_NULL_CHARACTER);
                // Unlike the raw text states, DATA passes U+0000 on unchanged.
                emit(f, 0);
                stay(f);
            } else if (c == END) {
                end_pass(f);
            } else {
                emit_text_run(f, [](uint32_t d) { return d == '<' || d == '&'; });
            }
            return;
        case PLAINTEXT:
            raw_text(f, 0, false);
            return;
        case RCDATA:
            raw_text(f, RCDATA_LESS_THAN, true);
            return;
        case RAWTEXT:
            raw_text(f, RAWTEXT_LESS_THAN, false);
            return;
        case SCRIPT_DATA:
            raw_text(f, SCRIPT_LESS_THAN, false);
            return;

        case CDATA_SECTION:
            // A "]" is held back, as it may begin "]]>", and the two bracket states give it back
            // once that fails. Input "a]]]>" yields "a]": the third bracket pushes out one held
            // bracket, and the last two belong to the end mark.
            if (c == ']') {
                to(f, CDATA_SECTION_BRACKET);
            } else if (c == END) {
                err(f, EOF_IN_CDATA);
                end_pass(f);
            } else if (c == 0) {
                emit(f, 0);
                stay(f);
            } else {
                emit_text_run(f, [](uint32_t d) { return d == ']'; });
            }
            return;
        case CDATA_SECTION_BRACKET:
            if (c == ']') {
                to(f, CDATA_SECTION_END);
            } else {
                // END comes this way too: the held bracket is emitted first, then CDATA_SECTION
                // sees END and reports EOF_IN_CDATA.
                emit(f, ']');
                re(f, CDATA_SECTION);
            }
            return;
        case CDATA_SECTION_END:
            if (c == ']') {
                emit(f, ']');
                stay(f);
            } else if (c == '>') {
                to(f, DATA);
            } else {
                emit(f, ']');
                emit(f, ']');
                re(f, CDATA_SECTION);
            }
            return;

        case TAG_OPEN:
            if (c == '!') {
                to(f, MARKUP_DECLARATION_OPEN);
            } else if (c == '/') {
                to(f, END_TAG_OPEN);
            } else if (is_ascii_alpha(c)) {
                tokens::tok_start_tag(f.s);
                re(f, TAG_NAME);
            } else if (c == '?') {
                err(f, UNEXPECTED_QUESTION_MARK_INSTEAD_OF_TAG_NAME);
                tokens::tok_comment(f.s);
                f.cdata_comment = false;
                // In tree mode the "?" is consumed, so it is put into the comment by hand; tb_emit
                // falls back to that comment when the instruction is not marked valid. Otherwise
                // BOGUS_COMMENT reads the "?" again.
                if (tokens::sink_tree_mode(f.s)) {
                    tokens::tok_comment_push(f.s, '?');
                    to(f, PI_TARGET_START);
                } else {
                    re(f, BOGUS_COMMENT);
                }
            } else if (c == END) {
                err(f, EOF_BEFORE_TAG_NAME);
                emit(f, '<');
                end_pass(f);
            } else {
                err(f, INVALID_FIRST_CHARACTER_OF_TAG_NAME);
                emit(f, '<');
                re(f, DATA);
            }
            return;
        case END_TAG_OPEN:
            if (is_ascii_alpha(c)) {
                tokens::tok_end_tag(f.s);
                re(f, TAG_NAME);
            } else if (c == '>') {
                err(f, MISSING_END_TAG_NAME);
                to(f, DATA);
            } else if (c == END) {
                err(f, EOF_BEFORE_TAG_NAME);
                emit_lt_slash(f);
                end_pass(f);
            } else {
                err(f, INVALID_FIRST_CHARACTER_OF_TAG_NAME);
                tokens::tok_comment(f.s);
                f.cdata_comment = false;
                re(f, BOGUS_COMMENT);
            }
            return;
        case TAG_NAME:
            if (is_space(c)) {
                to(f, BEFORE_ATTRIBUTE_NAME);
            } else if (c == '/') {
                to(f, SELF_CLOSING_START_TAG);
            } else if (c == '>') {
                emit_tag(f);
            } else if (is_upper(c)) {
                tokens::tok_name_push(f.s, c + 0x20);
                stay(f);
            } else if (c == 0) {
                err(f, UNEXPECTED_NULL_CHARACTER);
                tokens::tok_name_push(f.s, 0xFFFD);
                stay(f);
            } else if (c == END) {
                err(f, EOF_IN_TAG);
                end_pass(f);
            } else {
                uint64_t j = run_end(f, [](uint32_t d) { return is_space(d) || d == '/' || d == '>' || is_upper(d); });
                if (j <= f.pos) {
                    tokens::tok_name_push(f.s, c);
                    stay(f);
                } else {
                    tokens::tok_name_append(f.s, f.ip + f.pos, j - f.pos);
                    take_run(f, j);
                    // The step on a ">" or a space right after the name, taken here.
                    if (j < f.len && f.ip[j] == '>') {
                        // For "<p>" the name, the ">" and the emission all happen in this one
                        // call. If the name ends the input, END is met in a later step, which
                        // reports EOF_IN_TAG.
                        fused_step(f, j);
                        emit_tag(f);
                    } else if (j < f.len && is_space(f.ip[j])) {
                        fused_step(f, j);
                        to(f, BEFORE_ATTRIBUTE_NAME);
                        attr_name_next(f);
                    }
                }
            }
            return;

        case RCDATA_LESS_THAN:
            less_than(f, RCDATA_END_TAG_OPEN, RCDATA);
            return;
        case RCDATA_END_TAG_OPEN:
            end_tag_open(f, RCDATA_END_TAG_NAME, RCDATA);
            return;
        case RCDATA_END_TAG_NAME:
            end_tag_name(f, RCDATA);
            return;
        case RAWTEXT_LESS_THAN:
            less_than(f, RAWTEXT_END_TAG_OPEN, RAWTEXT);
            return;
        case RAWTEXT_END_TAG_OPEN:
            end_tag_open(f, RAWTEXT_END_TAG_NAME, RAWTEXT);
            return;
        case RAWTEXT_END_TAG_NAME:
            end_tag_name(f, RAWTEXT);
            return;
        case SCRIPT_LESS_THAN:
            if (c == '!') {
                emit(f, '<');
                emit(f, '!');
                to(f, SCRIPT_ESCAPE_START);
            } else {
                less_than(f, SCRIPT_END_TAG_OPEN, SCRIPT_DATA);
            }
            return;
        case SCRIPT_END_TAG_OPEN:
            end_tag_open(f, SCRIPT_END_TAG_NAME, SCRIPT_DATA);
            return;
        case SCRIPT_END_TAG_NAME:
            end_tag_name(f, SCRIPT_DATA);
            return;

        case SCRIPT_ESCAPE_START:
        case SCRIPT_ESCAPE_START_DASH:
            if (c == '-') {
                emit(f, '-');
                // After "<!--" the state is already SCRIPT_ESCAPED_DASH_DASH, because the two
                // dashes count towards a closing "-->" too. So "<!-->" opens and closes the
                // escaped section at once.
                to(f, f.state == SCRIPT_ESCAPE_START ? SCRIPT_ESCAPE_START_DASH : SCRIPT_ESCAPED_DASH_DASH);
            } else {
                re(f, SCRIPT_DATA);
            }
            return;
        case SCRIPT_ESCAPED:
        case SCRIPT_ESCAPED_DASH:
        case SCRIPT_ESCAPED_DASH_DASH:
            escaped(f, SCRIPT_ESCAPED, SCRIPT_ESCAPED_DASH, SCRIPT_ESCAPED_DASH_DASH, SCRIPT_ESCAPED_LESS_THAN, false);
            return;
        case SCRIPT_ESCAPED_LESS_THAN:
            if (c == '/') {
                mem::cp_clear(f.tmp);
                to(f, SCRIPT_ESCAPED_END_TAG_OPEN);
            } else if (is_ascii_alpha(c)) {
                // A letter may begin a nested "<script". f.tmp must be empty before the letter is
                // read again, since double_escape_switch collects the word there.
                mem::cp_clear(f.tmp);
                emit(f, '<');
                re(f, SCRIPT_DOUBLE_ESCAPE_START);
            } else {
                emit(f, '<');
                re(f, SCRIPT_ESCAPED);
            }
            return;
        case SCRIPT_ESCAPED_END_TAG_OPEN:
            end_tag_open(f, SCRIPT_ESCAPED_END_TAG_NAME, SCRIPT_ESCAPED);
            return;
        case SCRIPT_ESCAPED_END_TAG_NAME:
            end_tag_name(f, SCRIPT_ESCAPED);
            return;
        case SCRIPT_DOUBLE_ESCAPE_START:
            double_escape_switch(f, SCRIPT_DOUBLE_ESCAPED, SCRIPT_ESCAPED);
            return;
        case SCRIPT_DOUBLE_ESCAPED:
        case SCRIPT_DOUBLE_ESCAPED_DASH:
        case SCRIPT_DOUBLE_ESCAPED_DASH_DASH:
            escaped(f, SCRIPT_DOUBLE_ESCAPED, SCRIPT_DOUBLE_ESCAPED_DASH, SCRIPT_DOUBLE_ESCAPED_DASH_DASH,
                    SCRIPT_DOUBLE_ESCAPED_LESS_THAN, true);
            return;
        case SCRIPT_DOUBLE_ESCAPED_LESS_THAN:
            if (c == '/') {
                // The "<" was already emitted by escaped, so only the slash is added. The clear
                // drops the "script" left from the opening word; with it, "</script>" would
                // collect "scriptscript" and not match.
                mem::cp_clear(f.tmp);
                emit(f, '/');
                to(f, SCRIPT_DOUBLE_ESCAPE_END);
            } else {
                re(f, SCRIPT_DOUBLE_ESCAPED);
            }
            return;
        case SCRIPT_DOUBLE_ESCAPE_END:
            double_escape_switch(f, SCRIPT_ESCAPED, SCRIPT_DOUBLE_ESCAPED);
            return;
        default:
            f.running = false;
            return;
    }
}

}  // namespace tokenizer
