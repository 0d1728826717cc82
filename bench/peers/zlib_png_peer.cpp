// zlib and libpng calls of bench_image_codecs, in their own file: zlib's deflate() would clash
// with the deflate namespace. Built only when the libraries are installed.
#include <cstdint>
#include <vector>

#ifdef TAMREL_HAVE_ZLIB
#include <zlib.h>

bool peer_inflate(const uint8_t* in, uint64_t n, uint8_t* out, uint64_t cap) {
    uLongf len = cap;
    return uncompress(out, &len, in, n) == Z_OK;
}

uint64_t peer_deflate6(const uint8_t* in, uint64_t n, std::vector<uint8_t>& out) {
    out.resize(compressBound(n));
    uLongf len = out.size();
    if (compress2(out.data(), &len, in, n, 6) != Z_OK) return 0;
    return len;
}
#endif

#ifdef TAMREL_HAVE_LIBPNG
#include <png.h>

bool peer_png_decode(const uint8_t* f, uint64_t n, std::vector<uint8_t>& px) {
    png_image im{};
    im.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&im, f, n)) return false;
    im.format = PNG_FORMAT_RGBA;
    px.resize(PNG_IMAGE_SIZE(im));
    return png_image_finish_read(&im, nullptr, px.data(), 0, nullptr) != 0;
}
#endif
