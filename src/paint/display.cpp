// Display list records and the helpers the command builders share.
#include "paint/display.h"

#include <cstddef>

#include "css/cascade_style.h"
#include "layout/box.h"

namespace display {

namespace {

// Zero means not registered yet; register_type fills the slot on the first call and hands the same
// id back afterwards.
uint32_t g_cmd_type = 0;
uint32_t g_dl_type = 0;

// Turns a byte offset into the bit of its 8-byte word: run at offset 16 is word 2. A reference
// added to a record needs its bit here, or the collector will not trace it.
constexpr uint64_t word_bit(size_t offset) { return gc::ref_bit(uint32_t(offset / 8)); }
constexpr uint64_t CMD_REFS = word_bit(offsetof(Cmd, style)) | word_bit(offsetof(Cmd, box)) | word_bit(offsetof(Cmd, run));
static_assert(offsetof(Cmd, style) == 0 && offsetof(Cmd, box) == 8 && offsetof(Cmd, run) == 16,
              "the references lead the command");

// Brings the heap up itself when no one has yet, so the first command can be built at any time. A
// failure leaves the slot 0 and the next call tries again.
uint32_t register_type(uint32_t& slot, const char* name, uint64_t size, uint64_t refs) {
    if (!slot) {
        if (!gc::heap_ready() && gc::heap_init(nullptr) != 0) return 0;
        slot = gc::type_new({name, size, uint8_t(gc::TRACE_MAP), refs, nullptr});
    }
    return slot;
}

// Overwrites all four clip edges instead of intersecting them, so any narrowing has to come after
// this call.
void copy_clip(Cmd* cmd, const double* clip, const Box* box) {
    cmd->clip_x0 = clip[0];
    cmd->clip_y0 = clip[1];
    cmd->clip_x1 = clip[2];
    cmd->clip_y1 = clip[3];
    for (int i = 0; i < 6; i++) cmd->transform[i] = box::rare(box).matrix[i];
    cmd->has_transform = box->has_transform ? 1 : 0;
}

}  // namespace

uint32_t cmd_type() { return register_type(g_cmd_type, "Cmd", sizeof(Cmd), CMD_REFS); }
uint32_t dl_type() { return register_type(g_dl_type, "DisplayList", sizeof(DisplayList), word_bit(offsetof(DisplayList, cmds))); }

// Writes only the defaults that differ from zero; colour, radii, references and the other matrix
// entries rely on gc::make handing out a zeroed record.
Result<Cmd*> cmd_new(int32_t kind) {
    uint32_t t = cmd_type();
    if (!t) return {STATUS_NO_MEMORY, nullptr};
    Result<Cmd*> r = gc::make<Cmd>(t);
    if (r.status) return {STATUS_NO_MEMORY, nullptr};
    Cmd* c = r.value;
    c->opacity = 1.0;
    c->clip_x0 = -CLIP_NONE;
    c->clip_y0 = -CLIP_NONE;
    c->clip_x1 = CLIP_NONE;
    c->clip_y1 = CLIP_NONE;
    c->kind = kind;
    c->transform[0] = 1.0;
    c->transform[3] = 1.0;
    return {STATUS_OK, c};
}

Result<DisplayList*> dl_new() {
    uint32_t t = dl_type();
    if (!t) return {STATUS_NO_MEMORY, nullptr};
    Result<DisplayList*> r = gc::make<DisplayList>(t);
    if (r.status) return {STATUS_NO_MEMORY, nullptr};
    return {STATUS_OK, r.value};
}

// A null list answers like a full heap, so builders have a single failure to pass on.
uint32_t dl_push(DisplayList* list, Cmd* cmd) {
    if (!list) return STATUS_NO_MEMORY;
    if (!list->cmds) {
        Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
        if (v.status) return STATUS_NO_MEMORY;
        gc::set(list, &list->cmds, v.value);
    }
    return gc::vec_push_ref(list->cmds, cmd) ? STATUS_NO_MEMORY : STATUS_OK;
}

uint64_t dl_count(const DisplayList* list) { return list ? gc::vec_len(list->cmds) : 0; }

Cmd* dl_at(const DisplayList* list, uint64_t i) {
    if (!list || !list->cmds || i >= gc::vec_len(list->cmds)) return nullptr;
    return gc::vec_get_ref<Cmd>(list->cmds, i);
}

// The collector does not trace aux1, so a command does not keep its image alive through it. A null
// image becomes 0.0, which aux_image reads back as null.
double image_aux(const Image* image) {
    // User-space addresses stay below 2^53, so the double holds the address exactly.
    uint64_t a = reinterpret_cast<uint64_t>(image);
    if (a >= (uint64_t(1) << 53)) return 0.0;
    return double(a);
}

Image* aux_image(double aux1) {
    // The negated test also turns NaN away; the upper limit is 2^53. Call this for image commands
    // only: a shadow blur of 12.0 would pass every test and come out as address 12.
    if (!(aux1 > 0.0) || aux1 >= 9007199254740992.0) return nullptr;
    uint64_t a = uint64_t(aux1);
    if (double(a) != aux1) return nullptr;
    return reinterpret_cast<Image*>(a);
}

// Even entries are horizontal and take percentages of the width, odd ones of the height: 50% on a
// 200 by 100 box gives 100 and 50. A null style gives eight zeros.
void resolve_radii(const Style* style, double* out, double width, double height) {
    for (uint32_t i = 0; i < 8; i++) {
        double v = style ? cascade::style_radius(style, i) : 0.0;
        uint32_t unit = style ? cascade::style_radius_unit(style, i) : 0;
        double r = 0.0;
        if (unit == 0) r = v;
        else if (unit == 1) r = (i % 2 == 0 ? width : height) * v / 100.0;
        if (!(r > 0.0)) r = 0.0;
        out[i] = r;
    }
    // CSS Backgrounds: one factor for all corners so no two radii on a side overlap.
    double f = 1.0;
    // Top, bottom, left and right side in turn. Two radii of 80 on a width of 100 give 100 / 160 =
    // 0.625, and every radius is scaled by it, so these two become 50.
    f = shrink(f, width, out[0] + out[2]);
    f = shrink(f, width, out[6] + out[4]);
    f = shrink(f, height, out[1] + out[7]);
    f = shrink(f, height, out[3] + out[5]);
    if (f < 1.0)
        for (uint32_t i = 0; i < 8; i++) out[i] *= f;
}

void shrink_radii(double* radii, double top, double right, double bottom, double left) {
    // Pairs each radius with the side it runs along: with a left inset of 4, a horizontal radius
    // of 10 becomes 6 and one of 3 becomes 0.
    const double inset[8] = {left, top, right, top, right, bottom, left, bottom};
    for (uint32_t i = 0; i < 8; i++) radii[i] = inset[i] >= radii[i] ? 0.0 : radii[i] - inset[i];
}

void set_clip(Cmd* cmd, const Box* box) {
    if (cmd && box) copy_clip(cmd, box::rare(box).clip, box);
}

void set_clip_inner(Cmd* cmd, const Box* box) {
    if (cmd && box) copy_clip(cmd, box::rare(box).child_clip, box);
}

void copy_rad(Cmd* cmd, const double* radii) {
    for (uint32_t i = 0; i < 8; i++) cmd->radii[i] = radii[i];
}

}  // namespace display
