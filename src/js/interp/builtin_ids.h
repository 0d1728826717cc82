// NativeIds of the built-ins that the executor, the JIT and the operators recognise by number,
// as the install tables (builtin_install.cpp, builtin2_install.cpp, regexp_proto.cpp) give them.
// A replaced method (a script function, or another built-in) never carries its id, so a test of
// the id is a test of the built-in itself.
#pragma once
#include <cstdint>

namespace builtin {

// Function.prototype itself, which answers undefined to every call (ECMA-262 §20.2.3), and its call
// and apply
constexpr uint64_t NATIVE_FUNCTION_PROTO = 9001;
constexpr uint64_t NATIVE_FUNCTION_CALL = 50;
constexpr uint64_t NATIVE_FUNCTION_APPLY = 51;
// Array and Array.prototype
constexpr uint64_t NATIVE_ARRAY = 60;
constexpr uint64_t NATIVE_ARRAY_PUSH = 64;
constexpr uint64_t NATIVE_ARRAY_POP = 65;
constexpr uint64_t NATIVE_ARRAY_SPLICE = 69;
// Array.prototype's methods from push to findIndex (toString, which follows, is not among them)
constexpr uint64_t NATIVE_ARRAY_METHOD_FIRST = 64;
constexpr uint64_t NATIVE_ARRAY_METHOD_LAST = 86;
// The global parseInt, parseFloat, isNaN and isFinite
constexpr uint64_t NATIVE_PARSE_INT = 2;
constexpr uint64_t NATIVE_IS_FINITE = 5;
// The String family: String.fromCharCode and String.prototype's methods
constexpr uint64_t NATIVE_STRING_FIRST = 100;
constexpr uint64_t NATIVE_FROM_CHAR_CODE = 101;
constexpr uint64_t NATIVE_CHAR_AT = 102;
constexpr uint64_t NATIVE_CHAR_CODE_AT = 103;
constexpr uint64_t NATIVE_STRING_INDEX_OF = 104;
constexpr uint64_t NATIVE_STRING_END = 140;  // one past the family
// Math: abs at the first id, the others following by their index in the install table
// (1 floor, 2 ceil, 3 round, 4 trunc, 5 sqrt, 7 min, 8 max)
constexpr uint64_t NATIVE_MATH_FIRST = 180;
constexpr uint64_t NATIVE_MATH_LAST = 200;
// Error and its six native kinds
constexpr uint64_t NATIVE_ERROR_FIRST = 230;
constexpr uint64_t NATIVE_ERROR_LAST = 236;
constexpr uint64_t NATIVE_MAP = 260;
constexpr uint64_t NATIVE_SET = 270;
constexpr uint64_t NATIVE_COLLECTION_LAST = 276;  // Map and Set from their constructors to size
// Object.prototype.toString and valueOf
constexpr uint64_t NATIVE_OBJECT_TO_STRING = 40;
constexpr uint64_t NATIVE_OBJECT_VALUE_OF = 41;
// Function.prototype[Symbol.hasInstance]
constexpr uint64_t NATIVE_HAS_INSTANCE = 1017;
// RegExp.prototype's exec and test, its symbol methods (match .. split) and the String methods
// that hand over to them (match .. split)
constexpr uint64_t NATIVE_RE_EXEC = 3401;
constexpr uint64_t NATIVE_RE_TEST = 3402;
constexpr uint64_t NATIVE_RE_SYMBOL_FIRST = 3420;
constexpr uint64_t NATIVE_RE_SYMBOL_LAST = 3424;
constexpr uint64_t NATIVE_RE_STRING_FIRST = 3430;
constexpr uint64_t NATIVE_RE_STRING_LAST = 3435;
constexpr uint64_t NATIVE_RE_STRING_REPLACE = 3432;  // String.prototype.replace

}  // namespace builtin
