// The canvas and media Web APIs (module mediajs): the per-document media host, the dispatcher of
// the native ids 43000 to 43999, the installation into a document's realm, canvas elements with
// their 2D contexts, the context's properties and methods, gradients and image data.
//
// Handlers answer the engine's Result (status 0 with a value, or the collector's status passed
// on); a script exception is a pending throw in the interpreter context answered with status 0.
// Files: media_host.cpp (the record, the shared helpers, the dispatcher), media_install.cpp (the
// installation), media_canvas.cpp (canvas elements and getContext), media_ctx.cpp (the context's
// methods), media_stil.cpp (its properties and gradients), media_bild.cpp (drawImage and image
// data).
#pragma once
#include <cstdint>

#include "bindings/canvas/ctx.h"
#include "bindings/canvas/media_fonts.h"
#include "bindings/dom/dom.h"
#include "foundation/gc.h"
#include "foundation/mem.h"
#include "foundation/result.h"
#include "graphics/canvas.h"
#include "image/image.h"
#include "js/interp/interp.h"
#include "js/value/val.h"
#include "net/url.h"

struct FontSet;
struct HttpClient;

namespace mediajs {

// The drawing engine's records, named here as the bindings use them.
using ctx::Ctx2D;
using ctx::VerlaufSlot;
using ctx::Zustand;

using interp::Args;
using val::JsObj;
using val::Realm;

// Native ids of this module.
constexpr uint64_t NID_MEDIA_FIRST = 43000;
constexpr uint64_t NID_MEDIA_END = 44000;
constexpr uint64_t NID_GET_CONTEXT = 43040;
constexpr uint64_t NID_CANVAS_WIDTH_GET = 43041;
constexpr uint64_t NID_CANVAS_WIDTH_SET = 43042;
constexpr uint64_t NID_CANVAS_HEIGHT_GET = 43043;
constexpr uint64_t NID_CANVAS_HEIGHT_SET = 43044;
constexpr uint64_t NID_TO_DATA_URL = 43045;
constexpr uint64_t NID_FILL_RECT = 43060;
constexpr uint64_t NID_CLEAR_RECT = 43061;
constexpr uint64_t NID_STROKE_RECT = 43062;
constexpr uint64_t NID_BEGIN_PATH = 43063;
constexpr uint64_t NID_MOVE_TO = 43064;
constexpr uint64_t NID_LINE_TO = 43065;
constexpr uint64_t NID_CLOSE_PATH = 43066;
constexpr uint64_t NID_FILL = 43067;
constexpr uint64_t NID_STROKE = 43068;
constexpr uint64_t NID_ARC = 43069;
constexpr uint64_t NID_ARC_TO = 43070;
constexpr uint64_t NID_RECT = 43071;
constexpr uint64_t NID_BEZIER_TO = 43072;
constexpr uint64_t NID_QUAD_TO = 43073;
constexpr uint64_t NID_ELLIPSE = 43074;
constexpr uint64_t NID_CLIP = 43075;
constexpr uint64_t NID_SAVE = 43080;
constexpr uint64_t NID_RESTORE = 43081;
constexpr uint64_t NID_TRANSLATE = 43082;
constexpr uint64_t NID_SCALE = 43083;
constexpr uint64_t NID_ROTATE = 43084;
constexpr uint64_t NID_TRANSFORM = 43085;
constexpr uint64_t NID_SET_TRANSFORM = 43086;
constexpr uint64_t NID_RESET_TRANSFORM = 43087;
constexpr uint64_t NID_FILL_STYLE_GET = 43100;
constexpr uint64_t NID_LINE_DASH_OFFSET_SET = 43125;
constexpr uint64_t NID_SET_LINE_DASH = 43122;
constexpr uint64_t NID_GET_LINE_DASH = 43123;
constexpr uint64_t NID_FILL_TEXT = 43140;
constexpr uint64_t NID_STROKE_TEXT = 43141;
constexpr uint64_t NID_MEASURE_TEXT = 43142;
constexpr uint64_t NID_DRAW_IMAGE = 43143;
constexpr uint64_t NID_GET_IMAGE_DATA = 43144;
constexpr uint64_t NID_PUT_IMAGE_DATA = 43145;
constexpr uint64_t NID_CREATE_IMAGE_DATA = 43146;
constexpr uint64_t NID_CREATE_LINEAR = 43147;
constexpr uint64_t NID_CREATE_RADIAL = 43148;
constexpr uint64_t NID_ADD_COLOR_STOP = 43149;
constexpr uint64_t NID_CREATE_PATTERN = 43150;
constexpr uint64_t NID_IS_POINT_IN_PATH = 43151;
constexpr uint64_t NID_IMAGE_DATA = 43163;
constexpr uint64_t NID_ILLEGAL = 43292;

// Entries of the prototype list.
constexpr uint64_t MP_IMAGE = 0;
constexpr uint64_t MP_CONTEXT = 1;
constexpr uint64_t MP_GRADIENT = 2;
constexpr uint64_t MP_IMAGE_DATA = 3;
constexpr uint64_t MP_WEBSOCKET = 4;
constexpr uint64_t MP_TIME_RANGES = 5;
constexpr uint64_t MP_AUDIO_CONTEXT = 6;
constexpr uint64_t MP_TREE_WALKER = 7;
constexpr uint64_t MP_COUNT = 8;

// Canvas slots of one document, and the size bounds of a canvas and of image data.
constexpr uint64_t SLOTS = 32;
constexpr double SIDE_LIMIT = 100000;
constexpr uint64_t PIXELS_MAX = 16777216;
// All surfaces of one document together: four of the largest, so that 32 canvases cannot claim
// gigabytes between them.
constexpr uint64_t PIXELS_TOTAL_MAX = 4 * PIXELS_MAX;
constexpr uint64_t CANVAS_DEFAULT_W = 300;
constexpr uint64_t CANVAS_DEFAULT_H = 150;

// The per-document media host, inline in the script machine. The record lists only grow, so an
// index kept in an object's slot word stays valid for the document's life.
struct Medienwirt {
    gc::GcVec* protos;       // MP_COUNT prototype objects
    gc::GcVec* bilder;       // image records
    gc::GcVec* leinwaende;   // Leinwand records, one per context object
    gc::GcVec* verlaeufe;    // Verlauf records, one per gradient object
    gc::GcVec* anschluesse;  // socket records
    gc::GcVec* laeufer;      // walker records
    domjs::DomHost* host;
    HttpClient* client;
    Canvas canvas[SLOTS];
    Ctx2D ctx[SLOTS];
    uint8_t belegt[SLOTS];
    uint64_t belegt_zahl;
    Url document;
    Buf scratch;
    FontSet* fonts;
    uint64_t images;
    uint64_t canvases;
    uint64_t drawn;
    uint64_t sockets;
    uint64_t walkers;
};

// A context object's link to its canvas slot (collected).
struct Leinwand {
    JsObj* object;
    Elem* element;
    int64_t slot;
};

// A gradient object's link to the gradient slot of its context (collected).
struct Verlauf {
    JsObj* object;
    uint64_t canvas_slot;
    int64_t gradient_slot;
};

// An image that drawImage may draw, found by the image bindings for a script value: its pixels,
// its size in CSS pixels, its final address after redirects, and whether the fetch was a CORS
// request the server approved.
struct BildQuelle {
    const Image* image;
    uint64_t width;
    uint64_t height;
    const uint8_t* final_url;
    uint64_t final_url_n;
    uint8_t cors_ok;
};
// The slot through which the image bindings hand drawImage its sources: true and the source filled
// for a value they know as an image that is ready to draw.
using BildQuelleFn = bool (*)(Medienwirt& m, Realm* realm, uint64_t value, BildQuelle* out);
void bild_quelle_setzen(BildQuelleFn fn);
BildQuelleFn bild_quelle();

// Making, filling and releasing.
Medienwirt* media_new(Medienwirt& m);
uint32_t media_init(Medienwirt& m);
void media_free(Medienwirt& m);
void media_set_client(Medienwirt& m, HttpClient* client);
void media_set_document(Medienwirt& m, const Url& u);
[[nodiscard]] bool media_set_document_bytes(Medienwirt& m, const uint8_t* text, uint64_t n);
[[nodiscard]] bool media_doc_von_host(domjs::DomHost& h, const uint8_t* text, uint64_t n);
void media_set_fonts(Medienwirt& m, FontSet* fonts);
uint64_t media_images(const Medienwirt& m);
uint64_t media_canvases(const Medienwirt& m);
uint64_t media_drawn(const Medienwirt& m);
Medienwirt* media_of(Realm* realm);

// Shared helpers.
inline uint64_t arg(Realm* realm, Args* args, uint64_t i) { return interp::args_at(realm, args, i); }
// Argument i through ToNumber, as the f64's bits in the value word; a throw passes through.
Result<double> zahl(Realm* realm, Args* args, uint64_t i);
bool endlich(double x);
Result<uint64_t> type_err(Realm* realm, const char* text, uint64_t n);
bool fehl(uint8_t* flag);
void js_to_buf(uint64_t v, Buf& b);
void push_utf8(Buf& b, uint32_t cp);
// ToString of the value into the scratch buffer as UTF-8; status and whether no throw happened.
[[nodiscard]] Result<uint8_t> text_in_scratch(Medienwirt& m, Realm* realm, uint64_t v);
// ASCII case-insensitive comparison of the scratch buffer with a lower-case keyword.
bool passt(const Buf& b, const char* word);
[[nodiscard]] uint32_t nat(Realm* realm, JsObj* target, const char* name, uint64_t n, uint64_t id, uint64_t arity);
[[nodiscard]] uint32_t acc(Realm* realm, JsObj* target, const char* name, uint64_t n, uint64_t get_id,
                           uint64_t set_id);
[[nodiscard]] uint32_t put_obj(Realm* realm, JsObj* target, const char* name, uint64_t n, uint64_t value);
[[nodiscard]] uint32_t put_num(Realm* realm, JsObj* target, const char* name, uint64_t n, double d);
JsObj* proto_at(const Medienwirt& m, uint64_t i);
// A number as a script value.
Result<uint64_t> num(Realm* realm, double d);
// Throws the DOMException of that name with the message; the result is status 0 with undefined.
Result<uint64_t> dom_err(Realm* realm, const char* name, const char* msg);

// The dispatcher: ids 43000 to 43999 here, every other id to the window dispatcher.
Result<uint64_t> media_native(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t new_target);

// The installation into a fresh realm; status 0 on success.
[[nodiscard]] uint32_t install_media(Medienwirt& m, domjs::DomHost& host, void* netz, Realm* realm);

// Canvas elements (media_canvas.cpp).
uint32_t leinwand_type();
Result<uint64_t> getcontext(Medienwirt& m, Realm* realm, uint64_t this_v, Args* args);
Result<uint64_t> canvas_attr(Medienwirt& m, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
Ctx2D* ctx_of_val(uint64_t v, Medienwirt& m);
Leinwand* leinwand_of(uint64_t v, const Medienwirt& m);
bool ist_canvas(const Medienwirt& m, const Node* n);
bool hat_masse(const Medienwirt& m, const Node* n);
void leinwand_masse(Medienwirt& m, const Elem* e, uint64_t* width, uint64_t* height);
double kette_zahl(Medienwirt& m, const Chain* value);
uint64_t zahl_schreiben(uint8_t out[24], uint64_t v);
// The canvas slot of a context's Ctx2D.
int64_t slot_of_ctx(const Medienwirt& m, const Ctx2D* c);

// The context's methods (media_ctx.cpp).
Result<uint64_t> ctx_fn(Medienwirt& m, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
// Marks the context's canvas changed: the registry entry and the element with its ancestors.
void leinwand_markieren(Medienwirt& m, Leinwand* lw);
// Marks the canvas element's box for rebuilding: a new surface or a new size.
void umbau_markieren(Medienwirt& m, Elem* e);

// The context's properties and gradients (media_stil.cpp).
uint32_t verlauf_type();
Result<uint64_t> stil_fn(Medienwirt& m, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
Result<uint64_t> grad_fn(Medienwirt& m, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
Result<uint64_t> verlauf_neu(Medienwirt& m, Realm* realm, uint64_t id, uint64_t this_v, Args* args, Ctx2D& c);
Verlauf* verlauf_of(const Medienwirt& m, uint64_t v);
void hex_schreiben(uint8_t out[7], uint32_t colour);
double schrift_groesse(const uint8_t* p, uint64_t n);

// drawImage and image data (media_bild.cpp).
Result<uint64_t> draw_image(Medienwirt& m, Realm* realm, Ctx2D& c, Args* args);
Result<uint64_t> get_image_data(Medienwirt& m, Realm* realm, Ctx2D& c, Args* args);
Result<uint64_t> put_image_data(Medienwirt& m, Realm* realm, Ctx2D& c, Args* args);
// The ImageData constructor: new ImageData(width, height) or new ImageData(data, width[, height]).
Result<uint64_t> bilddaten_ctor(Medienwirt& m, Realm* realm, Args* args, uint64_t new_target);
Result<uint64_t> neue_bilddaten(Medienwirt& m, Realm* realm, uint64_t width, uint64_t height, const uint8_t* bytes);
// The canvas pixels as a PNG data: URL (toDataURL).
Result<uint64_t> data_url(Medienwirt& m, Realm* realm, const Canvas& c);
// Whether the canvas of the slot still holds only pixels scripts may read.
bool origin_clean(const Medienwirt& m, int64_t slot);

}  // namespace mediajs
