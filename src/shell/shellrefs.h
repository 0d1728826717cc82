// The shell's record of references for the chrome's drawing and input, built when the window
// exists and published through one process-wide pointer (null before).
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "graphics/canvas.h"

struct Window;
struct Chrome;
struct ColorSet;
struct FontSet;
struct TabSet;
struct CommandBar;
struct SuggestList;

struct ShellRefs {
    Window* win;
    Canvas kopf;  // the head row's canvas and its pixels
    Buf kopf_px;
    Canvas leiste;  // the tab strip's
    Buf leiste_px;
    Canvas ueber;  // window-sized: command bar, suggestions, menu, panels
    Buf ueber_px;
    Chrome* chrome;
    ColorSet* farben;
    const FontSet* font;  // the interface font
    Buf* feld;            // the address field's text
    const uint8_t* status;
    uint64_t status_n;
    uint64_t breite;  // window size in device pixels
    uint64_t hoehe;
    uint32_t fokus;  // the address field has the keyboard
    uint32_t zone;   // head-row hover zone
    uint32_t zurueck;
    uint32_t vor;
    Buf seite_px;  // the page area's last frame as 0x00RRGGBB words
    // The address field's paint state.
    uint64_t sel_a;
    uint64_t sel_b;
    uint64_t caret;
    uint32_t caret_an;
    double scroll;
    uint32_t status_fehler;
    uint32_t seitenfarbe;
    uint32_t sicher;  // security mark: 0 no address, 1 secure, 2 not secure, 3 internal page
    TabSet* reiter;
    CommandBar* befehle;
    const uint8_t* bef_text;  // the command bar's query
    uint64_t bef_text_n;
    SuggestList* vorschlaege;
    uint64_t vor_zeile;  // suggestion row under the pointer, 0xFFFFFFFF none
    uint32_t kasten_farbe;  // fill of overlay boxes
};

namespace tamrel_app {

void refs_setzen(ShellRefs* r);
ShellRefs* refs();

}  // namespace tamrel_app
