#include "profile/fpz.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string ua() {
    uint8_t out[fpz::UA_CAP] = {};
    const uint64_t n = fpz::fp_user_agent(out);
    return std::string(reinterpret_cast<const char*>(out), n);
}

TEST(Fpz, CommonFormByDefaultOwnFormOnRequestRebuiltOnlyOnChange) {
    fpz::fp_ua_mode_set(0);
    EXPECT_EQ(fpz::fp_user_agent_len(), 101u);
    EXPECT_EQ(ua(),
              "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/149.0.0.0 Safari/537.36");
    // Switching after the common form was built makes the next use build the own form.
    fpz::fp_ua_mode_set(1);
    EXPECT_EQ(fpz::fp_ua_mode(), 1u);
    EXPECT_EQ(fpz::ua_len, 0u);
    EXPECT_EQ(fpz::fp_user_agent_len(), 38u);
    EXPECT_EQ(ua(), "Tamrel/1.0 (X11; Linux x86_64) Vorin/1");
    // The same mode again keeps the built string.
    fpz::fp_ua_mode_set(1);
    EXPECT_EQ(fpz::ua_len, 38u);
    // Any mode other than 0 is the own form.
    fpz::fp_ua_mode_set(7);
    EXPECT_EQ(ua(), "Tamrel/1.0 (X11; Linux x86_64) Vorin/1");
    fpz::fp_ua_mode_set(0);
    EXPECT_EQ(ua().size(), 101u);
    EXPECT_LE(ua().size(), 128u);  // the HTTP client's field
}

}  // namespace
