// Windows icons (ICO) and device-independent bitmaps (BMP): small uncompressed bitmaps of 1, 4,
// 8, 24 or 32 bits per pixel up to 256 x 256, and PNG payloads inside icons.
#pragma once
#include <cstdint>

#include "image/image.h"

namespace ico {

constexpr uint64_t BMP_SIDE_MAX = 256;
constexpr uint64_t ICO_TARGET = 16;

uint32_t ico_sniff(const uint8_t* p, uint64_t len);
uint32_t bmp_sniff(const uint8_t* p, uint64_t len);
// The directory entry closest to the target width (narrower ones count eight times as far; the
// deeper colour wins between equal widths); the image count when no entry qualifies.
uint64_t ico_waehlen(const uint8_t* p, uint64_t len, uint64_t target);
[[nodiscard]] uint32_t decode_ico(const uint8_t* p, uint64_t len, Image& img);
[[nodiscard]] uint32_t decode_bmp(const uint8_t* p, uint64_t len, Image& img);
// Decodes a bitmap from its info header on; in ICO mode the height covers the AND mask too.
[[nodiscard]] uint32_t bmp_kern(const uint8_t* p, uint64_t len, Image& img, uint32_t ico_mode);
uint32_t u16_von(const uint8_t* p, uint64_t off);
uint32_t u32_von(const uint8_t* p, uint64_t off);
int64_t i32_von(const uint8_t* p, uint64_t off);

}  // namespace ico
