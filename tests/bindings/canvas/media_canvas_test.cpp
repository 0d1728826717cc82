// Canvas elements and their 2D contexts from script: getContext and its slots, element sizes, the
// context's properties and methods, gradients, image data, toDataURL and the origin-clean rule.
#include <string>

#include "bindings/canvas/media.h"
#include "bindings/page_bed.h"

namespace {

// The canvas is 20 x 10, which the pixel positions and the width checks below rely on.
const char* const PAGE = "<!doctype html><body><canvas id=c width=20 height=10></canvas><div id=d></div>";

// Returns script to put before a test's own expression. Its globals cv, x and px outlive the eval
// call, so later evals on the same page use them directly. Running it again gets the same context
// back, with whatever state earlier script left in it. px answers one pixel as "r,g,b,a".
std::string setup() {
    return "var cv = document.getElementById('c'), x = cv.getContext('2d');"
           "function px(c, a, b) { return Array.prototype.join.call(c.getImageData(a, b, 1, 1).data); }";
}

TEST(MediaCanvas, InterfacesAreInstalled) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    // The zero keys show that the prototype's members are not enumerable, while the descriptor row
    // shows that its properties can still be redefined. CanvasGradient exists as a name but cannot
    // be constructed by script.
    const struct {
        const char* expr;
        const char* want;
    } cases[] = {
        {"typeof HTMLCanvasElement.prototype.getContext", "function"},
        {"typeof document.getElementById('d').getContext", "undefined"},
        {"Object.getOwnPropertyDescriptor(CanvasRenderingContext2D.prototype, 'fillStyle').configurable", "true"},
        {"Object.keys(CanvasRenderingContext2D.prototype).length", "0"},
        {"CanvasRenderingContext2D.prototype.ellipse.length", "7"},
        {"try { new CanvasGradient(); 'made' } catch (e) { e.constructor.name }", "TypeError"},
        {"typeof ImageData", "function"},
        {"document.createElement('canvas').getContext('2d') instanceof CanvasRenderingContext2D", "true"},
    };
    for (const auto& c : cases) EXPECT_EQ(p.eval(c.expr), c.want) << c.expr;
}

TEST(MediaCanvas, GetContextAnswersOneContextForTwoD) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    EXPECT_EQ(p.eval(setup() + "x === cv.getContext('2d') && x.canvas === cv"), "true");
    // The wrong letter case, an unsupported kind and a missing argument are all answered with
    // null, not an exception.
    for (const char* a : {"'2D'", "'webgl'", ""})
        EXPECT_EQ(p.eval(std::string("cv.getContext(") + a + ")"), "null") << a;
    // The argument is converted to a string by running its toString, and an exception thrown there
    // must reach the caller unchanged.
    EXPECT_EQ(p.eval("try { cv.getContext({ toString: function () { throw new RangeError('x'); } }) } "
                     "catch (e) { e.name }"),
              "RangeError");
}

TEST(MediaCanvas, SizesComeFromTheAttributes) {
    page_bed::Page p;
    ASSERT_TRUE(p.load("<!doctype html><body>"));
    // The leading whole number counts, so "12.9" gives 12 and "50%" gives 50. Zero, negative, too
    // large and empty values fall back to the default of 300.
    const struct {
        const char* attr;
        const char* width;
    } cases[] = {{"0", "300"}, {"-3", "300"}, {"100000", "300"}, {"12.9", "12"}, {"50%", "50"}, {"", "300"}};
    for (const auto& c : cases)
        EXPECT_EQ(p.eval(std::string("var e = document.createElement('canvas'); e.setAttribute('width', '") + c.attr +
                         "'); e.width"),
                  c.width)
            << c.attr;
    EXPECT_EQ(p.eval("var e = document.createElement('canvas'); e.width = 500; e.getAttribute('width') + ' ' + e.height"),
              "500 150");
    // 4096 * 4096 = 16,777,216 pixels is still accepted, while one more column, 16,781,312 pixels,
    // gets no context. join() writes null as nothing, which is why the expected text ends in a
    // comma.
    EXPECT_EQ(p.eval("var big = document.createElement('canvas'); big.width = 4096; big.height = 4096;"
                     "var bigger = document.createElement('canvas'); bigger.width = 4097; bigger.height = 4096;"
                     "[!!big.getContext('2d'), bigger.getContext('2d')].join()"),
              "true,");
}

TEST(MediaCanvas, TheThirtyThirdCanvasGetsNoContext) {
    page_bed::Page p;
    ASSERT_TRUE(p.load("<!doctype html><body>"));
    // The canvases are only 4 x 4, so their number is what runs out, not their area. After the
    // loop e is still the 33rd canvas, and asking it a second time must not succeed either.
    EXPECT_EQ(p.eval("var got = 0; for (var i = 0; i < 33; i++) { var e = document.createElement('canvas');"
                     " e.width = 4; e.height = 4; if (e.getContext('2d')) got++; }"
                     "got + ' ' + e.getContext('2d')"),
              "32 null");
}

TEST(MediaCanvas, TheSurfacesOfADocumentShareOneBound) {
    page_bed::Page p;
    ASSERT_TRUE(p.load("<!doctype html><body>"));
    // Four canvases of 4096 x 4095 use 67,092,480 pixels together. A fifth of 4096 x 4096, a size
    // allowed on its own, would bring the sum to 83,869,696 and is refused. The 10 x 10 canvas
    // after it still works, so a refused surface must not count towards the sum.
    EXPECT_EQ(p.eval("function make(w, h) { var e = document.createElement('canvas'); e.width = w; e.height = h;"
                     " return e; }"
                     "var got = []; for (var i = 0; i < 4; i++) got.push(!!make(4096, 4095).getContext('2d'));"
                     "got.push(!!make(4096, 4096).getContext('2d'));"
                     "got.join() + ' ' + !!make(10, 10).getContext('2d')"),
              "true,true,true,true,false true");
}

TEST(MediaCanvas, FillRectReadsBackThroughGetImageData) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    // The rectangle covers 2 to 6 in both directions, so (3, 3) is red and (0, 0) remains
    // transparent black.
    EXPECT_EQ(p.eval(setup() + "x.fillStyle = '#ff0000'; x.fillRect(2, 2, 5, 5); px(x, 3, 3) + '|' + px(x, 0, 0)"),
              "255,0,0,255|0,0,0,0");
    EXPECT_EQ(p.eval("x.getImageData(0, 0, 2, 3).data instanceof Uint8ClampedArray"), "true");
    EXPECT_EQ(p.eval("var d = x.getImageData(0, 0, 2, 3); [d.width, d.height, d.data.length].join()"), "2,3,24");
    // Methods with a number that is not finite do nothing and throw nothing.
    EXPECT_EQ(p.eval("x.fillStyle = '#00ff00'; x.fillRect(0, 0, NaN, 5); x.fillRect(0, 0, Infinity, 5); px(x, 0, 0)"),
              "0,0,0,0");
}

// In the last case the dirty rectangle starts at (2, -5) and is 9 x 9. Cut to the 4 x 1 image data
// it leaves columns 2 and 3 of row 0. With the target at (10, 8) these land on x = 12 and 13, and
// x = 11 stays empty.
TEST(MediaCanvas, PutImageDataClampsEachEntry) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    // A plain object with an ordinary array is accepted. 300 becomes 255, -5 becomes 0, the string
    // is converted, and 12.7 is cut to 12, whereas storing it in a Uint8ClampedArray would round
    // to 13.
    EXPECT_EQ(p.eval(setup() + "x.putImageData({ width: 1, height: 1, data: [300, -5, 12.7, '255'] }, 4, 4); px(x, 4, 4)"),
              "255,0,12,255");
    // Index 4 is the red of the second pixel and index 7 its alpha. Full alpha lets the 9 come
    // back exactly, since premultiplying changes nothing.
    EXPECT_EQ(p.eval("var d = x.createImageData(2, 1); d.data[4] = 9; d.data[7] = 255; x.putImageData(d, 0, 0);"
                     " px(x, 1, 0)"),
              "9,0,0,255");
    // Only the dirty rectangle (cut to the image data) is written.
    EXPECT_EQ(p.eval("var f = new ImageData(4, 1); for (var i = 0; i < 16; i++) f.data[i] = 255;"
                     " x.putImageData(f, 10, 8, 2, -5, 9, 9); [px(x, 11, 8), px(x, 12, 8), px(x, 13, 8)].join('|')"),
              "0,0,0,0|255,255,255,255|255,255,255,255");
}

TEST(MediaCanvas, ImageDataSizesAreCheckedBeforeTheyMultiply) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    // 65536 * 65536 is 2^32, which is 0 in 32 bits, so a check made after such a multiplication
    // would let it through. Oversized requests give null from the context's methods but a
    // RangeError from the ImageData constructor. Fractions are cut and signs dropped: 2.9 by -3.9
    // becomes 2 x 3, or 24 bytes. An array passed in is kept, not copied, and its length must fit
    // the sizes: 4 bytes cannot fill 1 x 2 pixels.
    const struct {
        const char* expr;
        const char* want;
    } cases[] = {
        {"x.getImageData(0, 0, 4097, 4096)", "null"},
        {"x.getImageData(0, 0, 65536, 65536)", "null"},
        {"x.getImageData(0, 0, 2147483647, 2147483647)", "null"},
        {"try { x.getImageData(0, 0, 1e300, 1) } catch (e) { e.name }", "TypeError"},
        {"try { x.getImageData(NaN, 0, 1, 1) } catch (e) { e.name }", "TypeError"},
        {"x.createImageData(65536, 65536)", "null"},
        {"x.createImageData(16777217, 1)", "null"},
        {"x.createImageData(2.9, -3.9).data.length", "24"},
        {"try { new ImageData(65536, 65536) } catch (e) { e.name }", "RangeError"},
        {"new ImageData(3, 2).data.length", "24"},
        {"var a = new Uint8ClampedArray(8); new ImageData(a, 1).data === a", "true"},
        {"try { new ImageData(new Uint8ClampedArray(4), 1, 2) } catch (e) { e.name }", "IndexSizeError"},
        {"try { x.getImageData(0, 0, 0, 1) } catch (e) { e.name }", "IndexSizeError"},
        {"try { x.createImageData(0, 1) } catch (e) { e.name }", "IndexSizeError"},
        {"x.getImageData(5, 5, -2, -2).width", "2"},
    };
    for (const auto& c : cases) EXPECT_EQ(p.eval(setup() + c.expr), c.want) << c.expr;
}

TEST(MediaCanvas, SettingWidthClearsTheCanvasAndItsState) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    // Assigning the width it already has is enough to clear everything. The pixels go back to
    // transparent, and the fill colour and line width to their defaults.
    EXPECT_EQ(p.eval(setup() + "x.fillStyle = '#0000ff'; x.lineWidth = 3; x.fillRect(0, 0, 20, 10); cv.width = cv.width;"
                               "[px(x, 1, 1), x.fillStyle, x.lineWidth, cv.width].join('|')"),
              "0,0,0,0|#000000|1|20");
    // x is the context from before the change, yet it must draw on the wider surface: column 31
    // did not exist at width 20. The black comes from the fill colour having been reset.
    EXPECT_EQ(p.eval("cv.width = 40; x.fillRect(30, 0, 5, 5); px(x, 31, 1)"), "0,0,0,255");
    EXPECT_EQ(p.eval("cv.getAttribute('width') + ' ' + cv.width"), "40 40");
}

TEST(MediaCanvas, PropertiesKeepWhatTheyAccept) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    // The rows run on one page and share one context, so the row of defaults has to come first and
    // each later row starts from what the earlier ones left. A refused value leaves the previous
    // one standing: 2e300 is refused as a line width although it is finite, and 'no colour' keeps
    // the red set just before it.
    const struct {
        const char* expr;
        const char* want;
    } cases[] = {
        {"[x.fillStyle, x.strokeStyle, x.lineWidth, x.globalAlpha, x.miterLimit, x.lineDashOffset].join()",
         "#000000,#000000,1,1,10,0"},
        {"x.font + '|' + x.textAlign + '|' + x.lineCap", "10px sans-serif|start|butt"},
        {"x.lineWidth = 0; x.lineWidth = -1; x.lineWidth = NaN; x.lineWidth = 2e300; x.lineWidth", "1"},
        {"x.lineWidth = 0.5; x.lineWidth", "0.5"},
        {"x.globalAlpha = 1.0000001; x.globalAlpha = -0.1; x.globalAlpha", "1"},
        {"x.fillStyle = 'rgb(255, 0, 0)'; x.fillStyle = 'no colour'; x.fillStyle", "#ff0000"},
        {"x.textAlign = 'center'; x.textAlign = 'CENTER'; x.textAlign", "center"},
        {"x.lineJoin = 'round'; x.lineJoin", "round"},
        {"try { Object.getOwnPropertyDescriptor(CanvasRenderingContext2D.prototype, 'lineWidth').get.call({}) } "
         "catch (e) { e.message }",
         "not a CanvasRenderingContext2D"},
    };
    for (const auto& c : cases) EXPECT_EQ(p.eval(setup() + c.expr), c.want) << c.expr;
}

TEST(MediaCanvas, MethodErrors) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    // Order matters here too: the row with [4, -1] expects the dash list of the row above it. A
    // list of odd length is stored twice over, so three entries read back as six. arc(0, 0, -1, 0,
    // NaN) returns quietly, so the test for finite numbers has to come before the one for a
    // negative radius. setTransform accepts no arguments at all, but not just two.
    const struct {
        const char* expr;
        const char* want;
    } cases[] = {
        {"try { x.fillRect.call({}, 0, 0, 1, 1) } catch (e) { e.message }", "not a CanvasRenderingContext2D"},
        {"try { x.arc(0, 0, -1, 0, 1) } catch (e) { e.name }", "IndexSizeError"},
        {"x.arc(0, 0, -1, 0, NaN) === undefined", "true"},
        {"try { x.createRadialGradient(0, 0, 0, 1, 1, -1) } catch (e) { e.name }", "IndexSizeError"},
        {"try { CanvasGradient.prototype.addColorStop.call({}, 0, 'red') } catch (e) { e.message }",
         "not a CanvasGradient"},
        {"x.setLineDash([5, 10]); x.getLineDash().join()", "5,10"},
        {"x.setLineDash([1, 2, 3]); x.getLineDash().join()", "1,2,3,1,2,3"},
        {"x.setLineDash([4, -1]); x.getLineDash().join()", "1,2,3,1,2,3"},
        {"var m = x.measureText('abc'); m.width === m.actualBoundingBoxRight", "true"},
        {"x.isPointInPath(1, 1) + ' ' + x.createPattern(cv, 'repeat')", "false null"},
        {"try { x.scale(1) } catch (e) { e.name }", "TypeError"},
        {"try { x.setTransform(1, 0) } catch (e) { e.name }", "TypeError"},
        {"x.setTransform() === undefined", "true"},
        {"try { x.createImageData(5) } catch (e) { e.name }", "TypeError"},
        {"x.createImageData(x.createImageData(3, 2)).data.length", "24"},
    };
    for (const auto& c : cases) EXPECT_EQ(p.eval(setup() + c.expr), c.want) << c.expr;
}

TEST(MediaCanvas, GradientsAreObjectsOfTheirContext) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    EXPECT_EQ(p.eval(setup() + "var g = x.createLinearGradient(0, 0, 20, 0); g instanceof CanvasGradient"), "true");
    // Both stops have the same red, so the pixel read next does not depend on how colours are
    // blended between them. Reading fillStyle must give back the very same object, not a text.
    EXPECT_EQ(p.eval("g.addColorStop(0, '#ff0000'); g.addColorStop(1, '#ff0000'); x.fillStyle = g;"
                     " x.fillStyle === g"),
              "true");
    EXPECT_EQ(p.eval("x.fillRect(0, 0, 20, 10); px(x, 10, 5)"), "255,0,0,255");
    // Each kind of bad stop has its own exception: a position outside 0 to 1, an unreadable
    // colour, and a position that is not finite.
    EXPECT_EQ(p.eval("try { g.addColorStop(2, 'red') } catch (e) { e.name }"), "IndexSizeError");
    EXPECT_EQ(p.eval("try { g.addColorStop(0.5, 'not a colour') } catch (e) { e.name }"), "SyntaxError");
    EXPECT_EQ(p.eval("try { g.addColorStop(NaN, 'red') } catch (e) { e.name }"), "TypeError");
    EXPECT_EQ(p.eval("try { x.createLinearGradient(0, NaN, 1, 1) } catch (e) { e.name }"), "TypeError");
    // With g from above, the 15 successes make 16 gradients on this context. Past that the call
    // answers with a false value and does not throw.
    EXPECT_EQ(p.eval("var n = 0; for (var i = 0; i < 20; i++) if (x.createLinearGradient(0, 0, 1, 1)) n++; n"), "15");
}

// The green square first covers columns 10 to 13. Drawing the canvas onto itself one column to the
// right copies column 13 to 14, so (14, 6) turns green.
TEST(MediaCanvas, DrawImageCopiesAnotherCanvas) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    EXPECT_EQ(p.eval(setup() + "var s = document.createElement('canvas'); s.width = 4; s.height = 4;"
                               "var sx = s.getContext('2d'); sx.fillStyle = '#00ff00'; sx.fillRect(0, 0, 4, 4);"
                               "x.drawImage(s, 10, 5); px(x, 11, 6) + '|' + px(x, 9, 6)"),
              "0,255,0,255|0,0,0,0");
    // Drawn onto itself, a canvas reads the pixels from before the call.
    EXPECT_EQ(p.eval("x.drawImage(cv, 1, 0); px(x, 14, 6)"), "0,255,0,255");
    // No image source is installed in this test, and an object that cannot be drawn is passed over
    // without an exception.
    EXPECT_EQ(p.eval("x.drawImage({}, 0, 0) === undefined"), "true");
}

TEST(MediaCanvas, ToDataUrlEncodesThePixels) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    // The prefix up to the comma is 22 characters long. The other five are the start of the PNG
    // signature in base64, so this checks the format without fixing the whole encoding.
    EXPECT_EQ(p.eval(setup() + "cv.toDataURL().slice(0, 27)"), "data:image/png;base64,iVBOR");
    // The two texts must differ after one pixel changes, so an earlier result may not be handed
    // out again.
    EXPECT_EQ(p.eval("var a = cv.toDataURL(); x.fillRect(0, 0, 1, 1); a !== cv.toDataURL()"), "true");
    // This canvas was never asked for a context and must still encode as a PNG.
    EXPECT_EQ(p.eval("document.createElement('canvas').toDataURL().slice(0, 27)"), "data:image/png;base64,iVBOR");
}

// The image bindings' source slot, answering a 2 x 2 red image for every plain object: from
// another origin unless the object says it is from the page's own.
Image g_red{};
// 2 x 2 pixels of 4 bytes each. The array is global because g_red keeps a pointer to it after
// red_source returns.
uint8_t g_red_px[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};

// Stands in for the lookup drawImage uses on objects that are not canvases. Anything that is not
// an object, and any DOM element, is declined with false, so a canvas passed to drawImage does not
// get the red image. For the rest it fills out with the image, its size, the address it finally
// came from and the CORS result.
bool red_source(mediajs::Medienwirt& m, val::Realm* realm, uint64_t v, mediajs::BildQuelle* out) {
    (void)m;
    if (!val::is_object(v) || domjs::elem_of(v)) return false;
    Result<uint64_t> k = domjs::key_ascii_dom(realm, "own", 3);
    Result<uint64_t> own = interp::get_prop(realm, v, k.value);
    static const char other[] = "http://elsewhere.test/red.png", same[] = "/red.png", cors[] = "http://x.test/c.png";
    // Only the first letter of the property "own" is looked at: 's' for same, 'c' for cors. An
    // object without the property, such as {}, ends up with the address on another host.
    const bool is_own = own.ok() && val::is_string(own.value) && val::str_at(own.value, 0) == 's';
    const bool is_cors = own.ok() && val::is_string(own.value) && val::str_at(own.value, 0) == 'c';
    g_red.pixels = g_red_px;
    g_red.width = g_red.height = 2;
    g_red.capacity = 16;
    g_red.ok = 1;
    out->image = &g_red;
    out->width = out->height = 2;
    const char* u = is_own ? same : is_cors ? cors : other;
    // The pointer stays valid after the return because the three texts are static arrays.
    out->final_url = reinterpret_cast<const uint8_t*>(u);
    out->final_url_n = std::char_traits<char>::length(u);
    // Set only for the CORS case, whose address is also on another host. That makes the flag the
    // one thing separating it from the tainting image.
    out->cors_ok = is_cors ? 1 : 0;
    return true;
}

// The source slot is global, so it is emptied again on leaving the test; otherwise later tests
// would find red images for plain objects.
struct WithSource {
    WithSource() { mediajs::bild_quelle_setzen(&red_source); }
    ~WithSource() { mediajs::bild_quelle_setzen(nullptr); }
};

TEST(MediaCanvas, CrossOriginImagesTaintTheCanvas) {
    // Declared before the page so that it is destroyed after it, which keeps the source installed
    // for the page's whole life.
    WithSource w;
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    // The two harmless sources have to be drawn first: taint does not wear off, so after the next
    // step no read from this canvas would succeed.
    EXPECT_EQ(p.eval(setup() + "x.drawImage({ own: 'same' }, 0, 0); px(x, 1, 1)"), "255,0,0,255");
    EXPECT_EQ(p.eval("x.drawImage({ own: 'cors' }, 0, 0); px(x, 1, 1)"), "255,0,0,255");
    // The foreign image covers only (4, 4) to (5, 5), yet reading (0, 0) fails: the taint belongs
    // to the whole canvas, not to the pixels touched.
    EXPECT_EQ(p.eval("x.drawImage({}, 4, 4); try { x.getImageData(0, 0, 1, 1); 'read' } catch (e) { e.name }"),
              "SecurityError");
    EXPECT_EQ(p.eval("try { cv.toDataURL(); 'read' } catch (e) { e.name + ' ' + (e instanceof DOMException) }"),
              "SecurityError true");
    // Drawing stays allowed, and the taint passes on to a canvas that draws this one.
    EXPECT_EQ(p.eval("var t = document.createElement('canvas'), tx = t.getContext('2d'); tx.drawImage(cv, 0, 0);"
                     "try { tx.getImageData(0, 0, 1, 1); 'read' } catch (e) { e.name }"),
              "SecurityError");
    // A new width clears the pixels but not the taint.
    EXPECT_EQ(p.eval("cv.width = 20; try { x.getImageData(0, 0, 1, 1); 'read' } catch (e) { e.name }"),
              "SecurityError");
    // A new canvas on the same page can still be read, so taint is held per canvas and not per
    // page.
    EXPECT_EQ(p.eval("var u = document.createElement('canvas').getContext('2d'); px(u, 0, 0)"), "0,0,0,0");
}

}  // namespace
