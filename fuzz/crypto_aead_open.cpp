// Opening arbitrary ciphertext and tag with AES-128-GCM (both paths) and ChaCha20-Poly1305: the
// answer is "bad tag" with the output untouched, nothing is read past the input, and what the
// same key seals opens back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "crypto/chacha.h"
#include "crypto/gcm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 + 32 + 12) return 0;
    size_t ad_len = data[0] % 40;
    const uint8_t* key = data + 2;
    const uint8_t* nonce = data + 34;
    size_t rest = size - 46;
    if (ad_len > rest) ad_len = rest;
    std::vector<uint8_t> ad(data + 46, data + 46 + ad_len);
    std::vector<uint8_t> in(data + 46 + ad_len, data + size);  // exactly the input, tag last
    std::vector<uint8_t> out(in.size() + 16, 0xA5);
    bool opened[3] = {
        gcm::gcm_open(key, 16, nonce, ad.data(), ad.size(), in.data(), in.size(), out.data()),
        gcm::gcm_open_soft(key, 16, nonce, ad.data(), ad.size(), in.data(), in.size(), out.data()),
        chacha::aead_open(key, nonce, ad.data(), ad.size(), in.data(), in.size(), out.data()),
    };
    for (bool o : opened)
        if (o) abort();  // a forged tag
    for (uint8_t b : out)
        if (b != 0xA5) abort();  // plaintext written despite a bad tag
    // the same bytes sealed and opened again
    std::vector<uint8_t> sealed(in.size() + 16), back(in.size() + 1);
    if (!gcm::gcm_seal(key, 16, nonce, ad.data(), ad.size(), in.data(), in.size(), sealed.data())) abort();
    if (!gcm::gcm_open_soft(key, 16, nonce, ad.data(), ad.size(), sealed.data(), sealed.size(), back.data())) abort();
    if (!in.empty() && std::memcmp(back.data(), in.data(), in.size()) != 0) abort();
    chacha::aead_seal(key, nonce, ad.data(), ad.size(), in.data(), in.size(), sealed.data());
    if (!chacha::aead_open(key, nonce, ad.data(), ad.size(), sealed.data(), sealed.size(), back.data())) abort();
    if (!in.empty() && std::memcmp(back.data(), in.data(), in.size()) != 0) abort();
    return 0;
}
