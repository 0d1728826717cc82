// The built-in name list: 124 names whose order fixes name ids 1 to 124 in every name table,
// so code elsewhere compares element and attribute names with these ids as plain numbers.
#pragma once
#include <cstdint>

#include "foundation/mem.h"

namespace tag {

// count_names in tag.cpp is held against this value at compile time, so a changed list stops the
// build until the number follows.
constexpr uint32_t TAG_COUNT = 124;  // names in the list; the last fixed id
// Leaves out the zero byte that ends the string literal, which is why tab_bytes appends names and
// blanks only.
constexpr uint64_t TAB_LEN = 693;    // bytes of the list, blanks included

// Appends the list (names in id order, one blank between two names) after whatever b holds.
void tab_bytes(Buf& b);

// The list as a constant, for code that splits it itself.
inline constexpr char TAB_TEXT[] =
    "html head body frameset frame noframes title base basefont bgsound link meta style script "
    "noscript template address article aside blockquote center details dialog dir div dl dt dd "
    "fieldset figcaption figure footer header hgroup main menu nav ol p search section summary ul h1 "
    "h2 h3 h4 h5 h6 pre listing form li plaintext button a b big code em font i nobr s small strike "
    "strong tt u applet marquee object table caption colgroup col tbody tfoot thead tr td th area br "
    "embed img keygen wbr param source track hr input textarea xmp iframe noembed select option "
    "optgroup rb rt rtc rp math svg mi mo mn ms mtext annotation-xml foreignObject desc image type "
    "id class href src name action prompt ruby";

// This length check and the name count in tag.cpp notice an added or dropped name, but neither
// ties a constant below to its spelling. When names move within the list, the constants must be
// renumbered by hand.
static_assert(sizeof(TAB_TEXT) - 1 == TAB_LEN);

// Fixed ids. Formatting elements run from A to U, headings from H1 to H6.
constexpr uint32_t HTML = 1;
// Each id is the name's position in TAB_TEXT counted from 1: head is the second name, so 2. No
// name in the list has id 0.
constexpr uint32_t HEAD = 2;
constexpr uint32_t BODY = 3;
constexpr uint32_t FRAMESET = 4;
// frame is also the start of frameset, so a name in the list ends only at a blank or at the end of
// the text. A plain text search would meet frameset first.
constexpr uint32_t FRAME = 5;
constexpr uint32_t NOFRAMES = 6;
constexpr uint32_t TITLE = 7;
constexpr uint32_t BASE = 8;
constexpr uint32_t BASEFONT = 9;
constexpr uint32_t BGSOUND = 10;
constexpr uint32_t LINK = 11;
constexpr uint32_t META = 12;
// An id stands for a spelling, not for a kind of name: style is both an element and an attribute
// in HTML, and this one id serves both.
constexpr uint32_t STYLE = 13;
constexpr uint32_t SCRIPT = 14;
constexpr uint32_t NOSCRIPT = 15;
constexpr uint32_t TEMPLATE = 16;
constexpr uint32_t ADDRESS = 17;
constexpr uint32_t ARTICLE = 18;
constexpr uint32_t ASIDE = 19;
constexpr uint32_t BLOCKQUOTE = 20;
constexpr uint32_t CENTER = 21;
constexpr uint32_t DETAILS = 22;
constexpr uint32_t DIALOG = 23;
constexpr uint32_t DIR = 24;
constexpr uint32_t DIV = 25;
constexpr uint32_t DL = 26;
constexpr uint32_t DT = 27;
constexpr uint32_t DD = 28;
constexpr uint32_t FIELDSET = 29;
constexpr uint32_t FIGCAPTION = 30;
constexpr uint32_t FIGURE = 31;
constexpr uint32_t FOOTER = 32;
constexpr uint32_t HEADER = 33;
constexpr uint32_t HGROUP = 34;
constexpr uint32_t MAIN = 35;
constexpr uint32_t MENU = 36;
constexpr uint32_t NAV = 37;
constexpr uint32_t OL = 38;
constexpr uint32_t P = 39;
constexpr uint32_t SEARCH = 40;
constexpr uint32_t SECTION = 41;
constexpr uint32_t SUMMARY = 42;
constexpr uint32_t UL = 43;
// The six ids are consecutive, so id - H1 + 1 is the heading level: H3 gives 46 - 44 + 1 = 3.
constexpr uint32_t H1 = 44;
constexpr uint32_t H2 = 45;
constexpr uint32_t H3 = 46;
constexpr uint32_t H4 = 47;
constexpr uint32_t H5 = 48;
constexpr uint32_t H6 = 49;
constexpr uint32_t PRE = 50;
constexpr uint32_t LISTING = 51;
constexpr uint32_t FORM = 52;
constexpr uint32_t LI = 53;
constexpr uint32_t PLAINTEXT = 54;
constexpr uint32_t BUTTON = 55;
// A to U are the 14 ids 56 to 69, so two comparisons test for the group. A name inserted between
// them would join it.
constexpr uint32_t A = 56;
constexpr uint32_t B = 57;
constexpr uint32_t BIG = 58;
constexpr uint32_t CODE = 59;
constexpr uint32_t EM = 60;
constexpr uint32_t FONT = 61;
constexpr uint32_t I = 62;
constexpr uint32_t NOBR = 63;
constexpr uint32_t S = 64;
constexpr uint32_t SMALL = 65;
constexpr uint32_t STRIKE = 66;
constexpr uint32_t STRONG = 67;
constexpr uint32_t TT = 68;
constexpr uint32_t U = 69;
constexpr uint32_t APPLET = 70;
constexpr uint32_t MARQUEE = 71;
constexpr uint32_t OBJECT = 72;
constexpr uint32_t TABLE = 73;
constexpr uint32_t CAPTION = 74;
constexpr uint32_t COLGROUP = 75;
constexpr uint32_t COL = 76;
constexpr uint32_t TBODY = 77;
constexpr uint32_t TFOOT = 78;
constexpr uint32_t THEAD = 79;
constexpr uint32_t TR = 80;
constexpr uint32_t TD = 81;
constexpr uint32_t TH = 82;
constexpr uint32_t AREA = 83;
constexpr uint32_t BR = 84;
constexpr uint32_t EMBED = 85;
constexpr uint32_t IMG = 86;
constexpr uint32_t KEYGEN = 87;
constexpr uint32_t WBR = 88;
constexpr uint32_t PARAM = 89;
constexpr uint32_t SOURCE = 90;
constexpr uint32_t TRACK = 91;
constexpr uint32_t HR = 92;
constexpr uint32_t INPUT = 93;
constexpr uint32_t TEXTAREA = 94;
constexpr uint32_t XMP = 95;
constexpr uint32_t IFRAME = 96;
constexpr uint32_t NOEMBED = 97;
constexpr uint32_t SELECT = 98;
constexpr uint32_t OPTION = 99;
constexpr uint32_t OPTGROUP = 100;
constexpr uint32_t RB = 101;
constexpr uint32_t RT = 102;
constexpr uint32_t RTC = 103;
constexpr uint32_t RP = 104;
constexpr uint32_t MATH = 105;
constexpr uint32_t SVG = 106;
constexpr uint32_t MI = 107;
constexpr uint32_t MO = 108;
constexpr uint32_t MN = 109;
constexpr uint32_t MS = 110;
constexpr uint32_t MTEXT = 111;
// Only blanks separate names, so the hyphenated annotation-xml counts as one name.
constexpr uint32_t ANNOTATION_XML = 112;
// Spelled foreignObject in the list, the one name there with a capital letter; a byte comparison
// with lowercased text does not match it.
constexpr uint32_t FOREIGN_OBJECT = 113;
constexpr uint32_t DESC = 114;
constexpr uint32_t IMAGE = 115;
constexpr uint32_t TYPE = 116;
constexpr uint32_t ID = 117;
constexpr uint32_t CLASS = 118;
constexpr uint32_t HREF = 119;
constexpr uint32_t SRC = 120;
constexpr uint32_t NAME = 121;
constexpr uint32_t ACTION = 122;
constexpr uint32_t PROMPT = 123;
// The last name's id equals TAG_COUNT. Appending a name leaves the existing ids alone: a
// four-letter one would get 125 and raise TAB_LEN by 5, its blank included, to 698.
constexpr uint32_t RUBY = 124;

}  // namespace tag
