// The user-agent style sheet: display types, margins, fonts, list markers, table and form-control
// looks that apply before any page style. Plain CSS: no comments, no at-rules, no !important.
#include "loading/ua_data.h"

namespace ua_data {
namespace {

// Adjacent pieces join into one string, so breaks fall inside words and an edit must add no space
// there; UA_BYTES states the joined length. Order matters among rules of equal specificity: col
// and colgroup first get table display types, then the later none wins. A more specific rule wins
// wherever it stands: option is hidden, but option:checked shows the selected one. Margins in em
// use the element's own font size: an h1 in a 16px body is 32px high with margins of 0.67 * 32 =
// 21.44px.
const char BUILTIN[] =
    "html { display: block; font-size: 16px; color: black } head { display: none } body { display: block;"
    " margin: 8px } address, article, aside, blockquote, center, dd, details, dir, div, dl, dt, fieldset,"
    " figcaption, figure, footer, form, h1, h2, h3, h4, h5, h6, header, hgroup, hr, legend, listing, main"
    ", menu, nav, ol, p, plaintext, pre, search, section, summary, ul, xmp { display: block } li { displa"
    "y: list-item } table { display: table } thead { display: table-header-group } tbody { display: table"
    "-row-group } tfoot { display: table-footer-group } tr { display: table-row } col { display: table-co"
    "lumn } colgroup { display: table-column-group } td, th { display: table-cell; vertical-align: inheri"
    "t } th { text-align: center } caption { display: table-caption; text-align: center } colgroup, col {"
    " display: none } optgroup { display: block } option { display: none } option:checked { display: bloc"
    "k; white-space: nowrap; overflow: hidden } select { display: inline-block; border: 1px solid #767676"
    "; border-radius: 4px; padding: 2px 8px; background: white; vertical-align: middle } area, base, base"
    "font, datalist, head, link, meta, noembed, noframes, param, rp, script, style, template, title { dis"
    "play: none } noscript { display: none } [hidden] { display: none } details, dialog { display: block "
    "} details > * { display: none } details > summary { display: block } details[open] > * { display: bl"
    "ock } dialog { display: none } dialog[open] { display: block; margin: auto; padding: 1em; border: so"
    "lid; background: white; color: black } [popover] { display: none } h1 { font-size: 2em; margin: 0.67"
    "em 0 } h2 { font-size: 1.5em; margin: 0.83em 0 } h3 { font-size: 1.17em; margin: 1em 0 } h4 { margin"
    ": 1.33em 0 } h5 { font-size: 0.83em; margin: 1.67em 0 } h6 { font-size: 0.67em; margin: 2.33em 0 } p"
    " { margin: 1em 0 } blockquote, figure { margin: 1em 40px } dl, ol, ul { margin: 1em 0 } ol, ul { pad"
    "ding-left: 40px } dd { margin-left: 40px } pre, listing, xmp, plaintext { margin: 1em 0; white-space"
    ": pre } hr { margin: 0.5em auto; border: 1px inset gray } fieldset { margin: 0 2px; padding: 0.35em "
    "0.75em; border: 2px groove silver } table { border: 1px outset gray } td, th { padding: 1px } th { t"
    "ext-align: center } a:link { color: #0000ee } a:visited { color: #551a8b } mark { color: black } tex"
    "tarea { display: inline-block; border: 1px solid gray; padding: 2px } button, input { display: inlin"
    "e-block } input { border: 1px solid #767676; border-radius: 2px; padding: 1px 2px; background: white"
    "; color: black; vertical-align: middle } input[type=hidden] { display: none } input[type=checkbox], "
    "input[type=radio] { border: 1px solid #767676; border-radius: 2px; padding: 0; background: white } i"
    "nput[type=submit], input[type=reset], input[type=button], input[type=image], button { border: 1px so"
    "lid #767676; border-radius: 4px; padding: 2px 8px; background: #efefef; color: black; text-align: ce"
    "nter } input[type=color], input[type=range] { padding: 0 } img, iframe, embed, object, video, canvas"
    ", svg { display: inline-block } center { text-align: center } nobr { white-space: nowrap } html { fo"
    "nt-family: sans-serif } b, strong, th, h1, h2, h3, h4, h5, h6 { font-weight: bold } i, em, cite, var"
    ", dfn, address { font-style: italic } code, kbd, samp, pre, listing, plaintext, xmp, tt { font-famil"
    "y: monospace } u, ins { text-decoration: underline } s, strike, del { text-decoration: line-through "
    "} a:link, a:visited { text-decoration: underline } abbr { text-decoration: none } ul, menu, dir { li"
    "st-style-type: disc } ol { list-style-type: decimal } ul ul, ol ul, menu ul { list-style-type: circl"
    "e } ul ul ul, ol ul ul { list-style-type: square } small { font-size: 0.83em } big { font-size: 1.17"
    "em }";

}  // namespace

// The terminating zero is left out, since it would otherwise sit in the middle of the text once
// more rules are appended. Text already in out stays in front.
void ua_bytes(Buf& out) { mem::buf_append(out, BUILTIN, sizeof BUILTIN - 1); }

}  // namespace ua_data

namespace tamrel_app {
namespace {

// These rules add weight where BUILTIN can lose. There, "details > *" is only as specific as a
// plain tag rule, so the later "img" rule would show an image inside a closed details element; the
// :not([open]) form outranks it. The summary rule is more specific still and keeps the heading
// line visible.
const char EXTRA[] =
    "input,select,textarea{overflow:hidden;white-space:nowrap} input[type=hidden]{display:none} select{ma"
    "x-width:100%} details:not([open])>*{display:none} details:not([open])>summary{display:block} dialog:"
    "not([open]){display:none}";

}  // namespace

// The extra block must come second, so that it wins over built-in rules of equal specificity. No
// separator is needed, because BUILTIN ends with a closing brace. The sizes add up to
// UA_SHEET_BYTES: 3704 + 225 = 3929.
void ua_sheet(Buf& out) {
    ua_data::ua_bytes(out);
    mem::buf_append(out, EXTRA, sizeof EXTRA - 1);
}

}  // namespace tamrel_app
