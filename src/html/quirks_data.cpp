/*
 * Holds the doctype identifier lists as constant text and appends one list to the caller's buffer
 * per call. Each public function passes its array to put, which takes the length from the array
 * type. The entry counts in the header are kept by hand, so a changed list needs its count changed
 * too.
 */
#include "html/quirks_data.h"

namespace quirks_data {
namespace {

// Compared with the whole public identifier under the HTML Standard, so the short "html" matches
// only that exact text.
constexpr char QUIRKS_EXACT[] = "-//w3o//dtd w3 html strict 3.0//en//|-/w3c/dtd html 4.0 transitional/en|html";

constexpr char QUIRKS_SYSTEM[] = "http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd";

// Adjacent literals join into one string, so each line but the last needs its closing bar. A bar
// after the last would leave an empty entry when split, and an empty prefix matches every
// identifier. The slashes at the end of an entry bound it: "html 3//" does not match "html 3.2//".
constexpr char QUIRKS_PREFIX[] =
    "+//silmaril//dtd html pro v0r11 19970101//|"
    "-//as//dtd html 3.0 aswedit + extensions//|"
    "-//advasoft ltd//dtd html 3.0 aswedit + extensions//|"
    "-//ietf//dtd html 2.0 level 1//|"
    "-//ietf//dtd html 2.0 level 2//|"
    "-//ietf//dtd html 2.0 strict level 1//|"
    "-//ietf//dtd html 2.0 strict level 2//|"
    "-//ietf//dtd html 2.0 strict//|"
    "-//ietf//dtd html 2.0//|"
    "-//ietf//dtd html 2.1e//|"
    "-//ietf//dtd html 3.0//|"
    "-//ietf//dtd html 3.2 final//|"
    "-//ietf//dtd html 3.2//|"
    "-//ietf//dtd html 3//|"
    "-//ietf//dtd html level 0//|"
    "-//ietf//dtd html level 1//|"
    "-//ietf//dtd html level 2//|"
    "-//ietf//dtd html level 3//|"
    "-//ietf//dtd html strict level 0//|"
    "-//ietf//dtd html strict level 1//|"
    "-//ietf//dtd html strict level 2//|"
    "-//ietf//dtd html strict level 3//|"
    "-//ietf//dtd html strict//|"
    "-//ietf//dtd html//|"
    "-//metrius//dtd metrius presentational//|"
    "-//microsoft//dtd internet explorer 2.0 html strict//|"
    "-//microsoft//dtd internet explorer 2.0 html//|"
    "-//microsoft//dtd internet explorer 2.0 tables//|"
    "-//microsoft//dtd internet explorer 3.0 html strict//|"
    "-//microsoft//dtd internet explorer 3.0 html//|"
    "-//microsoft//dtd internet explorer 3.0 tables//|"
    "-//netscape comm. corp.//dtd html//|"
    "-//netscape comm. corp.//dtd strict html//|"
    "-//o'reilly and associates//dtd html 2.0//|"
    "-//o'reilly and associates//dtd html extended 1.0//|"
    "-//o'reilly and associates//dtd html extended relaxed 1.0//|"
    "-//sq//dtd html 2.0 hotmetal + extensions//|"
    "-//softquad software//dtd hotmetal pro 6.0::19990601::extensions to html 4.0//|"
    "-//softquad//dtd hotmetal pro 4.0::19971010::extensions to html 4.0//|"
    "-//spyglass//dtd html 2.0 extended//|"
    "-//sun microsystems corp.//dtd hotjava html//|"
    "-//sun microsystems corp.//dtd hotjava strict html//|"
    "-//w3c//dtd html 3 1995-03-24//|"
    "-//w3c//dtd html 3.2 draft//|"
    "-//w3c//dtd html 3.2 final//|"
    "-//w3c//dtd html 3.2//|"
    "-//w3c//dtd html 3.2s draft//|"
    "-//w3c//dtd html 4.0 frameset//|"
    "-//w3c//dtd html 4.0 transitional//|"
    "-//w3c//dtd html experimental 19960712//|"
    "-//w3c//dtd html experimental 970421//|"
    "-//w3c//dtd w3 html//|"
    "-//w3o//dtd w3 html 3.0//|"
    "-//webtechs//dtd mozilla html 2.0//|"
    "-//webtechs//dtd mozilla html//";

// By the HTML Standard these prefixes mean quirks mode without a system identifier and
// limited-quirks mode with one, hence a list of their own.
constexpr char BOTH_PREFIX[] = "-//w3c//dtd html 4.01 frameset//|-//w3c//dtd html 4.01 transitional//";

// These mean limited-quirks mode with or without a system identifier.
constexpr char LIMITED_PREFIX[] = "-//w3c//dtd xhtml 1.0 frameset//|-//w3c//dtd xhtml 1.0 transitional//";

template <uint64_t N>
void put(Buf& b, const char (&s)[N]) {
    // N counts the terminating zero, which must stay out of the buffer: for "html" N is 5 and 4
    // bytes are added.
    mem::buf_append(b, s, N - 1);
}

}  // namespace

// Like the four below, adds behind what b already holds and does not clear it.
void quirks_exact_bytes(Buf& b) { put(b, QUIRKS_EXACT); }
void quirks_system_bytes(Buf& b) { put(b, QUIRKS_SYSTEM); }
void quirks_prefix_bytes(Buf& b) { put(b, QUIRKS_PREFIX); }
void both_prefix_bytes(Buf& b) { put(b, BOTH_PREFIX); }
void limited_prefix_bytes(Buf& b) { put(b, LIMITED_PREFIX); }

}  // namespace quirks_data
