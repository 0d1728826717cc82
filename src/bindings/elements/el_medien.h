// Dialogs and details, media elements, images and script elements (module domjs): the records and
// entry points the three branches share with the script host and the page loader.
//
// Files: el_dialog.cpp (open, show, showModal, close, returnValue and the details groups),
// el_media.cpp (the media state records, the failing resource selection, the element event queue
// and its delivery), el_img.cpp (image state from the load records, decode, the script flags and
// text).
//
// Events of these elements never run inside the call that caused them: "toggle" goes onto the
// host's task list as the frames' toggle task; media events and the load and error events of
// images wait in the host's element event queue until the script host delivers it
// (host_run_med), through the dispatch slot the shell fills (el_feuer_setzen).
#pragma once
#include <cstdint>

#include "bindings/dom/dom.h"

namespace domjs {

// ---- Dispatch slot
// Fires a simple event (neither bubbling nor cancelable) of the type at the node; a status.
using FeuerFn = uint32_t (*)(DomHost& h, Realm* realm, Node* target, const char* type, uint64_t type_n);
void el_feuer_setzen(FeuerFn fn);

// ---- Attribute changes of these members, with what every attribute change brings: the
// follow-up slot, the change count, the style mark and the mutation record.
[[nodiscard]] uint32_t el_attr_setzen(DomHost& h, Realm* realm, Elem* e, uint32_t name, const CpBuf& text);
[[nodiscard]] uint32_t el_attr_weg(DomHost& h, Realm* realm, Elem* e, uint32_t name);
// The id of a name in the host's names table, interned; 0 when it cannot be.
uint32_t el_name(DomHost& h, const char* name, uint64_t n);

// ---- Dialog and details
constexpr uint64_t NID_TASK_TOGGLE_EL = 40890;  // the frames' toggle task
// Queues the toggle task of the element; a status.
[[nodiscard]] uint32_t queue_toggle(DomHost& h, Realm* realm, Elem* e);

// ---- Media elements
// The state of one media element (collected).
struct MedZ {
    int64_t network;  // 0 empty, 3 no source
    int64_t ready;    // always 0
    uint8_t paused;
    uint8_t ended;
    uint8_t seeking;
    double volume;
    double rate;
    double default_rate;
    uint8_t muted;
    double current_time;
    double duration;
    uint64_t error;       // script object, or 0
    uint64_t current_src; // script string, or 0
};
// One queued element event (collected).
struct MedEv {
    Node* target;
    uint64_t type;  // script string
    uint8_t delivered;
};

uint8_t ist_medium(const DomHost& h, const Node* n);
uint8_t ist_track(const DomHost& h, const Node* n);
// The element's record, made on first use.
Result<MedZ*> med_zustand(DomHost& h, Elem* e);
// Appends an event to the element event queue; a status.
[[nodiscard]] uint32_t med_ereignis(DomHost& h, Realm* realm, Node* target, const char* type, uint64_t n);
// The failing resource selection: "loadstart", the error object of code 4, "error".
[[nodiscard]] uint32_t med_lauf(DomHost& h, Realm* realm, Elem* e, MedZ* z);
// The insertion step: a source child put into a media element that never selected one.
[[nodiscard]] uint32_t med_source_after_insert(DomHost& h, Realm* realm, Node* parent, Node* node);
// The restart of a media element whose src property was set to the string.
[[nodiscard]] uint32_t med_src_gesetzt(DomHost& h, Realm* realm, Elem* e, uint64_t src);
// Events queued and not yet delivered.
uint64_t host_med_pending(const DomHost& h);
// Delivers up to max queued events, each followed by the microtask checkpoint; the count.
Result<uint64_t> host_run_med(DomHost& h, Realm* realm, uint64_t max);
// The element event queue and the media records of a new document: both start empty.
void med_reset(DomHost& h);

// ---- Images
// Whether the node is an HTML img element, and whether it has a non-empty src or srcset.
uint8_t ist_bild(const Node* n);
uint8_t bild_hat_quelle(const DomHost& h, const Elem* e);
// The page loader's report on an image element: its image decoded (ok 1, with its size in
// image pixels) or failed (ok 0). The outcome is recorded for the element's present source and
// its load or error event queued; a report for a source already reported changes nothing.
// Answers 1 when an event was queued.
Result<uint8_t> bild_gemeldet(DomHost& h, Realm* realm, Elem* e, uint8_t ok, uint64_t w, uint64_t hh);
// Whether the element's present source has been reported.
uint8_t bild_berichtet(const DomHost& h, const Elem* e);
// The fingerprint of the element's present source (src, then srcset), which a report keeps.
uint64_t bild_quelle_marke(const DomHost& h, const Elem* e);
// A new promise, already fulfilled with undefined (ok 1) or rejected with an EncodingError.
Result<uint64_t> bild_versprechen_roh(Realm* realm, uint8_t ok);

}  // namespace domjs
