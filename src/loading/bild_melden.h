// The loads of the page's image elements as its scripts see them: what the image store holds for
// each element's source is reported to the element (its load or error event follows), and
// sources the store has not seen are brought in first.
#pragma once
#include <cstdint>

struct HttpClient;
struct ImageStore;
struct ScriptMachine;

namespace tamrel_app {

// Image elements walked at most in one call: those of the document in tree order, then those
// only scripts hold.
constexpr uint64_t BILD_MELDEN_MAX = 2000000;

// Reports the store's outcome to every image element of the machine's document and to every
// image element its scripts hold whose present source is not reported yet. A data: source the
// store lacks is decoded at once; other sources are fetched (client may be null: then only local
// files of a local page) and reported in the same call. Answers the number of reports.
uint64_t bilder_melden(ScriptMachine& m, ImageStore& s, HttpClient* client, const uint8_t* page_url, uint64_t url_n);

}  // namespace tamrel_app
