// States 34 to 42: attributes and the self-closing start tag.
#include "html/tokenizer_frame.h"

namespace tokenizer {

namespace {

using namespace error_codes;

// Closes the current attribute's name. A duplicate can only be told once the name is complete, so
// the error lands on the code point that ended the name, which must already be the current one.
void finish_name(Frame& f) {
    tokens::tok_attr_finish(f.s);
    if (tokens::tok_attr_was_duplicate(f.s)) err(f, DUPLICATE_ATTRIBUTE);
}

void value_reference(Frame& f) {
    // Starts after the "&". The state is left alone, so the value goes on at r under the same
    // quoting.
    uint64_t r = ref_process(f.in, f.next, 1, f.s);
    if (r == ~uint64_t(0)) {
        fail_pass(f);
        return;
    }
    f.pos = r;
}

// In the after-attribute-value (quoted) state: a ">" or a space there is taken at once.
void after_quoted_next(Frame& f) {
    // At the end of the input nothing is taken; the main loop then delivers END to the state and
    // the error is raised there.
    if (f.pos >= f.len) return;
    uint32_t d = f.ip[f.pos];
    if (d == '>') {
        // Must come before emit_tag, which takes the error position and the end of the tag from
        // cpos and next.
        fused_step(f, f.pos);
        emit_tag(f);
    } else if (is_space(d)) {
        fused_step(f, f.pos);
        to(f, BEFORE_ATTRIBUTE_NAME);
        attr_name_next(f);
    }
}

// Appends c, and the run of plain value text after it, to the current attribute's value; a
// closing quote right after the run is taken at once.
template <class Stop>
void value_run(Frame& f, Stop stop, uint32_t quote) {
    // For title="ab" with pos on the a at 7, the run ends at 9: two code points are appended, and
    // the quote at 9 is taken in the same round.
    uint64_t j = run_end(f, stop);
    // The run is empty when c is not plain, such as U+0080. The input check has already reported
    // it, and it still belongs to the value.
    if (j <= f.pos) {
        tokens::tok_attr_value_push(f.s, f.c);
        stay(f);
        return;
    }
    tokens::tok_attr_value_append(f.s, f.ip + f.pos, j - f.pos);
    // Has to precede fused_step, which moves pos: the length of the run is counted from the old
    // pos.
    take_run(f, j);
    if (quote != 0 && j < f.len && f.ip[j] == quote) {
        fused_step(f, j);
        to(f, AFTER_ATTRIBUTE_VALUE_QUOTED);
        after_quoted_next(f);
    }
}

void quoted_value(Frame& f, uint32_t quote) {
    uint32_t c = f.c;
    if (c == END) {
        // The tag under construction is not emitted when the input ends inside it.
        err(f, EOF_IN_TAG);
        end_pass(f);
    } else if (c == quote) {
        to(f, AFTER_ATTRIBUTE_VALUE_QUOTED);
        after_quoted_next(f);
    } else if (c == '&') {
        value_reference(f);
    } else if (c == 0) {
        err(f, UNEXPECTED_NULL_CHARACTER);
        tokens::tok_attr_value_push(f.s, 0xFFFD);
        stay(f);
    } else if (quote == '"') {
        // The stop set names only what the branches above treat specially; NUL needs no entry
        // because it is not plain and ends the run by itself.
        value_run(f, [](uint32_t d) { return d == '"' || d == '&'; }, quote);
    } else {
        value_run(f, [](uint32_t d) { return d == '\'' || d == '&'; }, quote);
    }
}

}  // namespace

// Handles one code point of a tag after its name. Names and values go to the sink's current
// attribute as they are read, and the tag is emitted from whichever state meets the ">".
void step_attr(Frame& f) {
    uint32_t c = f.c;
    switch (f.state) {
        case BEFORE_ATTRIBUTE_NAME:
            if (is_space(c)) {
                stay(f);
            } else if (c == '/' || c == '>' || c == END) {
                // Left unconsumed, so that the end of the attribute list is handled in one place,
                // the after-name state.
                re(f, AFTER_ATTRIBUTE_NAME);
            } else if (c == '=') {
                // The "=" becomes the first character of a name: <a =b> gets an attribute named
                // "=b".
                err(f, UNEXPECTED_EQUALS_SIGN_BEFORE_ATTRIBUTE_NAME);
                tokens::tok_attr_start(f.s);
                tokens::tok_attr_name_push(f.s, '=');
                to(f, ATTRIBUTE_NAME);
            } else {
                tokens::tok_attr_start(f.s);
                // Reconsumed, so the first character of a name gets the same lowering and NUL
                // handling as the rest.
                re(f, ATTRIBUTE_NAME);
            }
            return;
        case ATTRIBUTE_NAME:
            if (is_space(c) || c == '/' || c == '>' || c == END) {
                finish_name(f);
                re(f, AFTER_ATTRIBUTE_NAME);
            } else if (c == '=') {
                finish_name(f);
                to(f, BEFORE_ATTRIBUTE_VALUE);
            } else if (c == 0) {
                err(f, UNEXPECTED_NULL_CHARACTER);
                tokens::tok_attr_name_push(f.s, 0xFFFD);
                stay(f);
            } else if (c == '"' || c == '\'' || c == '<' || is_upper(c)) {
                // Upper-case letters share this branch only to be lowered one by one; they are no
                // error. Runs are appended unchanged and therefore have to stop at them.
                if (!is_upper(c)) err(f, UNEXPECTED_CHARACTER_IN_ATTRIBUTE_NAME);
                tokens::tok_attr_name_push(f.s, small(c));
                stay(f);
            } else {
                uint64_t j = run_end(f, [](uint32_t d) {
                    return is_space(d) || d == '/' || d == '>' || d == '=' || d == '"' || d == '\'' || d == '<' ||
                           is_upper(d);
                });
                if (j <= f.pos) {
                    tokens::tok_attr_name_push(f.s, c);
                    stay(f);
                } else {
                    tokens::tok_attr_name_append(f.s, f.ip + f.pos, j - f.pos);
                    take_run(f, j);
                    // The steps on a "=" and an opening quote right after the name, taken here.
                    if (j < f.len && f.ip[j] == '=') {
                        // Makes the "=" current before finish_name, so a duplicate is reported at
                        // the "=" and not at the start of the name. For id="x" this round takes
                        // the name at 0 and 1, the "=" at 2 and the quote at 3, and leaves pos at
                        // 4.
                        fused_step(f, j);
                        finish_name(f);
                        to(f, BEFORE_ATTRIBUTE_VALUE);
                        uint32_t q = f.pos < f.len ? f.ip[f.pos] : END;
                        if (q == '"' || q == '\'') {
                            fused_step(f, f.pos);
                            to(f, q == '"' ? ATTRIBUTE_VALUE_DOUBLE : ATTRIBUTE_VALUE_SINGLE);
                        }
                    }
                }
            }
            return;
        case AFTER_ATTRIBUTE_NAME:
            if (is_space(c)) {
                stay(f);
            } else if (c == '/') {
                to(f, SELF_CLOSING_START_TAG);
            } else if (c == '=') {
                to(f, BEFORE_ATTRIBUTE_VALUE);
            } else if (c == '>') {
                emit_tag(f);
            } else if (c == END) {
                err(f, EOF_IN_TAG);
                end_pass(f);
            } else {
                // The previous attribute ended without a value, as in <input disabled checked>;
                // the new one begins with c.
                tokens::tok_attr_start(f.s);
                re(f, ATTRIBUTE_NAME);
            }
            return;
        case BEFORE_ATTRIBUTE_VALUE:
            if (is_space(c)) {
                stay(f);
            } else if (c == '"') {
                to(f, ATTRIBUTE_VALUE_DOUBLE);
            } else if (c == '\'') {
                to(f, ATTRIBUTE_VALUE_SINGLE);
            } else if (c == '>') {
                // <a b=> is still emitted, with nothing pushed to the value of b.
                err(f, MISSING_ATTRIBUTE_VALUE);
                emit_tag(f);
            } else {
                // END goes this way too; the unquoted state reports it.
                re(f, ATTRIBUTE_VALUE_UNQUOTED);
            }
            return;
        case ATTRIBUTE_VALUE_DOUBLE:
            quoted_value(f, '"');
            return;
        case ATTRIBUTE_VALUE_SINGLE:
            quoted_value(f, '\'');
            return;
        case ATTRIBUTE_VALUE_UNQUOTED:
            if (c == END) {
                err(f, EOF_IN_TAG);
                end_pass(f);
            } else if (is_space(c)) {
                to(f, BEFORE_ATTRIBUTE_NAME);
            } else if (c == '>') {
                emit_tag(f);
            } else if (c == '&') {
                value_reference(f);
            } else if (c == 0) {
                err(f, UNEXPECTED_NULL_CHARACTER);
                tokens::tok_attr_value_push(f.s, 0xFFFD);
                stay(f);
            } else if (c == '"' || c == '\'' || c == '<' || c == '=' || c == '`') {
                // Reported but kept as value text: a=b"c gives the value b"c.
                err(f, UNEXPECTED_CHARACTER_IN_UNQUOTED_ATTRIBUTE_VALUE);
                tokens::tok_attr_value_push(f.s, c);
                stay(f);
            } else {
                // A "/" does not stop the run, so a=b/> gives the value "b/" and no self-closing
                // flag. The 0 says that no closing quote is to be looked for.
                value_run(
                    f,
                    [](uint32_t d) {
                        return is_space(d) || d == '>' || d == '&' || d == '"' || d == '\'' || d == '<' || d == '=' ||
                               d == '`';
                    },
                    0);
            }
            return;
        case AFTER_ATTRIBUTE_VALUE_QUOTED:
            if (is_space(c)) {
                to(f, BEFORE_ATTRIBUTE_NAME);
            } else if (c == '/') {
                to(f, SELF_CLOSING_START_TAG);
            } else if (c == '>') {
                emit_tag(f);
            } else if (c == END) {
                err(f, EOF_IN_TAG);
                end_pass(f);
            } else {
                // In a="1"b="2" the error is all that happens; b is still read as an attribute of
                // its own.
                err(f, MISSING_WHITESPACE_BETWEEN_ATTRIBUTES);
                re(f, BEFORE_ATTRIBUTE_NAME);
            }
            return;
        case SELF_CLOSING_START_TAG:
            if (c == '>') {
                // Must be set before emit_tag, whose end-tag check reads the flag.
                tokens::tok_set_self_closing(f.s, 1);
                emit_tag(f);
            } else if (c == END) {
                err(f, EOF_IN_TAG);
                end_pass(f);
            } else {
                // The "/" is dropped and c is looked at again, so <a / b> still gets the attribute
                // b.
                err(f, UNEXPECTED_SOLIDUS_IN_TAG);
                re(f, BEFORE_ATTRIBUTE_NAME);
            }
            return;
        default:
            f.running = false;
            return;
    }
}

}  // namespace tokenizer
