// Encoding sniffing of a fetched page (byte order mark, Content-Type charset, meta prescan) and the
// module's own small encoding layer of eight encodings.
#pragma once
#include <cstdint>

#include "foundation/mem.h"

// Cursor of the meta prescan; the four range fields hold the attribute read last.
struct MetaScan {
    const uint8_t* data;
    uint64_t len;  // the scan limit
    uint64_t pos;
    uint64_t name_start;
    uint64_t name_end;
    uint64_t value_start;
    uint64_t value_end;
};

namespace encoding {

constexpr uint32_t NO_BYTE = 0xFFFFFFFF;  // a read at or past the end
constexpr uint64_t PRESCAN_LIMIT = 1024;

// Small encoding numbers; 1 to 3 equal the registry's encoding numbers.
constexpr uint32_t SMALL_NONE = 0;
constexpr uint32_t SMALL_UTF_8 = 1;
constexpr uint32_t SMALL_UTF_16LE = 2;
constexpr uint32_t SMALL_UTF_16BE = 3;
constexpr uint32_t SMALL_WINDOWS_1252 = 4;
constexpr uint32_t SMALL_WINDOWS_1251 = 5;
constexpr uint32_t SMALL_ISO_8859_2 = 6;
constexpr uint32_t SMALL_ISO_8859_5 = 7;
constexpr uint32_t SMALL_ISO_8859_15 = 8;

// Sniffing.
uint32_t bom_encoding(const uint8_t* bytes, uint64_t len);
uint64_t bom_length(const uint8_t* bytes, uint64_t len);
bool header_label_range(const uint8_t* bytes, uint64_t len, uint64_t* out_start, uint64_t* out_end);
bool prescan_meta_label_range(const uint8_t* bytes, uint64_t len, uint64_t* out_start, uint64_t* out_end);
bool charset_label_in_content(const uint8_t* bytes, uint64_t start, uint64_t end, uint64_t* out_start,
                              uint64_t* out_end);
bool scan_attribute(MetaScan& s);
bool range_is(const uint8_t* bytes, uint64_t start, uint64_t end, const char* lit, uint64_t lit_len);
uint32_t byte_at(const uint8_t* bytes, uint64_t len, uint64_t i);
uint32_t scan_at(const MetaScan& s, uint64_t off);
void scan_ws(MetaScan& s);
bool is_ws(uint32_t c);
bool is_alpha(uint32_t c);
uint32_t lower(uint32_t c);
uint32_t meta_fix(uint32_t number);

// The small encoding layer.
uint32_t encoding_from_label(const uint8_t* bytes, uint64_t start, uint64_t end);
uint64_t encoding_name_length(uint32_t small);
uint32_t encoding_name_at(uint32_t small, uint64_t i);
uint32_t charset_in_content(const uint8_t* bytes, uint64_t start, uint64_t end);
uint32_t prescan_meta(const uint8_t* bytes, uint64_t len);
uint32_t encoding_sniff(const uint8_t* bytes, uint64_t len, const uint8_t* label, uint64_t label_len);
uint32_t single_byte(uint32_t small, uint32_t b);
void push_norm(CpBuf& out, uint32_t cp, uint8_t* cr);
void decode_into(uint32_t small, const uint8_t* bytes, uint64_t len, CpBuf& out);

}  // namespace encoding
