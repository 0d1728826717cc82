// Input priority: the host breath. It pumps the window's messages, asks whether input waits and
// lets the serve hook handle it at once. The serve hook is never entered twice: a breath point
// reached from inside it only pumps and asks.
#include "page/page.h"

namespace vorrang {

void (*vorrang_wirt_hook)() = nullptr;
uint64_t (*vorrang_wartet_hook)() = nullptr;
void (*vorrang_bedien_hook)() = nullptr;
uint64_t vorrang_schalter = 1;
uint32_t vorrang_sub = 0;
uint64_t im_bedienen = 0;
uint64_t atem_n = 0;
uint64_t bedien_n = 0;
uint64_t eingabe_n = 0;

void vorrang_atem() {
    atem_n++;
    if (vorrang_wirt_hook) vorrang_wirt_hook();
    if (!vorrang_wartet_hook || vorrang_wartet_hook() == 0) return;
    eingabe_n++;
    if (!vorrang_schalter || im_bedienen || !vorrang_bedien_hook) return;
    im_bedienen = 1;
    bedien_n++;
    vorrang_bedien_hook();
    im_bedienen = 0;
}

}  // namespace vorrang
