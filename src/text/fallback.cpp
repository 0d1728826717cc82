/*
 * Finds font files on the host, maps them into memory and hands their bytes to font sets. One
 * process-wide state holds two tables: named faces, filled by sysfaces_init, and unnamed fallback
 * fonts, filled by fallback_init and later by fallback_load_missing. A file passes an
 * absolute-path test, the mapping and a trial parse before it gets a slot. Filling a set is a
 * separate step, taken by the two add_all functions once the primary font is face 0. When face
 * matching has noted characters no face could draw, fallback_load_missing reads fonts for their
 * groups and appends just the new ones to the given set.
 */
#include "text/fallback.h"

#include "foundation/mem.h"
#include "platform/sys.h"

namespace fallback {

namespace {

struct FallbackFont {
    const uint8_t* data;
    uint64_t length;
};

struct FbState {
    SystemFace faces[SYSFACES_MAX];
    uint64_t face_count;
    uint32_t base_family;  // the family face 0 of a set receives; 0 = none
    uint32_t once;         // 1 after the first sysfaces_init
    FallbackFont fonts[FALLBACKS_MAX];
    uint64_t font_count;
    uint64_t loaded_groups;  // group bits already handled
};

FbState g_fb;

uint64_t str_len(const char* s) {
    uint64_t n = 0;
    while (s[n] != 0) n++;
    return n;
}

// The same hash function names the base family here and the table's faces in sf_try, so face 0 and
// its bold face carry one family value and best_in_family finds both.
uint32_t name_hash(const char* s) { return metrics::family_hash_ascii(reinterpret_cast<const uint8_t*>(s), str_len(s)); }

// Reads a file and tries it as a font; on success the bytes stay mapped and `colour` tells
// whether the font has colour glyphs.
bool read_font(const char* path, uint8_t** data, uint64_t* len, bool* colour) {
    if (!fb_read(path, data, len)) return false;
    Font scratch;
    ttf::font_new(scratch);
    if (!ttf::font_init(scratch, *data, *len)) {
        (void)sys::munmap(*data, *len);  // a file mapping, not a heap block
        return false;
    }
    *colour = ttf::font_is_color(scratch);
    return true;
}

// A set that already holds the earlier fonts takes just the later ones: with 3 fonts before a load
// and 4 after it, first = 3 adds one face.
void add_fonts_from(FontSet& set, uint64_t first) {
    for (uint64_t i = first; i < g_fb.font_count; i++) {
        // A full set takes no more faces; nothing else to do about it.
        (void)metrics::fontset_add_fallback(set, g_fb.fonts[i].data, g_fb.fonts[i].length);
    }
}

}  // namespace

bool path_absolute(const char* path) {
    if (path == nullptr) return false;
#ifdef _WIN32
    bool letter = (path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z');
    // The tests stop at the terminating zero, so a short string such as "C" is not read past its
    // end. "C:fonts", which is relative to the drive's current directory, is refused.
    return letter && path[1] == ':' && (path[2] == '/' || path[2] == '\\');
#else
    return path[0] == '/';
#endif
}

bool fb_read(const char* path, uint8_t** data, uint64_t* len) {
    if (!path_absolute(path)) return false;
    int64_t fd = sys::open(path, sys::O_RDONLY | sys::O_CLOEXEC, 0);
    if (sys::failed(fd)) return false;
    int32_t f = int32_t(fd);
    int64_t end = sys::lseek(f, 0, sys::SEEK_END_);
    // Sizes from 12 bytes to 64 MiB pass, both bounds included. The lower bound also keeps an
    // empty file from reaching mmap, which refuses a length of 0.
    if (sys::failed(end) || uint64_t(end) < FILE_MIN || uint64_t(end) > FILE_MAX ||
        sys::lseek(f, 0, sys::SEEK_SET_) != 0) {
        (void)sys::close(f);
        return false;
    }
    uint64_t size = uint64_t(end);
    // Mapped, not read: the faces are tens of megabytes (the emoji face alone eleven), and
    // copying them through read() took most of a page render's start-up. The mapping is private
    // (nothing written to it reaches the file) and is never given back, as the faces are used
    // for the life of the process.
    int64_t m = sys::mmap(nullptr, size, sys::PROT_READ | sys::PROT_WRITE, sys::MAP_PRIVATE, f, 0);
    (void)sys::close(f);
    if (sys::failed(m)) return false;
    auto* p = reinterpret_cast<uint8_t*>(m);
    *data = p;
    *len = size;
    return true;
}

bool sf_exists(const char* path) {
    if (!path_absolute(path)) return false;
    int64_t fd = sys::open(path, sys::O_RDONLY | sys::O_CLOEXEC, 0);
    if (sys::failed(fd)) return false;
    (void)sys::close(int32_t(fd));
    return true;
}

bool sf_try(const char* path, const char* name, uint64_t name_len, uint32_t generic, uint32_t weight,
            uint32_t italic) {
    if (g_fb.face_count >= SYSFACES_MAX) return false;
    uint8_t* data;
    uint64_t len;
    bool colour;
    if (!read_font(path, &data, &len, &colour)) return false;
    g_fb.faces[g_fb.face_count++] = SystemFace{
        data, len, metrics::family_hash_ascii(reinterpret_cast<const uint8_t*>(name), name_len), generic, weight,
        italic};
    return true;
}

void sysfaces_init() {
    // The table is walked once per process, even when that finds no file: a second walk would
    // append the same faces again and use up the slots.
    if (g_fb.once) return;
    g_fb.once = 1;
    struct Entry {
        const char* path;
        const char* name;
        uint32_t generic, weight, italic;
        uint32_t when;  // 0 always, 1 with Segoe UI as the base family, 2 with DejaVu Sans as it
    };
    // On one host at most 12 of the 24 rows can open, because the other platform's paths are not
    // absolute there, so the table fits the 16 slots. Rows with the same name form one family, and
    // the Liberation files answer requests for arial, times new roman and courier new.
    static constexpr Entry TABLE[] = {
        {"C:/Windows/Fonts/segoeuib.ttf", "segoe ui", 1, 700, 0, 1},
        {"C:/Windows/Fonts/segoeuii.ttf", "segoe ui", 1, 400, 1, 1},
        {"C:/Windows/Fonts/segoeuiz.ttf", "segoe ui", 1, 700, 1, 1},
        {"C:/Windows/Fonts/seguisb.ttf", "segoe ui", 1, 600, 0, 1},
        {"C:/Windows/Fonts/arial.ttf", "arial", 1, 400, 0, 0},
        {"C:/Windows/Fonts/arialbd.ttf", "arial", 1, 700, 0, 0},
        {"C:/Windows/Fonts/times.ttf", "times new roman", 0, 400, 0, 0},
        {"C:/Windows/Fonts/timesbd.ttf", "times new roman", 0, 700, 0, 0},
        {"C:/Windows/Fonts/timesi.ttf", "times new roman", 0, 400, 1, 0},
        {"C:/Windows/Fonts/consola.ttf", "consolas", 2, 400, 0, 0},
        {"C:/Windows/Fonts/consolab.ttf", "consolas", 2, 700, 0, 0},
        {"C:/Windows/Fonts/cour.ttf", "courier new", 2, 400, 0, 0},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "dejavu sans", 1, 700, 0, 2},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf", "dejavu sans", 1, 400, 1, 2},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf", "dejavu sans", 1, 700, 1, 2},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "dejavu serif", 0, 400, 0, 0},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf", "dejavu serif", 0, 700, 0, 0},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSerif-Italic.ttf", "dejavu serif", 0, 400, 1, 0},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "dejavu sans mono", 2, 400, 0, 0},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf", "dejavu sans mono", 2, 700, 0, 0},
        {"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", "arial", 1, 400, 0, 0},
        {"/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf", "arial", 1, 700, 0, 0},
        {"/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf", "times new roman", 0, 400, 0, 0},
        {"/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf", "courier new", 2, 400, 0, 0},
    };
    // The regular face of the base family is the primary font the shell loads as face 0: only
    // its presence is tested here.
    bool segoe = sf_exists("C:/Windows/Fonts/segoeui.ttf");
    // At most one of the two flags is true, so rows with when 1 and rows with when 2 never load
    // together. With neither file present base_family is 0 and face 0 is not renamed.
    bool dejavu = !segoe && sf_exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    g_fb.base_family = segoe ? name_hash("segoe ui") : dejavu ? name_hash("dejavu sans") : 0;
    for (const Entry& e : TABLE) {
        if ((e.when == 1 && !segoe) || (e.when == 2 && !dejavu)) continue;
        (void)sf_try(e.path, e.name, str_len(e.name), e.generic, e.weight, e.italic);  // missing files are skipped
    }
}

// Call it after fontset_load, which empties the set and would drop these faces. Naming face 0 puts
// it in one family with its bold and italic faces; without the name, best_in_family could not
// weigh them against each other by family.
void sysfaces_add_all(FontSet& set) {
    if (g_fb.base_family != 0 && set.count >= 1) metrics::fontset_set_name(set, 0, g_fb.base_family);
    for (uint64_t i = 0; i < g_fb.face_count; i++) {
        const SystemFace& f = g_fb.faces[i];
        (void)metrics::fontset_add(set, f.data, f.length, f.family, f.generic, f.weight, f.italic);
    }
}

bool fb_try(const char* path, bool colour) {
    // One emoji font, one symbol font and one font for each of the five loader groups make seven,
    // which leaves room in the ten slots.
    if (g_fb.font_count >= FALLBACKS_MAX) return false;
    uint8_t* data;
    uint64_t len;
    bool has_colour;
    if (!read_font(path, &data, &len, &has_colour)) return false;
    // A font without colour glyphs would otherwise take the slot and end the emoji search. No
    // table refers to the bytes yet, so they can be unmapped before the next path is tried.
    if (colour && !has_colour) {
        (void)sys::munmap(data, len);
        return false;
    }
    g_fb.fonts[g_fb.font_count++] = FallbackFont{data, len};
    return true;
}

bool load_emoji(const char* path) {
    if (path != nullptr && fb_try(path, true)) return true;
    return fb_try("C:/Windows/Fonts/seguiemj.ttf", true) ||
           fb_try("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", true) ||
           fb_try("/usr/share/fonts/noto/NotoColorEmoji.ttf", true) ||
           fb_try("/system/fonts/NotoColorEmojiLegacy.ttf", true) || fb_try("/system/fonts/NotoColorEmoji.ttf", true);
}

bool load_symbol() {
    return fb_try("C:/Windows/Fonts/seguisym.ttf", false) ||
           fb_try("/usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf", false);
}

bool load_cjk() {
    return fb_try("C:/Windows/Fonts/msyh.ttc", false) || fb_try("C:/Windows/Fonts/simsun.ttc", false) ||
           fb_try("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", false) ||
           fb_try("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", false) ||
           fb_try("/system/fonts/NotoSansCJK-Regular.ttc", false);
}

// The CJK list is the last resort because CJK fonts commonly contain kana as well as Chinese
// characters.
bool load_kana() {
    return fb_try("C:/Windows/Fonts/YuGothM.ttc", false) || fb_try("C:/Windows/Fonts/meiryo.ttc", false) ||
           load_cjk();
}

bool load_hangul() { return fb_try("C:/Windows/Fonts/malgun.ttf", false) || load_cjk(); }

bool load_indic() {
    return fb_try("C:/Windows/Fonts/Nirmala.ttc", false) || fb_try("C:/Windows/Fonts/Nirmala.ttf", false) ||
           fb_try("/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf", false);
}

bool load_thai() {
    return fb_try("C:/Windows/Fonts/LeelawUI.ttf", false) ||
           fb_try("/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf", false);
}

void fallback_init(const char* path) {
    // Symbols count as handled from here on, since load_symbol is tried right away; a symbol still
    // missing later starts no second search.
    g_fb.loaded_groups |= metrics::GROUP_SYMBOLS;
    (void)load_emoji(path);
    (void)load_symbol();
}

void fallback_add_all(FontSet& set) { add_fonts_from(set, 0); }

bool fallback_load_missing(FontSet& set) {
    // Groups handled before are masked out: missing bits 3 (symbols and CJK) with loaded_groups 1
    // leave needed at 2, CJK alone.
    uint64_t needed = metrics::fm_missing_groups() & ~g_fb.loaded_groups;
    metrics::fm_missing_reset();
    if (needed == 0) return false;
    uint64_t before = g_fb.font_count;
    struct Loader {
        uint64_t bit;
        bool (*load)();
    };
    static constexpr Loader LOADERS[] = {
        {metrics::GROUP_CJK, load_cjk},       {metrics::GROUP_KANA, load_kana},   {metrics::GROUP_HANGUL, load_hangul},
        {metrics::GROUP_INDIC, load_indic},   {metrics::GROUP_THAI, load_thai},
    };
    for (const Loader& l : LOADERS) {
        if (!(needed & l.bit)) continue;
        g_fb.loaded_groups |= l.bit;
        (void)l.load();
    }
    g_fb.loaded_groups |= needed;  // groups without a loader or without files are not tried again
    if (g_fb.font_count == before) return false;
    // Each face added here empties the caches, so characters that had to settle for a face without
    // their glyph are matched again. Without that the old picks would go on hiding the new font.
    add_fonts_from(set, before);
    return true;
}

uint64_t fallback_count() { return g_fb.font_count; }
uint64_t sysface_count() { return g_fb.face_count; }
// The pointer leads into a fixed array that never moves, so it stays good while more faces are
// added.
const SystemFace* sysface(uint64_t index) { return index < g_fb.face_count ? &g_fb.faces[index] : nullptr; }
uint32_t base_family() { return g_fb.base_family; }
uint64_t loaded_groups() { return g_fb.loaded_groups; }

const uint8_t* fallback_data(uint64_t index, uint64_t* len) {
    if (index >= g_fb.font_count) return nullptr;
    *len = g_fb.fonts[index].length;
    return g_fb.fonts[index].data;
}

}  // namespace fallback
