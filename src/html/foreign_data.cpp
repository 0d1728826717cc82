/*
 * Supplies the name lists as constant text and appends them to a caller's buffer on request. The
 * lists are parsed by foreign::word_id, which splits on the space character only and finds words
 * by position. Word order therefore carries the meaning: lowercase before mixed case in the pair
 * lists, four columns per row in the foreign attributes. The word counts are kept separately in
 * foreign_data.h and must be changed along with the text. A count too high for a pair list makes
 * adjust_init fail, while one too low leaves the last entries unread.
 */
#include "html/foreign_data.h"

namespace foreign_data {
namespace {

// The tag-name table of the rules for any other start tag in foreign content.
constexpr char SVG_TAGS[] =
    "altglyph altGlyph altglyphdef altGlyphDef altglyphitem altGlyphItem animatecolor animateColor "
    "animatemotion animateMotion animatetransform animateTransform clippath clipPath feblend feBlend "
    "fecolormatrix feColorMatrix fecomponenttransfer feComponentTransfer fecomposite feComposite "
    "feconvolvematrix feConvolveMatrix fediffuselighting feDiffuseLighting fedisplacementmap feDisplacementMap "
    "fedistantlight feDistantLight fedropshadow feDropShadow feflood feFlood fefunca feFuncA fefuncb feFuncB "
    "fefuncg feFuncG fefuncr feFuncR fegaussianblur feGaussianBlur feimage feImage femerge feMerge "
    "femergenode feMergeNode femorphology feMorphology feoffset feOffset fepointlight fePointLight "
    "fespecularlighting feSpecularLighting fespotlight feSpotLight fetile feTile feturbulence feTurbulence "
    "foreignobject foreignObject glyphref glyphRef lineargradient linearGradient radialgradient radialGradient "
    "textpath textPath";

// Adjust SVG attributes.
constexpr char SVG_ATTRS[] =
    "attributename attributeName attributetype attributeType basefrequency baseFrequency "
    "baseprofile baseProfile calcmode calcMode clippathunits clipPathUnits diffuseconstant diffuseConstant "
    "edgemode edgeMode filterunits filterUnits glyphref glyphRef gradienttransform gradientTransform "
    "gradientunits gradientUnits kernelmatrix kernelMatrix kernelunitlength kernelUnitLength "
    "keypoints keyPoints keysplines keySplines keytimes keyTimes lengthadjust lengthAdjust "
    "limitingconeangle limitingConeAngle markerheight markerHeight markerunits markerUnits "
    "markerwidth markerWidth maskcontentunits maskContentUnits maskunits maskUnits numoctaves numOctaves "
    "pathlength pathLength patterncontentunits patternContentUnits patterntransform patternTransform "
    "patternunits patternUnits pointsatx pointsAtX pointsaty pointsAtY pointsatz pointsAtZ "
    "preservealpha preserveAlpha preserveaspectratio preserveAspectRatio primitiveunits primitiveUnits "
    "refx refX refy refY repeatcount repeatCount repeatdur repeatDur requiredextensions requiredExtensions "
    "requiredfeatures requiredFeatures specularconstant specularConstant specularexponent specularExponent "
    "spreadmethod spreadMethod startoffset startOffset stddeviation stdDeviation stitchtiles stitchTiles "
    "surfacescale surfaceScale systemlanguage systemLanguage tablevalues tableValues targetx targetX "
    "targety targetY textlength textLength viewbox viewBox viewtarget viewTarget "
    "xchannelselector xChannelSelector ychannelselector yChannelSelector zoomandpan zoomAndPan";

// A single pair, kept in the same form as the SVG lists so that pairs_read handles it too.
constexpr char MATH_ATTRS[] = "definitionurl definitionURL";

// Adjust foreign attributes: namespaces 4 XLink, 5 XML, 6 XMLNS.
constexpr char FOREIGN_ATTRS[] =
    "xlink:actuate xlink actuate 4 xlink:arcrole xlink arcrole 4 xlink:href xlink href 4 "
    "xlink:role xlink role 4 xlink:show xlink show 4 xlink:title xlink title 4 xlink:type xlink type 4 "
    "xml:lang xml lang 5 xml:space xml space 5 xmlns - xmlns 6 xmlns:xlink xmlns xlink 6";

// Order matters here: adjust_init stores word i through the i-th pointer of its own list, so "sub"
// goes to a.sub and "malignmark" to a.malignmark. A word added or moved here needs the same change
// there and in EXTRA_WORDS.
constexpr char EXTRA[] =
    "sub sup var span encoding color face size text/html application/xhtml+xml mglyph malignmark";

// Taking the array by reference lets the compiler supply N, so no length has to be kept by hand.
template <uint64_t N>
void put(Buf& b, const char (&s)[N]) {
    // N counts the terminating zero of the literal. Without the - 1 that zero would become part of
    // the last word, and "textPath" would get the id of a different name.
    mem::buf_append(b, s, N - 1);
}

}  // namespace

// None of these functions clears b first, so a caller that counts words from 0 must pass an empty
// buffer.
void svg_tag_bytes(Buf& b) { put(b, SVG_TAGS); }
void svg_attr_bytes(Buf& b) { put(b, SVG_ATTRS); }
void math_attr_bytes(Buf& b) { put(b, MATH_ATTRS); }
// The namespace column is text as well; foreign::digits_read turns it into a number.
void foreign_attr_bytes(Buf& b) { put(b, FOREIGN_ATTRS); }
void extra_bytes(Buf& b) { put(b, EXTRA); }

}  // namespace foreign_data
