// Which locals inner functions capture, found by the capture walk of a body: names repeated many
// times, names that fall into one slot of its set, bodies capturing more names than it holds, and
// locals no inner function names, alike in every tier.
#include <gtest/gtest.h>

#include "js/tier_cases.h"

namespace {

TEST(CaptureTiers, CapturedAndPlainLocalsKeepTheirValues) {
    static const tier_cases::Case cases[] = {
        // One name read again and again by inner functions; a plain local beside it.
        {"repeated", "function f() { var a = 1, b = 2; function g() { return a + a + a + a; }"
                     " var h = function () { return a * a; }; a = 3; b = 5; return g() + ' ' + h() + ' ' + b; }"
                     " print(f());",
         "12 9 5\n"},
        // Seventy captured locals, more than the set holds: every one still reads through the closures.
        {"many", "var src = 'var s = 0;'; for (var i = 0; i < 70; i++) src += 'var v' + i + ' = ' + i + ';';"
                 " src += 'var fs = [];'; for (var j = 0; j < 70; j++) src += 'fs.push(function () { return v' + j + '; });';"
                 " src += 'v69 = 100; for (var k = 0; k < fs.length; k++) s += fs[k](); return s;';"
                 " print(new Function(src)());",
         "2446\n"},
        // Names that differ by multiples of the set's size, captured and not, written after the closures.
        {"crowded", "function f() { var x0 = 0, x1 = 1, x2 = 2, x3 = 3, y = 10;"
                    " var g = function () { return x0 + x1 + x2 + x3; }; x0 = 4; x3 = 7; y = y + 1;"
                    " return g() + ':' + y; } print(f(), f());",
         "14:11 14:11\n"},
    };
    tier_cases::check_all(cases, true);
}

}  // namespace
