// The HTML Standard's tokenization parse errors, numbered 1 to 48 in alphabetical order of their names.
#pragma once
#include <cstdint>

namespace error_codes {

// Gives each parse error a fixed number and declares the lookup that turns a number back into its
// name. The numbers double as indexes into the name table in error_codes.cpp, so constants and
// table have to change together. Because the numbering is alphabetical, a name inserted in the
// middle moves every later code up by one. A caller reads a whole name by asking for chunks 0 to
// NAME_CHUNKS - 1, or by stopping at the first chunk that is 0.
constexpr uint32_t ABRUPT_CLOSING_OF_EMPTY_COMMENT = 1;
constexpr uint32_t ABRUPT_DOCTYPE_PUBLIC_IDENTIFIER = 2;
constexpr uint32_t ABRUPT_DOCTYPE_SYSTEM_IDENTIFIER = 3;
constexpr uint32_t ABSENCE_OF_DIGITS_IN_NUMERIC_CHARACTER_REFERENCE = 4;
constexpr uint32_t CDATA_IN_HTML_CONTENT = 5;
constexpr uint32_t CHARACTER_REFERENCE_OUTSIDE_UNICODE_RANGE = 6;
// Codes 7, 37 and 40 concern characters standing in the input itself; 8, 36 and 39 are the same
// kinds written as numeric references.
constexpr uint32_t CONTROL_CHARACTER_IN_INPUT_STREAM = 7;
constexpr uint32_t CONTROL_CHARACTER_REFERENCE = 8;
constexpr uint32_t DUPLICATE_ATTRIBUTE = 9;
constexpr uint32_t END_TAG_WITH_ATTRIBUTES = 10;
constexpr uint32_t END_TAG_WITH_TRAILING_SOLIDUS = 11;
constexpr uint32_t EOF_BEFORE_TAG_NAME = 12;
constexpr uint32_t EOF_IN_CDATA = 13;
constexpr uint32_t EOF_IN_COMMENT = 14;
constexpr uint32_t EOF_IN_DOCTYPE = 15;
constexpr uint32_t EOF_IN_SCRIPT_HTML_COMMENT_LIKE_TEXT = 16;
constexpr uint32_t EOF_IN_TAG = 17;
constexpr uint32_t INCORRECTLY_CLOSED_COMMENT = 18;
constexpr uint32_t INCORRECTLY_OPENED_COMMENT = 19;
constexpr uint32_t INVALID_CHARACTER_SEQUENCE_AFTER_DOCTYPE_NAME = 20;
constexpr uint32_t INVALID_FIRST_CHARACTER_OF_TAG_NAME = 21;
constexpr uint32_t MISSING_ATTRIBUTE_VALUE = 22;
constexpr uint32_t MISSING_DOCTYPE_NAME = 23;
constexpr uint32_t MISSING_DOCTYPE_PUBLIC_IDENTIFIER = 24;
constexpr uint32_t MISSING_DOCTYPE_SYSTEM_IDENTIFIER = 25;
constexpr uint32_t MISSING_END_TAG_NAME = 26;
constexpr uint32_t MISSING_QUOTE_BEFORE_DOCTYPE_PUBLIC_IDENTIFIER = 27;
constexpr uint32_t MISSING_QUOTE_BEFORE_DOCTYPE_SYSTEM_IDENTIFIER = 28;
constexpr uint32_t MISSING_SEMICOLON_AFTER_CHARACTER_REFERENCE = 29;
constexpr uint32_t MISSING_WHITESPACE_AFTER_DOCTYPE_PUBLIC_KEYWORD = 30;
constexpr uint32_t MISSING_WHITESPACE_AFTER_DOCTYPE_SYSTEM_KEYWORD = 31;
constexpr uint32_t MISSING_WHITESPACE_BEFORE_DOCTYPE_NAME = 32;
constexpr uint32_t MISSING_WHITESPACE_BETWEEN_ATTRIBUTES = 33;
// This name is exactly 64 bytes long and fills all eight chunks, so a reader must not count on a
// zero byte to end it.
constexpr uint32_t MISSING_WHITESPACE_BETWEEN_DOCTYPE_PUBLIC_AND_SYSTEM_IDENTIFIERS = 34;
constexpr uint32_t NESTED_COMMENT = 35;
constexpr uint32_t NONCHARACTER_CHARACTER_REFERENCE = 36;
constexpr uint32_t NONCHARACTER_IN_INPUT_STREAM = 37;
constexpr uint32_t NULL_CHARACTER_REFERENCE = 38;
constexpr uint32_t SURROGATE_CHARACTER_REFERENCE = 39;
constexpr uint32_t SURROGATE_IN_INPUT_STREAM = 40;
constexpr uint32_t UNEXPECTED_CHARACTER_AFTER_DOCTYPE_SYSTEM_IDENTIFIER = 41;
constexpr uint32_t UNEXPECTED_CHARACTER_IN_ATTRIBUTE_NAME = 42;
constexpr uint32_t UNEXPECTED_CHARACTER_IN_UNQUOTED_ATTRIBUTE_VALUE = 43;
constexpr uint32_t UNEXPECTED_EQUALS_SIGN_BEFORE_ATTRIBUTE_NAME = 44;
constexpr uint32_t UNEXPECTED_NULL_CHARACTER = 45;
constexpr uint32_t UNEXPECTED_QUESTION_MARK_INSTEAD_OF_TAG_NAME = 46;
constexpr uint32_t UNEXPECTED_SOLIDUS_IN_TAG = 47;
constexpr uint32_t UNKNOWN_NAMED_CHARACTER_REFERENCE = 48;

// 0 is left free and has an empty name, so it can stand for no error.
constexpr uint32_t CODE_FIRST = 1;
// Also sizes the name table, which has CODE_LAST + 1 entries. A new last code needs this raised as
// well.
constexpr uint32_t CODE_LAST = 48;
// A longer name needs a higher value here, or the compile-time check on the table fails.
constexpr uint32_t NAME_CHUNKS = 8;  // a name has at most 64 bytes

// Bytes 8 * chunk to 8 * chunk + 7 of the code's name, the first byte lowest, zero past the end;
// 0 for a chunk beyond the name and for a code outside 1 to 48.
uint64_t name_chunk(uint32_t code, uint32_t chunk);

}  // namespace error_codes
