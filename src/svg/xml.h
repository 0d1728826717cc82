// The SVG renderer's XML reader: a small, forgiving one-pass reader that turns document bytes into
// a flat tree of element and text nodes kept in parallel arrays over one byte pool.
//
// Not a conforming XML processor: namespace prefixes are dropped (svg:rect is stored as rect,
// xlink:href as href), a DOCTYPE is skipped whole, only the five predefined entities and numeric
// character references are decoded. Malformed markup never stops it; it recovers in place. Only
// the size limits below end a parse early, with the reason kept in the record.
#pragma once
#include <cstdint>

#include "foundation/mem.h"

namespace xml {

constexpr uint32_t KEIN = 0xFFFFFFFFu;  // no node in every link field
constexpr uint32_t ELEMENT = 0;
constexpr uint32_t TEXT = 1;

constexpr uint64_t STAPEL = 256;  // open elements; one opened beyond them becomes a leaf

// Size limits. Offsets and indexes are 32-bit, and a document that passes these is already far
// beyond any drawing the renderer could finish in time.
constexpr uint64_t MAX_EINGABE = uint64_t(1) << 30;  // input bytes
constexpr uint64_t MAX_KNOTEN = 1000000;             // nodes
constexpr uint64_t MAX_ATTR_JE = 4096;               // attributes of one element
constexpr uint64_t MAX_ATTR = 4000000;               // attributes of the document
constexpr uint64_t MAX_POOL = uint64_t(1) << 31;     // pool bytes

// Why a parse ended early (Baum::fehler); the tree read up to that point stays.
constexpr uint32_t XML_OK = 0;
constexpr uint32_t XML_ZU_GROSS = 1;      // input longer than MAX_EINGABE: nothing read
constexpr uint32_t XML_ZU_VIELE_KNOTEN = 2;
constexpr uint32_t XML_ZU_VIELE_ATTR = 3;  // per element or in total
constexpr uint32_t XML_POOL_VOLL = 4;
constexpr uint32_t XML_KEIN_SPEICHER = 5;

}  // namespace xml

struct Baum {
    CpBuf art;          // per node: 0 element, 1 text
    CpBuf text_a;       // per node: pool offset of the local name or of the text
    CpBuf text_n;       // per node: length in bytes
    CpBuf eltern;       // per node
    CpBuf kind_erst;    // per node: first child
    CpBuf kind_letzt;   // per node: last child (kept only to append)
    CpBuf naechst;      // per node: next sibling
    CpBuf attr_erst;    // per node: index of its first attribute entry
    CpBuf attr_anzahl;  // per node
    CpBuf attr_name_a;  // per attribute
    CpBuf attr_name_n;
    CpBuf attr_wert_a;
    CpBuf attr_wert_n;
    Buf pool;      // names, decoded values and texts in reading order; not NUL-terminated
    int32_t wurzel;  // first element created; -1 while there is none
    uint32_t fehler;  // XML_OK, or why the last parse ended early
};

namespace xml {

Baum& baum_neu(Baum& b);
Baum& baum_init(Baum& b);
// Parses the bytes, appending to what the tree holds; true when a root element exists afterwards
// and no size limit ended the parse.
[[nodiscard]] bool zerteile_xml(Baum& b, const uint8_t* data, uint64_t len);
void baum_frei(Baum& b);
inline uint32_t baum_fehler(const Baum& b) { return b.fehler; }

// Accessors: out-of-range nodes answer -1 (links, kinds) or 0 (offsets, lengths, counts).
uint64_t knoten_anzahl(const Baum& b);
int32_t knoten_wurzel(const Baum& b);
int32_t knoten_art(const Baum& b, uint32_t n);
uint32_t knoten_kind(const Baum& b, uint32_t n);
uint32_t knoten_naechst(const Baum& b, uint32_t n);
uint32_t knoten_eltern(const Baum& b, uint32_t n);
uint32_t knoten_name_a(const Baum& b, uint32_t n);
uint32_t knoten_name_n(const Baum& b, uint32_t n);
uint32_t knoten_text_a(const Baum& b, uint32_t n);
uint32_t knoten_text_n(const Baum& b, uint32_t n);
uint32_t knoten_attr_anzahl(const Baum& b, uint32_t n);
uint32_t knoten_attr_name_a(const Baum& b, uint32_t n, uint32_t i);
uint32_t knoten_attr_name_n(const Baum& b, uint32_t n, uint32_t i);
uint32_t knoten_attr_wert_a(const Baum& b, uint32_t n, uint32_t i);
uint32_t knoten_attr_wert_n(const Baum& b, uint32_t n, uint32_t i);
inline const uint8_t* baum_pool(const Baum& b) { return b.pool.ptr; }
// The node's first attribute whose stored (local) name equals the bytes; -1 when none.
int64_t finde_attr(const Baum& b, uint32_t n, const uint8_t* name, uint64_t len);
inline int64_t finde_attr(const Baum& b, uint32_t n, const char* name, uint64_t len) {
    return finde_attr(b, n, reinterpret_cast<const uint8_t*>(name), len);
}
bool attr_wert(const Baum& b, uint32_t n, const uint8_t* name, uint64_t len, uint64_t& start, uint64_t& length);
inline bool attr_wert(const Baum& b, uint32_t n, const char* name, uint64_t len, uint64_t& start,
                      uint64_t& length) {
    return attr_wert(b, n, reinterpret_cast<const uint8_t*>(name), len, start, length);
}

// Building blocks.
void pool_push_cp(Baum& b, uint32_t cp);
inline bool ist_namenszeichen(uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_' || c == ':' || c >= 0x80;
}
inline int32_t hexziffer(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// Bytes consumed by the reference at `pos` (an "&"), its decoding appended; 0 when none is there.
uint64_t entitaet(Baum& b, const uint8_t* data, uint64_t to, uint64_t pos);
void pool_text(Baum& b, const uint8_t* data, uint64_t from, uint64_t to);
uint32_t knoten_neu(Baum& b, uint32_t art, uint32_t start, uint32_t len);
void kind_an(Baum& b, uint32_t parent, uint32_t child);
uint64_t sonderabschnitt(Baum& b, const uint8_t* data, uint64_t len, uint64_t pos, uint32_t parent);

}  // namespace xml
