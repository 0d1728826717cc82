// Form controls and constraint validation from script: the control properties per kind, the
// length limits' parsing, the validity flags, setCustomValidity, checkValidity's "invalid" event,
// and hostile sizes that must end in bounded time.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "bindings/page_bed.h"

namespace {

using page_bed::Page;

// Markup shared by most tests here. Only r1 of the radio pair is required, the first option of the
// select has an empty value, and inleg and indl are required inputs placed where validation is
// barred: in a disabled fieldset and in a datalist. Changing an id or adding a required or checked
// control shifts the selector counts and flags expected below.
const char* const FORM =
    "<body><form id=f>"
    "<input id=i><input id=req required><input id=cb type=checkbox required>"
    "<input id=r1 type=radio name=g required><input id=r2 type=radio name=g>"
    "<textarea id=ta>abc</textarea><select id=s><option value=''>pick<option value=x>X</select>"
    "<button id=b>go</button><fieldset id=fs disabled><legend><input id=inleg required></legend></fieldset>"
    "<datalist><input id=indl required></datalist><output id=o></output></form><div id=d></div>"
    "<script>function $(id) { return document.getElementById(id); }</script>";

// One step of a script table: want is the text of the script's last expression, so booleans and
// numbers are compared as strings such as "true" or "7".
struct Case {
    const char* script;
    const char* want;
};

// Runs the steps in order on one page, so attributes, listeners and global variables left by one
// step are there for the next; moving a row can change the answers of later ones. A mismatch
// doesn't stop the run, so the first failure reported is the one to look at, as others may only
// follow from it.
void run_cases(Page& p, const Case* cases, size_t n) {
    for (size_t i = 0; i < n; i++) EXPECT_EQ(p.eval(cases[i].script), cases[i].want) << cases[i].script;
}

TEST(ElForm, ControlPropertiesReadAndWriteAttributes) {
    Page p;
    ASSERT_TRUE(p.load(FORM));
    // Boolean setters go by truthiness: the string 'false' sets the checked attribute and 0
    // removes it. Textarea text goes in as one text node, so 'a<b' isn't parsed as markup, and the
    // empty string leaves no child. The step that reads "q" relies on the one before it having
    // emptied the textarea.
    const Case cases[] = {
        {"$('i').value", ""},
        {"$('i').value = 5; $('i').getAttribute('value') + '|' + typeof $('i').value + $('i').value", "5|string5"},
        {"$('i').value = null; $('i').getAttribute('value')", ""},
        {"$('ta').value = 'a<b'; $('ta').childNodes.length + '|' + $('ta').firstChild.data", "1|a<b"},
        {"$('ta').value = ''; $('ta').childNodes.length + '|' + $('ta').value", "0|"},
        {"$('ta').appendChild(document.createElement('b')).textContent = 'q'; $('ta').value", "q"},
        {"$('cb').checked = true; $('cb').getAttribute('checked')", ""},
        {"$('cb').checked = 'false'; $('cb').hasAttribute('checked')", "true"},
        {"$('cb').checked = 0; $('cb').hasAttribute('checked')", "false"},
        {"$('s').value", ""},
        {"$('s').setAttribute('value', 'own'); $('s').value", "own"},
        {"$('i').disabled = 1; $('i').disabled + '|' + $('i').getAttribute('disabled')", "true|"},
        {"$('i').disabled = false; $('i').disabled", "false"},
        {"$('i').readOnly = true; $('i').getAttribute('readonly')", ""},
        {"$('i').name = 7; $('i').name + '|' + $('b').name", "7|"},
        {"$('i').pattern = '[a-z]+'; $('i').pattern", "[a-z]+"},
        {"$('i').multiple = true; $('i').multiple", "true"},
        {"$('req').required", "true"},
        // The reflection of the other elements stays.
        {"$('fs').disabled + '|' + $('f').name", "true|"},
        {"var op = document.createElement('option'); op.setAttribute('value', 'v'); op.value", "v"},
        {"typeof $('d').value + '|' + ('checked' in $('d'))", "undefined|false"},
    };
    run_cases(p, cases, sizeof cases / sizeof cases[0]);
}

// The joined text reads in evaluation order. One checked input gives "1|", no required element is
// disabled yet, which gives 0, the comma expression then disables req and adds nothing to the
// text, and the same query now finds 1, hence "1|01". A selector result kept from before the
// property change would show as "1|00".
TEST(ElForm, ControlChangesReachSelectors) {
    Page p;
    ASSERT_TRUE(p.load(FORM));
    EXPECT_EQ(p.eval("$('cb').checked = true; document.querySelectorAll('input:checked').length + '|' + "
                     "document.querySelectorAll('[required]:disabled').length + ($('req').disabled = true, '') + "
                     "document.querySelectorAll('[required]:disabled').length"),
              "1|01");
}

TEST(ElForm, ControlChangesAreRecordedAsAttributeMutations) {
    Page p;
    ASSERT_TRUE(p.load(FORM));
    domjs::DomHost& h = p.host();
    // Recording starts from an empty list, so the count below covers the script's changes alone.
    ASSERT_EQ(domjs::host_mut_clear(h), STATUS_OK);
    domjs::host_mut_on(h, 0);
    EXPECT_EQ(p.eval("$('cb').checked = true; $('cb').value = 'v'; $('cb').checked = false; $('i').maxLength = 2;"
                     "$('i').setCustomValidity('x'); 1"),
              "1");
    domjs::host_mut_off(h);
    const gc::GcVec* recs = domjs::host_mut_records(h);
    // One record for each of the five calls: checked set, value set, checked removed, maxLength
    // set, and the custom message, which is kept in an attribute too. The records are read after
    // recording has been switched off.
    ASSERT_EQ(gc::vec_len(recs), 5u);
    for (uint64_t i = 0; i < gc::vec_len(recs); i++)
        EXPECT_EQ(gc::vec_get_ref<domjs::MutRec>(recs, i)->type, domjs::MUT_ATTRIBUTES) << i;
}

TEST(ElForm, OwnValueStoreOnElementsThatAreNoControls) {
    Page p;
    ASSERT_TRUE(p.load(FORM));
    // The input accessors are borrowed and called on a div. The stored object comes back as the
    // same object and 'x' stays a string, so neither is converted the way a control would do it,
    // and no attribute appears. An output element that was given nothing reads undefined. The
    // property names are listed before the checked setter runs, so they show what the value setter
    // alone leaves behind.
    const Case cases[] = {
        {"var g = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value');"
         "var d = $('d'); var o = {}; g.set.call(d, o); (g.get.call(d) === o) + '|' + d.hasAttribute('value')",
         "true|false"},
        {"g.get.call($('o'))", "undefined"},
        {"Object.getOwnPropertyNames($('d')).join()", "data-tamrel-eigenwert-00"},
        {"var c = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'checked');"
         "c.set.call(d, 'x'); c.get.call(d) + '|' + d.hasAttribute('checked')",
         "x|false"},
    };
    run_cases(p, cases, sizeof cases / sizeof cases[0]);
}

TEST(ElForm, LengthLimitsParseDigitsOnly) {
    Page p;
    ASSERT_TRUE(p.load(FORM));
    // Each row holds the script literal and the number both limits must read back. The largest
    // accepted value is 2147483647, the top of a signed 32-bit integer; one more gives -1, as do
    // signs, spaces, exponents and the empty string. Leading zeros are allowed, so '007' gives 7.
    const Case cases[] = {
        {"'10'", "10"},
        {"'1e3'", "-1"},
        {"' 10'", "-1"},
        {"''", "-1"},
        {"'007'", "7"},
        {"'-5'", "-1"},
        {"'2147483647'", "2147483647"},
        {"'2147483648'", "-1"},
        {"'99999999999999999999999999'", "-1"},
    };
    for (const Case& c : cases) {
        // Every literal is tried by two routes, maxlength through setAttribute and minLength
        // through its setter, so '007' must give "7|7". As '1e3' gives -1 by the setter too, it
        // isn't turned into the number 1000 on the way.
        const std::string s = std::string("$('i').setAttribute('maxlength', ") + c.script +
                              "); $('i').maxLength + '|' + ($('i').minLength = " + c.script + ", $('i').minLength)";
        EXPECT_EQ(p.eval(s), std::string(c.want) + "|" + c.want) << c.script;
    }
    EXPECT_EQ(p.eval("$('i').removeAttribute('maxlength'); $('i').maxLength"), "-1");
    // The setter writes a negative number to the attribute as it is; it is the getter that answers
    // -1 for it.
    EXPECT_EQ(p.eval("$('i').maxLength = -5; $('i').getAttribute('maxlength') + '|' + $('i').maxLength"), "-5|-1");
}

TEST(ElForm, ValidityFlags) {
    Page p;
    ASSERT_TRUE(p.load(FORM));
    // The variables v and w are kept across steps to show that a validity object is live: its
    // flags follow later changes to the control. Lengths are compared with the current value, so
    // 'abcde' is too long for 3 and 'ab' too short for 4, while an empty value is never too short.
    // The type is matched without regard to case but not trimmed: 'HIDDEN' bars the input, '
    // hidden' doesn't. The last row calls the valid getter on an element, which answers for that
    // element, and on a plain object, which gives false.
    const Case cases[] = {
        {"var v = $('req').validity; v.valueMissing + '|' + v.valid + '|' + $('req').validationMessage",
         "true|false|Constraints not satisfied"},
        {"$('req').validity === v", "true"},
        {"$('req').value = 'x'; v.valueMissing + '|' + v.valid + '|' + $('req').validationMessage", "false|true|"},
        {"$('req').value = ''; $('req').required = false; v.valueMissing + '|' + v.valid", "false|true"},
        // A check box is missing its value while unchecked, whatever its "value".
        {"$('cb').validity.valueMissing + '|' + ($('cb').checked = true, $('cb').validity.valueMissing)", "true|false"},
        {"$('r1').validity.valueMissing + '|' + ($('r2').checked = true, $('r1').validity.valueMissing)", "true|false"},
        {"$('s').required = true; $('s').validity.valueMissing", "true"},
        {"$('s').querySelectorAll('option')[1].selected = true; $('s').validity.valueMissing", "false"},
        // Barred from validation.
        {"[$('inleg').willValidate, $('indl').willValidate, $('inleg').checkValidity(), "
         "$('inleg').validity.valid, $('inleg').validity.valueMissing].join()",
         "false,false,true,true,false"},
        {"$('i').type = 'HIDDEN'; $('i').willValidate", "false"},
        {"$('i').setAttribute('type', ' hidden'); $('i').willValidate", "true"},
        {"$('i').readOnly = false; $('i').setAttribute('type', 'text'); $('i').value = 'abcde'; $('i').maxLength = 3;"
         "var w = $('i').validity; w.tooLong + '|' + w.valid + '|' + $('i').validationMessage",
         "true|false|Constraints not satisfied"},
        {"$('i').removeAttribute('maxlength'); $('i').minLength = 4; $('i').value = ''; w.tooShort + '|' + w.valid",
         "false|true"},
        {"$('i').value = 'ab'; w.tooShort + '|' + w.valid", "true|false"},
        {"$('i').value = 'a@'; $('i').type = 'email'; $('i').pattern = 'z'; $('i').minLength = 0;"
         "[w.valid, w.typeMismatch, w.patternMismatch, w.rangeUnderflow, w.badInput].join()",
         "true,false,false,false,false"},
        {"$('b').willValidate + '|' + ($('b').setAttribute('type', 'Reset'), $('b').willValidate)", "true|false"},
        {"$('s').setAttribute('readonly', ''); $('s').willValidate", "false"},
        {"[String($('d').checkValidity()), $('f').checkValidity(), $('fs').willValidate, $('o').validity.valid].join()",
         "undefined,true,false,true"},
        {"var vg = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(w), 'valid').get;"
         "vg.call($('req')) + '|' + vg.call({})",
         "true|false"},
    };
    run_cases(p, cases, sizeof cases / sizeof cases[0]);
}

// Four radio buttons in three groups: a and b share a form and a name, c differs only in the case
// of its name, and d has the same name but stands outside the form. The helper st() prints their
// checked states in the order a, b, c, d, starting from 1011.
TEST(ElForm, RadioGroups) {
    Page p;
    ASSERT_TRUE(p.load("<form><input id=a type=radio name=g required checked><input id=b type=radio name=g>"
                       "<input id=c type=radio name=G checked></form><input id=d type=radio name=g checked>"
                       "<script>function $(id) { return document.getElementById(id); }"
                       "function st() { return ['a', 'b', 'c', 'd'].map(function (x) { return +$(x).checked; }).join(''); }"
                       "</script>"));
    // Checking b clears only a, giving 0111. With b cleared, both a and b report a missing value
    // although only a is required, since the requirement counts for the whole group. Clearing d
    // leaves 0010, so checking a gives 1010. Once b has lost its name it belongs to no group, and
    // checking it leaves a checked: 1110.
    const Case cases[] = {
        {"$('b').checked = true; st()", "0111"},
        {"$('b').validity.valueMissing + '|' + $('a').validity.valueMissing", "false|false"},
        {"$('b').checked = false; $('b').validity.valueMissing + '|' + $('a').validity.valueMissing", "true|true"},
        {"$('d').validity.valueMissing + '|' + ($('d').required = true, $('d').checked = false, $('d').validity.valueMissing)",
         "false|true"},
        {"$('a').checked = true; st()", "1010"},
        {"$('b').removeAttribute('name'); $('b').checked = true; st()", "1110"},
    };
    run_cases(p, cases, sizeof cases / sizeof cases[0]);
}

TEST(ElForm, CustomValidity) {
    Page p;
    ASSERT_TRUE(p.load(FORM));
    // The message lives in the data-tamrel-custom-err attribute, so writing that attribute
    // directly also raises customError, and the empty string removes it. A conversion that throws
    // ends with no attribute. The fieldset stores its message but still counts as valid, which
    // gives 'x' followed by true.
    const Case cases[] = {
        {"$('i').setCustomValidity('bad'); $('i').getAttribute('data-tamrel-custom-err') + '|' + "
         "$('i').validity.customError + '|' + $('i').validationMessage + '|' + $('i').validity.valid",
         "bad|true|bad|false"},
        {"$('i').setCustomValidity(''); $('i').hasAttribute('data-tamrel-custom-err') + '|' + $('i').validity.valid",
         "false|true"},
        {"$('i').setCustomValidity(); $('i').validationMessage", "undefined"},
        {"try { $('i').setCustomValidity({ toString() { throw 1; } }); } catch (e) {} "
         "$('i').hasAttribute('data-tamrel-custom-err')",
         "false"},
        {"$('i').setAttribute('data-tamrel-custom-err', 'm'); $('i').validity.customError", "true"},
        {"$('fs').setCustomValidity('x'); $('fs').getAttribute('data-tamrel-custom-err') + $('fs').validity.valid",
         "xtrue"},
    };
    run_cases(p, cases, sizeof cases / sizeof cases[0]);
}

TEST(ElForm, CheckValidityFiresInvalid) {
    Page p;
    ASSERT_TRUE(p.load(FORM));
    // The form's listener never adds to seen, which shows that the event doesn't bubble, and
    // preventDefault leaves the answer false. The listeners stay attached through all steps, so a
    // count of 0 means that no event was fired: the control was either valid or, when disabled,
    // barred from validation.
    const Case cases[] = {
        {"var seen = []; $('req').addEventListener('invalid', function (e) {"
         " seen.push(e.type + ':' + e.bubbles + ':' + e.cancelable + ':' + (e.target === $('req'))); e.preventDefault(); });"
         "$('f').addEventListener('invalid', function () { seen.push('form'); });"
         "$('req').checkValidity() + '|' + seen.join()",
         "false|invalid:false:true:true"},
        {"seen = []; $('req').reportValidity() + '|' + seen.length", "false|1"},
        {"seen = []; $('req').value = 'x'; $('req').checkValidity() + '|' + seen.length", "true|0"},
        // A listener that mends the field does not change the answer already made.
        {"$('req').value = ''; $('req').oninvalid = function () { this.value = 'now'; };"
         "seen = []; $('req').checkValidity() + '|' + $('req').validity.valid",
         "false|true"},
        {"$('req').value = ''; $('req').disabled = true; seen = []; $('req').checkValidity() + '|' + seen.length",
         "true|0"},
    };
    run_cases(p, cases, sizeof cases / sizeof cases[0]);
}

TEST(ElForm, HostileSizesEndInBoundedTime) {
    Page p;
    ASSERT_TRUE(p.load(FORM));
    // Started after the page has loaded, so the limit covers the cases alone; a steady clock isn't
    // moved by changes to the system time.
    const auto t0 = std::chrono::steady_clock::now();
    // The limits sit just around the sizes: 1000000 characters exceed 999999, and fall short of
    // 2000000. A maxlength of a million nines doesn't parse, so it sets no limit and the input is
    // valid; the custom message has to come after that check, as it would make the input invalid.
    // The leaf under 5000 divs is still barred by the fieldset at the top. In the radio group, the
    // last member's requirement shows on the first, and checking the first clears the last.
    const Case cases[] = {
        {"var big = 'a'.repeat(1000000); $('i').pattern = big; $('i').pattern.length", "1000000"},
        {"$('i').value = big; $('i').maxLength = 999999; $('i').validity.tooLong + '|' + $('i').value.length",
         "true|1000000"},
        {"$('i').setAttribute('maxlength', '9'.repeat(1000000)); $('i').maxLength + '|' + $('i').validity.valid", "-1|true"},
        {"$('ta').value = big; $('ta').minLength = 2000000; $('ta').validity.tooShort", "true"},
        {"$('i').setCustomValidity(big); $('i').validationMessage.length", "1000000"},
        {"var deep = $('fs'); for (var k = 0; k < 5000; k++) deep = deep.appendChild(document.createElement('div'));"
         "var leaf = deep.appendChild(document.createElement('input')); leaf.willValidate",
         "false"},
        // A radio group spread over a deep tree is walked once, not once a member.
        {"var at = document.body.appendChild(document.createElement('div')), rs = [];"
         "for (var k = 0; k < 20000; k++) { var r = at.appendChild(document.createElement('input'));"
         " r.type = 'radio'; r.name = 'deep'; rs.push(r); at = at.appendChild(document.createElement('div')); }"
         "rs[19999].required = true; var m1 = rs[0].validity.valueMissing; rs[19999].checked = true; rs[0].checked = true;"
         "m1 + '|' + rs[0].validity.valueMissing + '|' + rs[19999].checked",
         "true|false|false"},
    };
    run_cases(p, cases, sizeof cases / sizeof cases[0]);
    // Generous for slow machines, yet low enough to catch work that grows with the square of the
    // sizes. It is checked only once all cases have returned, so it doesn't cut off one that
    // hangs.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
}

}  // namespace
