// The TLS 1.3 key schedule (RFC 8446 section 7) on SHA-256, (EC)DHE only.
#pragma once
#include <cstdint>

namespace keys {
[[nodiscard]] bool expand_label(const uint8_t* secret, const char* label, uint64_t label_len, const uint8_t* ctx,
                                uint64_t ctx_len, uint8_t* out, uint64_t out_len);
[[nodiscard]] bool derive_secret(const uint8_t* secret, const char* label, uint64_t label_len, const uint8_t* msgs,
                                 uint64_t msgs_len, uint8_t* out);
void transcript(const uint8_t* data, uint64_t len, uint8_t* out);
void key_schedule_early(uint8_t* out);
[[nodiscard]] bool key_schedule_handshake(const uint8_t* early, const uint8_t* shared, uint64_t shared_len,
                                          uint8_t* out);
[[nodiscard]] bool key_schedule_master(const uint8_t* hs_secret, uint8_t* out);
[[nodiscard]] bool traffic_keys(const uint8_t* secret, uint64_t key_len, uint8_t* key, uint8_t* iv);
[[nodiscard]] bool finished_key(const uint8_t* secret, uint8_t* out);
void finished_mac(const uint8_t* fkey, const uint8_t* msgs, uint64_t msgs_len, uint8_t* out);
// The next generation of a traffic secret after a KeyUpdate (RFC 8446 section 7.2).
[[nodiscard]] bool next_secret(const uint8_t* secret, uint8_t* out);
}  // namespace keys
