/*
 * Builds one process-wide font set on the first call and hands out the same pointer afterwards. A
 * failed attempt is remembered as well, so later calls return null without trying the files again.
 * Arguments matter only on the call that does the work.
 */
#include "loading/page_fonts.h"

#include "text/fallback.h"

namespace tamrel_app {
namespace {

FontSet g_fonts;
uint32_t g_state = 0;  // 0 not tried, 1 ready, 2 failed

const char* const PRIMARY[] = {
    "C:/Windows/Fonts/segoeui.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
};

}  // namespace

FontSet* page_fonts(const char* emoji_path, bool sysfonts) {
    if (g_state == 1) return &g_fonts;
    if (g_state == 2) return nullptr;
    // Counts as failed until the end is reached, so the early return below leaves the right state
    // behind.
    g_state = 2;
    metrics::fontset_new(g_fonts);
    bool loaded = false;
    for (const char* path : PRIMARY) {
        uint8_t* data = nullptr;
        uint64_t len = 0;
        if (!fallback::path_absolute(path) || !fallback::fb_read(path, &data, &len)) continue;
        if (metrics::fontset_load(g_fonts, data, len)) {
            loaded = true;
            break;
        }
    }
    if (!loaded) return nullptr;
    // The fallback fonts come before the system faces, in reading and in the set.
    fallback::fallback_init(emoji_path);
    if (sysfonts) fallback::sysfaces_init();
    fallback::fallback_add_all(g_fonts);
    fallback::sysfaces_add_all(g_fonts);
    g_state = 1;
    return &g_fonts;
}

}  // namespace tamrel_app
