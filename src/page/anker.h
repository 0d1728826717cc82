// Fragment anchors: the fragment of the address just loaded, the element it names in the laid-out
// page and that element's vertical position, followed while the target keeps moving and for a
// follow period after its last move (images, fonts and scripts keep changing the layout).
//
// One anchor per process; the module words below are its state.
#pragma once
#include <cstdint>

#include "html/node.h"
#include "layout/box.h"

namespace anker {

constexpr uint64_t ANKER_MAX = 256;     // decoded fragment bytes kept
constexpr uint64_t FRIST_US = 3000000;  // follow period after the target's last move

extern uint8_t anker_text[ANKER_MAX];
extern uint64_t anker_len;      // 0: no active anchor
extern uint64_t anker_ruhe_us;  // when the target's y last changed; 0 not yet seen
extern double anker_last_y;     // the target's y at that moment
extern uint64_t anker_count;    // non-empty anchors set since start

// Takes the fragment of an address (after its last "#") as the active anchor; true when a
// non-empty anchor is now active. An address without "#" clears the anchor.
bool anker_aus_adresse(const uint8_t* a, uint64_t n);
// Percent-decodes the bytes (at most ANKER_MAX kept) and restarts the tracking.
void anker_setzen(const uint8_t* b, uint64_t n);
// The target's border-box top in page coordinates, 0 when negative; -1 without anchor, root or target.
double anker_y(const Box* root);
// The anchor is active and still to be followed.
bool anker_offen();
void anker_quittieren();
void anker_nachhaken();
uint64_t anker_frist_us();
uint64_t anker_zahl();
uint64_t anker_text_n();
uint64_t jetzt_us();

// Steps.
int32_t hexwert(uint8_t c);
bool kette_gleich(const Chain* c);
bool knoten_ist_marke(const Node* n);
// Depth first through the box tree (children in order, iteratively): the first box whose node is a
// target gives its y.
bool suchen(const Box* root, double& y);

}  // namespace anker
