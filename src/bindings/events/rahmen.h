// Frames (module domjs): iframe and frame elements get their documents inside the page's script
// world (an empty page, or the page their srcdoc holds), a window object each, the same-origin
// rule for what the page's scripts may reach, the windows' frames, length and postMessage, and
// the queued tasks that fire a frame's load and deliver posted messages. The script host fetches
// the page of a frame's src and hands it over (frame_adresse_setzen, frame_parse_document); no
// script of a frame document runs.
#pragma once
#include <cstdint>

#include "bindings/dom/dom.h"

namespace domjs {

// The kind word of a frame's window object (a DomObj with the Window prototype, payload the frame
// element).
constexpr uint64_t KIND_FRAME_WINDOW = 5;

constexpr uint64_t NID_FRAME_FIRST = 40880;
constexpr uint64_t NID_CONTENT_DOCUMENT = 40880;
constexpr uint64_t NID_CONTENT_WINDOW = 40881;
constexpr uint64_t NID_FRAME_ELEMENT = 40882;
constexpr uint64_t NID_FWIN_DOCUMENT = 40883;
constexpr uint64_t NID_FWIN_PARENT = 40884;
constexpr uint64_t NID_FWIN_TOP = 40885;
constexpr uint64_t NID_FWIN_SELF = 40886;
constexpr uint64_t NID_FWIN_LOCATION = 40887;
constexpr uint64_t NID_FRAMES_LENGTH = 40888;
constexpr uint64_t NID_TASK_FRAMELOAD = 40889;
constexpr uint64_t NID_TASK_TOGGLE = 40890;
constexpr uint64_t NID_TASK_STYLELOAD = 40893;
constexpr uint64_t NID_POST_MESSAGE = 40903;
constexpr uint64_t NID_TASK_FRAMEMSG = 40904;
constexpr uint64_t NID_FRAMES = 40905;
constexpr uint64_t NID_FWIN_CLOSED = 40906;
// A member of a cross-origin frame's window that the page may not use: throws SecurityError.
constexpr uint64_t NID_FWIN_DENIED = 40907;
// The href setter of a cross-origin frame's location.
constexpr uint64_t NID_FLOC_HREF_SET = 40908;

// Tasks a document may hold at once, as the script host bounds its timers.
constexpr uint64_t TASKS_MAX = 100000;
// The srcdoc text a frame document is parsed from, at most.
constexpr uint64_t SRCDOC_MAX = 16u << 20;

// An HTML iframe or frame element.
uint8_t ist_rahmen(const Node* n);
// Whether the parent chain from the node reaches the host's main document (bounded).
uint8_t im_dokument(const DomHost& h, const Node* n);
// The frame element whose document owns the node; none for the main document's nodes.
Elem* frame_eltern_rahmen(const DomHost& h, const Node* n);
// Whether the page's scripts may reach the frame's content: no src, an about: or relative src, or
// one of the document's own origin.
uint8_t frame_same_origin(DomHost& h, Elem* e);
// The address of the page the frame loaded from its src; none while it loaded none.
const Chain* frame_adresse(const DomHost& h, const Elem* e);
// Records the address (UTF-8 bytes) of the page the script host loaded into the frame.
[[nodiscard]] uint32_t frame_adresse_setzen(DomHost& h, Elem* e, const uint8_t* addr, uint64_t n);
// Parses the srcdoc page of a frame that a script inserted, once, when its load comes.
[[nodiscard]] uint32_t frame_srcdoc_nachholen(DomHost& h, Realm* realm, Elem* e);
// The frame's document, made on first use: the page of its srcdoc, else an empty page.
Result<Document*> frame_doc(DomHost& h, Realm* realm, Elem* e);
// Replaces the frame document's children by the page parsed from the bytes; none when nothing
// was parsed.
Result<Document*> frame_parse_document(DomHost& h, Realm* realm, const uint8_t* bytes, uint64_t n, Document* doc);
// The frame's window object, made once; null when it has no document.
Result<uint64_t> frame_win(DomHost& h, Realm* realm, Elem* e);
// A new array of the windows of the document's frames in tree order (null for a frame the page
// may not reach).
Result<uint64_t> frame_sammlung(DomHost& h, Realm* realm, Node* doc);
uint64_t frame_kinder_zahl(const Node* root);
Elem* frame_kind_at(const Node* root, uint64_t index);

// The after-insertion step: every frame of the inserted subtree without a document gets one, and
// its load event is queued.
[[nodiscard]] uint32_t frame_load_after_insert(DomHost& h, Realm* realm, Node* root);
[[nodiscard]] uint32_t queue_frame_load(DomHost& h, Realm* realm, Elem* frame);
// Queues the report of a style or link element's sheet load as a task; nothing for an element
// outside the main document.
[[nodiscard]] uint32_t queue_style_load(DomHost& h, Realm* realm, Elem* e);
// Queues a posted message for the frame element (none: the main window).
[[nodiscard]] uint32_t queue_frame_message(DomHost& h, Realm* realm, Elem* target, uint64_t data);
Result<uint64_t> frame_dispatch_message(DomHost& h, Realm* realm, Node* target, uint64_t data);
// The origin of the document address: its bytes up to the third "/".
Result<uint64_t> origin_of_loc(DomHost& h, Realm* realm);

Result<uint64_t> frame_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
// The frame family of the dispatcher and the after-insertion step; once per process is enough.
void frames_bind();

// document.write, writeln, open and close, the natives of the Document rows the DOM installer
// registers; written script elements are recorded so that the script machine still runs them.
void docwrite_bind();
[[nodiscard]] uint32_t dw_skripte_merken(DomHost& h, Node* root);
Result<uint64_t> docwrite_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args);

}  // namespace domjs
