/*
 * Checks character references on two levels: the packed table of entity names, and the function
 * that reads one reference from input and writes its result to a token sink. For the second level,
 * ref builds a fresh sink per call, runs a single reference through it and copies out the text,
 * the stop position and the errors. The table of cases then compares these three. The last tests
 * cover the numeric helpers and a sink with no open attribute.
 */
#include "html/entities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html/entities_data.h"
#include "html/error_codes.h"
#include "html/tokens.h"

namespace {

namespace ec = error_codes;

TEST(EntityTable, LayoutAndLookup) {
    const EntityTable* t = entities::table_build();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->words[0], entities_data::MAGIC);
    uint64_t bytes = 0;
    uint32_t two = 0;
    for (uint32_t i = 0; i < entities_data::COUNT_NAMES; i++) {
        // Names lie back to back, so the start of each equals the summed lengths of those before
        // it.
        EXPECT_EQ(entities::name_pos(t, i), bytes);
        bytes += entities::name_length(t, i);
        // A value packs up to two code points into 64 bits; the upper half is zero when there is
        // only one, as for 0x2233 below.
        if (entities::value(t, i) >> 32) two++;
        if (i > 0) {  // ascending, a prefix first
            std::vector<uint32_t> key;
            for (uint32_t j = 0; j < entities::name_length(t, i); j++) key.push_back(entities::name_byte(t, i, j));
            ASSERT_EQ(entities::compare(t, i - 1, key.data(), key.size()), -1) << i;
            // The lookup answers index plus one, which leaves 0 free for "not found". Callers
            // subtract one before they read the value.
            ASSERT_EQ(entities::lookup(t, key.data(), key.size()), i + 1) << i;
        }
    }
    EXPECT_EQ(bytes, entities_data::COUNT_NAME_BYTES);
    EXPECT_EQ(two, 93u);
    std::u32string longest = U"CounterClockwiseContourIntegral;";
    std::vector<uint32_t> key(longest.begin(), longest.end());
    uint32_t k = entities::lookup(t, key.data(), key.size());
    ASSERT_NE(k, 0u);
    EXPECT_EQ(entities::value(t, k - 1), 0x2233u);
    EXPECT_EQ(entities::lookup(t, key.data(), 0), 0u);
    EXPECT_EQ(entities::lookup(nullptr, key.data(), key.size()), 0u);
    // 0x1FF does not fit in a byte and must not match by its low eight bits.
    uint32_t wide[2] = {0x1FF, 'a'};
    EXPECT_EQ(entities::lookup(t, wide, 2), 0u);
}

struct Result {
    std::u32string out;
    // Index of the first code point that the reference did not consume.
    uint64_t next;
    std::vector<uint32_t> errors;  // code, column
};

Result ref(const std::u32string& text, bool attribute) {
    TokenSink s;
    tokens::sink_new(s);
    tokens::sink_init(s);
    tokens::sink_set_tree_mode(s, 1);
    tokens::sink_begin(s);
    std::vector<uint32_t> in(text.begin(), text.end());
    // The view has capacity 0 and borrows the vector's memory, so the vector must outlive the
    // call.
    CpBuf input{in.data(), in.size(), 0};
    // An attribute value needs an open tag with a started attribute; without them there is no slot
    // to write to.
    if (attribute) {
        tokens::tok_start_tag(s);
        tokens::tok_attr_start(s);
    }
    Result r;
    r.next = entities::reference(input, 1, attribute, s, attribute);  // text[0] is the "&"
    const CpBuf& o = attribute ? s.attrs[0].value : s.chars;
    r.out.assign(o.ptr, o.ptr + o.len);
    // Errors are stored as three numbers each, code first and column last. The middle one is
    // skipped.
    for (uint64_t i = 0; i + 2 < s.errors.len; i += 3) {
        r.errors.push_back(s.errors.ptr[i]);
        r.errors.push_back(s.errors.ptr[i + 2]);
    }
    // The sink owns the output buffers, so the text and errors were copied into r before this
    // point.
    tokens::sink_free(s);
    return r;
}

TEST(Reference, Cases) {
    // In text "&notit;" matches the longest known prefix "not" and stops at 4, leaving "it;" to
    // the caller. In an attribute the letter after the match turns the same input into plain
    // "&not" with no error, and "=" after "&amp" has the same effect. The error column is the stop
    // position plus one: "&amp" stops at 4 and reports column 5. For "&#0" the missing semicolon
    // is reported before the null. The eleven-digit number exceeds 32 bits and still has to count
    // as out of range.
    struct Case {
        std::u32string in;
        bool attr;
        std::u32string out;
        uint64_t next;
        std::vector<uint32_t> errors;  // code, column (1 + position)
    } cases[] = {
        {U"&", false, U"&", 1, {}},
        {U"&;", false, U"&", 1, {}},
        {U"&amp;", false, U"&", 5, {}},
        {U"&amp", false, U"&", 4, {ec::MISSING_SEMICOLON_AFTER_CHARACTER_REFERENCE, 5}},
        {U"&notit;", false, U"\u00AC", 4, {ec::MISSING_SEMICOLON_AFTER_CHARACTER_REFERENCE, 5}},
        {U"&notit;", true, U"&not", 4, {}},
        {U"&amp=", true, U"&amp", 4, {}},
        {U"&amp;=", true, U"&", 5, {}},
        {U"&xyz;", false, U"&xyz", 4, {ec::UNKNOWN_NAMED_CHARACTER_REFERENCE, 5}},
        {U"&xyz", false, U"&xyz", 4, {}},
        {U"&" + std::u32string(40, U'q'), false, U"&" + std::u32string(40, U'q'), 41, {}},
        {U"&CounterClockwiseContourIntegral;", false, U"\u2233", 33, {}},
        {U"&NotEqualTilde;", false, U"\u2242\u0338", 15, {}},
        {U"&#65;", false, U"A", 5, {}},
        {U"&#x41;", false, U"A", 6, {}},
        {U"&#X41;", false, U"A", 6, {}},
        {U"&#0000065;", false, U"A", 10, {}},
        {U"&#;", false, U"&#", 2, {ec::ABSENCE_OF_DIGITS_IN_NUMERIC_CHARACTER_REFERENCE, 3}},
        {U"&#x;", false, U"&#x", 3, {ec::ABSENCE_OF_DIGITS_IN_NUMERIC_CHARACTER_REFERENCE, 4}},
        {U"&#XG", false, U"&#X", 3, {ec::ABSENCE_OF_DIGITS_IN_NUMERIC_CHARACTER_REFERENCE, 4}},
        {U"&#0;", false, U"\uFFFD", 4, {ec::NULL_CHARACTER_REFERENCE, 5}},
        {U"&#x110000;", false, U"\uFFFD", 10, {ec::CHARACTER_REFERENCE_OUTSIDE_UNICODE_RANGE, 11}},
        {U"&#99999999999;", false, U"\uFFFD", 14, {ec::CHARACTER_REFERENCE_OUTSIDE_UNICODE_RANGE, 15}},
        {U"&#xD800;", false, U"\uFFFD", 8, {ec::SURROGATE_CHARACTER_REFERENCE, 9}},
        {U"&#xFFFE;", false, U"\uFFFE", 8, {ec::NONCHARACTER_CHARACTER_REFERENCE, 9}},
        {U"&#x80;", false, U"\u20AC", 6, {ec::CONTROL_CHARACTER_REFERENCE, 7}},
        {U"&#x81;", false, U"\u0081", 6, {ec::CONTROL_CHARACTER_REFERENCE, 7}},
        {U"&#x9F;", false, U"\u0178", 6, {ec::CONTROL_CHARACTER_REFERENCE, 7}},
        {U"&#13;", false, U"\r", 5, {ec::CONTROL_CHARACTER_REFERENCE, 6}},
        {U"&#9;", false, U"\t", 4, {}},
        {U"&#x7F;", false, U"\u007F", 6, {ec::CONTROL_CHARACTER_REFERENCE, 7}},
        {U"&#65", false, U"A", 4, {ec::MISSING_SEMICOLON_AFTER_CHARACTER_REFERENCE, 5}},
        {U"&#0", false, U"\uFFFD", 3,
         {ec::MISSING_SEMICOLON_AFTER_CHARACTER_REFERENCE, 4, ec::NULL_CHARACTER_REFERENCE, 4}},
    };
    for (auto& c : cases) {
        Result r = ref(c.in, c.attr);
        // Narrowed only to label failures; the comparisons use the full code points.
        std::string name(c.in.begin(), c.in.end());
        EXPECT_EQ(r.out, c.out) << name;
        EXPECT_EQ(r.next, c.next) << name;
        EXPECT_EQ(r.errors, c.errors) << name;
    }
}

TEST(Reference, NumericMapAndClasses) {
    EXPECT_EQ(entities::numeric_map(0x80), 0x20ACu);
    EXPECT_EQ(entities::numeric_map(0x82), 0x201Au);
    EXPECT_EQ(entities::numeric_map(0x9F), 0x178u);
    // These five have no replacement and map to themselves, though a reference to one is still
    // reported as a control character.
    for (uint32_t c : {0x81u, 0x8Du, 0x8Fu, 0x90u, 0x9Du}) EXPECT_EQ(entities::numeric_map(c), c);
    EXPECT_TRUE(entities::is_non_char(0x10FFFF));
    EXPECT_TRUE(entities::is_non_char(0xFDEF));
    // 0xFDEF is the last of its block of noncharacters, so the next value must be refused.
    EXPECT_FALSE(entities::is_non_char(0xFDF0));
    // Zero is excluded because it has an error of its own, and 0x0C because form feed counts as
    // white space.
    EXPECT_FALSE(entities::is_control_char_ref(0));
    EXPECT_FALSE(entities::is_control_char_ref(0x0C));
    EXPECT_TRUE(entities::is_control_char_ref(0x0B));
    // The answer for a non-digit is far above 15, so it cannot be taken for a digit value.
    EXPECT_EQ(entities::hex_value('g'), 0xFFFFFFFFu);
}

TEST(Reference, IntoAttributeWithoutSlotWritesNothing) {
    TokenSink s;
    tokens::sink_new(s);
    tokens::sink_init(s);
    tokens::sink_begin(s);
    std::vector<uint32_t> in = {'&', 'a', 'm', 'p', ';'};
    CpBuf input{in.data(), in.size(), 0};
    // The reference is still consumed up to 5, and its text must not end up among the sink's
    // characters.
    EXPECT_EQ(entities::reference(input, 1, 1, s, 1), 5u);
    EXPECT_EQ(s.chars.len, 0u);
    tokens::sink_free(s);
}

}  // namespace
