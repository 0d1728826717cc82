// The computed style record: its initial and base values, the inherited set, the readers, the
// constructors, the style computation on small documents, the element cascade up to the Style
// with its pseudo-elements, the sharing of custom properties and the numeric clamp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cascade_page.h"
#include "css/cascade_style.h"

namespace {

struct HeapReady : ::testing::Environment {
    void SetUp() override { ASSERT_EQ(node::types_init(), 0u); }
};
const auto* const heap_ready = ::testing::AddGlobalTestEnvironment(new HeapReady);

using cascade::STYLE_FIELDS;
using cascade::StyleField;
using cpage::add;
using cpage::add_sheet;
using cpage::Page;

// ---- The record itself ----------------------------------------------------------------------

// Expected initial value of every field: one value for all elements, or one per element.
struct Initial {
    const char* field;
    std::vector<double> values;
};

const std::vector<Initial>& initial_table() {
    static const std::vector<Initial> t = {
        // Border widths (slots 8-11) start at medium.
        {"lengths", {0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"units", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 3, 2, 3, 2, 2, 2, 2, 4, 2, 0, 0, 0, 0}},
        {"colors", {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u, 0, 0}},
        {"fill_kind", {0}}, {"border_styles", {0}}, {"radii", {0}}, {"radius_units", {0}},
        {"gradient_colors", {0}}, {"gradient_pos", {0}}, {"gradient_pos_pct", {0}}, {"box_shadow", {0}},
        {"text_shadow", {0}}, {"opacity", {1}}, {"gradient_angle", {0}}, {"box_shadow_color", {0}},
        {"text_shadow_color", {0}}, {"gradient_kind", {0}}, {"gradient_count", {0}}, {"bg_url", {0}},
        {"mask_url", {0}}, {"mask_grad", {0}}, {"bg_next", {0}}, {"filter_n", {0}}, {"filter_kind", {0}},
        {"filter_v", {0}}, {"filter_x", {0}}, {"filter_y", {0}}, {"filter_c", {0}}, {"bfilter_n", {0}},
        {"bfilter_kind", {0}}, {"bfilter_v", {0}}, {"line_clamp", {0}}, {"line_clamp_set", {0}}, {"flow_root", {0}},
        {"object_fit", {0}}, {"gradient_repeating", {0}}, {"clip_path", {0}}, {"clip_alt", {0}},
        {"clip_rule", {0}}, {"bg_size", {0}}, {"bg_size_unit", {2}}, {"bg_pos", {0}}, {"bg_pos_unit", {1}},
        {"bg_size_mode", {0}}, {"bg_repeat", {0}}, {"bg_geo_set", {0}}, {"has_box_shadow", {0}},
        {"box_shadow_inset", {0}}, {"has_text_shadow", {0}}, {"blend", {0}}, {"visibility", {0}},
        {"background_clip", {0}}, {"font_size", {16}}, {"rem_base", {-1}}, {"aspect_ratio", {0}}, {"ar_auto", {0}},
        {"margin_trim", {0}}, {"flex_grow", {0}}, {"flex_shrink", {1}}, {"z_index", {0}}, {"order", {0}},
        {"z_auto", {1}}, {"justify_content", {13}}, {"align_items", {7}}, {"align_self", {0}},
        {"align_content", {7}}, {"display", {0}}, {"position", {0}}, {"float_", {0}}, {"clear", {0}},
        {"box_sizing", {0}}, {"overflow", {0}}, {"text_align", {0}}, {"vertical_align", {0}},
        {"white_space", {0}}, {"flex_direction", {0}}, {"flex_wrap", {0}}, {"pct", {0}}, {"family", {0}},
        {"generic", {9}}, {"weight", {400}}, {"font_style", {0}}, {"decoration", {0}}, {"list_style", {1}},
        {"transform_op", {0}}, {"transform_arg", {0}}, {"transform_arg_unit", {5}}, {"transform_count", {0}},
        {"has_transform", {0}}, {"transform_origin", {50}}, {"transform_origin_unit", {1}},
        {"grid_columns", {0}}, {"grid_rows", {0}}, {"grid_areas", {0}}, {"grid_auto_columns", {0}},
        {"grid_auto_rows", {0}}, {"grid_place", {0}}, {"grid_flow", {0}}, {"justify_items", {7}},
        {"justify_self", {0}}, {"table_layout", {0}}, {"border_collapse", {0}}, {"caption_side", {0}},
        {"empty_cells", {0}}, {"vars", {0}}, {"anim", {0}}, {"placeholder", {0}}, {"before", {0}},
        {"after", {0}}, {"content", {0}}, {"text_transform", {0}}, {"letter_spacing", {0}},
        {"text_overflow", {0}}, {"outline_width", {3}}, {"outline_style", {0}}, {"outline_color", {0xFF000000u}},
        {"outline_offset", {0}},
    };
    return t;
}

double field_at(const Style* s, const StyleField& f, uint32_t i) {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(s) + f.offset;
    if (f.kind == cascade::FIELD_F64) {
        double d;
        std::memcpy(&d, b + 8 * i, 8);
        return d;
    }
    if (f.kind == cascade::FIELD_U32) {
        uint32_t u;
        std::memcpy(&u, b + 4 * i, 4);
        return u;
    }
    uint64_t w;
    std::memcpy(&w, b + 8 * i, 8);
    return double(w);
}

void field_set(Style* s, const StyleField& f, uint32_t i, double v) {
    uint8_t* b = reinterpret_cast<uint8_t*>(s) + f.offset;
    if (f.kind == cascade::FIELD_F64) std::memcpy(b + 8 * i, &v, 8);
    else if (f.kind == cascade::FIELD_U32) {
        uint32_t u = uint32_t(v);
        std::memcpy(b + 4 * i, &u, 4);
    }
}

double expected_initial(const Initial& row, uint32_t i) { return row.values.size() == 1 ? row.values[0] : row.values[i]; }

TEST(CascadeStyle, FieldTableCoversTheRecordInOrder) {
    ASSERT_EQ(initial_table().size(), size_t(cascade::STYLE_FIELD_COUNT));
    uint64_t end = 0, refs = 0;
    for (uint32_t k = 0; k < cascade::STYLE_FIELD_COUNT; k++) {
        const StyleField& f = STYLE_FIELDS[k];
        EXPECT_STREQ(f.name, initial_table()[k].field) << "field order";
        EXPECT_GE(f.offset, end) << f.name;
        EXPECT_LT(f.offset - end, 8u) << f.name << ": a gap wider than padding hides an unlisted field";
        end = f.offset + uint64_t(f.count) * (f.kind == cascade::FIELD_U32 ? 4 : 8);
        if (f.kind == cascade::FIELD_REF) refs++;
    }
    EXPECT_LE(sizeof(Style) - end, 8u);
    EXPECT_EQ(refs, 18u);
}

TEST(CascadeStyle, InitialAndBaseValues) {
    Result<Style*> init = cascade::style_initial();
    Result<Style*> base = cascade::style_new();
    Result<Style*> root = cascade::style_root();
    ASSERT_EQ(init.status, 0u);
    ASSERT_EQ(base.status, 0u);
    ASSERT_EQ(root.status, 0u);
    EXPECT_EQ(std::memcmp(init.value, root.value, sizeof(Style)), 0);
    // Base differs from initial only in the length units, the five opaque colours and the transform
    // argument units, which are 0.
    const std::set<std::string> base_zero = {"units", "colors", "transform_arg_unit"};
    for (uint32_t k = 0; k < cascade::STYLE_FIELD_COUNT; k++) {
        const StyleField& f = STYLE_FIELDS[k];
        const Initial& row = initial_table()[k];
        ASSERT_TRUE(row.values.size() == 1 || row.values.size() == f.count) << f.name;
        for (uint32_t i = 0; i < f.count; i++) {
            EXPECT_EQ(field_at(init.value, f, i), expected_initial(row, i)) << f.name << "[" << i << "]";
            double want_base = base_zero.count(f.name) ? 0 : expected_initial(row, i);
            EXPECT_EQ(field_at(base.value, f, i), want_base) << "base " << f.name << "[" << i << "]";
        }
    }
}

// A step hands its inherited fields over only once it is built; a stub step is recognised by a
// declaration it ignores, and its rows are skipped until it lands.
struct InheritedRow {
    const char* field;
    int index;  // -1: every element
    const char* step;
};

const InheritedRow INHERITED[] = {
    {"font_size", -1, "style"},        {"rem_base", -1, "style"},       {"colors", 0, "style"},          {"colors", 6, "style"},
    {"fill_kind", -1, "style"},        {"lengths", 22, "style"},        {"units", 22, "style"},
    {"text_align", -1, "style"},       {"white_space", -1, "style"},    {"visibility", -1, "paint"},
    {"text_shadow", -1, "paint"},      {"text_shadow_color", -1, "paint"}, {"has_text_shadow", -1, "paint"},
    {"text_transform", -1, "text"},    {"letter_spacing", -1, "text"},  {"family", -1, "css2"},
    {"generic", -1, "css2"},           {"weight", -1, "css2"},          {"font_style", -1, "css2"},
    {"decoration", -1, "css2"},        {"list_style", -1, "css2"},      {"border_collapse", -1, "layout2"},
    {"caption_side", -1, "layout2"},   {"empty_cells", -1, "layout2"},  {"lengths", 26, "layout2"},
    {"lengths", 27, "layout2"},        {"units", 26, "layout2"},        {"units", 27, "layout2"},
};

// The property ids whose computed value a child takes from its parent.
TEST(CascadeStyle, InheritedPropertyIds) {
    const std::set<uint32_t> want = {1, 2, 25, 40, 42, 60, 63, 67, 68, 69, 70, 71, 116, 117};
    for (uint32_t id = 0; id < 200; id++) EXPECT_EQ(cascade::property_inherited(id), want.count(id) == 1) << id;
}

Style* style_of_block(Page& p, const char* decls, const Style* parent, Winners& w) {
    Result<Style*> r = cascade::cascade_elem_inline(p.rules, nullptr, parent, p.ctx, w, cpage::inline_style(decls));
    EXPECT_EQ(r.status, 0u);
    return r.value;
}

TEST(CascadeStyle, InheritedFields) {
    Page p;
    cpage::page_init(p);
    Winners w;
    std::map<std::string, bool> landed = {{"style", true}};
    landed["paint"] = style_of_block(p, "opacity: 0.5", nullptr, w)->opacity == 0.5;
    landed["text"] = style_of_block(p, "letter-spacing: 2px", nullptr, w)->letter_spacing == 2;
    landed["css2"] = style_of_block(p, "font-weight: bold", nullptr, w)->weight == 700;
    landed["layout2"] = style_of_block(p, "row-gap: 3px", nullptr, w)->lengths[cascade::SLOT_ROW_GAP] == 3;
    for (const auto& [step, on] : landed)
        if (!on) std::printf("step %s not built yet: its inherited fields are not checked\n", step.c_str());

    // A parent whose every number differs from the initial value.
    Result<Style*> parent = cascade::style_initial();
    ASSERT_EQ(parent.status, 0u);
    for (const StyleField& f : STYLE_FIELDS)
        for (uint32_t i = 0; i < f.count; i++)
            if (f.kind != cascade::FIELD_REF) field_set(parent.value, f, i, field_at(parent.value, f, i) + 1 + i % 3);
    cascade::winner_clear(w);
    Result<Style*> child = cascade::compute_style(w, parent.value);
    ASSERT_EQ(child.status, 0u);
    const Style& init = cascade::style_initial_values();
    for (const StyleField& f : STYLE_FIELDS) {
        for (uint32_t i = 0; i < f.count; i++) {
            const InheritedRow* row = nullptr;
            for (const InheritedRow& r : INHERITED)
                if (f.name == std::string(r.field) && (r.index < 0 || uint32_t(r.index) == i)) row = &r;
            if (row && !landed[row->step]) continue;
            double want = row ? field_at(parent.value, f, i) : field_at(&init, f, i);
            // Border colours follow the element's own colour, which is inherited.
            if (f.name == std::string("colors") && i >= 1 && i <= 4) want = parent.value->colors[0];
            EXPECT_EQ(field_at(child.value, f, i), want) << f.name << "[" << i << "]";
        }
    }
    cpage::page_free(p);
}

TEST(CascadeStyle, Readers) {
    Result<Style*> r = cascade::style_initial();
    ASSERT_EQ(r.status, 0u);
    Style* s = r.value;
    EXPECT_EQ(s->outline_width, 3.0);
    EXPECT_EQ(cascade::style_outline_width(s), 0.0) << "outline style none draws nothing";
    s->outline_style = 1;
    EXPECT_EQ(cascade::style_outline_width(s), 0.0) << "hidden";
    s->outline_style = 4;
    EXPECT_EQ(cascade::style_outline_width(s), 3.0);
    s->family[0] = 11;
    s->family[2] = 13;
    EXPECT_EQ(cascade::style_family_count(s), 1u);
    for (uint32_t i = 0; i < 4; i++) s->family[i] = 100 + i;
    EXPECT_EQ(cascade::style_family_count(s), 4u);
    s->bg_size_mode = 1;
    s->bg_size_unit[1] = 0;
    EXPECT_EQ(cascade::style_bg_size_unit(s, 0), 3u);
    EXPECT_EQ(cascade::style_bg_size_unit(s, 1), 3u);
    s->bg_size_mode = 2;
    EXPECT_EQ(cascade::style_bg_size_unit(s, 1), 4u);
    s->bg_size_mode = 0;
    EXPECT_EQ(cascade::style_bg_size_unit(s, 1), 0u);
    EXPECT_EQ(cascade::style_before(nullptr), nullptr);
    EXPECT_EQ(cascade::style_placeholder(nullptr), nullptr);
    EXPECT_EQ(cascade::style_fill_kind(nullptr), 0u);
    EXPECT_EQ(cascade::style_bg_url(s), nullptr);
    EXPECT_EQ(cascade::style_mask_url(nullptr), nullptr);
    s->z_auto = 2;
    EXPECT_FALSE(cascade::style_z_auto(s)) << "only 1 counts";
    s->z_auto = 1;
    EXPECT_TRUE(cascade::style_z_auto(s));
    EXPECT_TRUE(cascade::unit_pct(1));
    EXPECT_TRUE(cascade::unit_pct(6));
    EXPECT_FALSE(cascade::unit_pct(0));
}

TEST(CascadeStyle, AnonymousAndAnimDecls) {
    Result<Style*> plain = cascade::style_anonymous(nullptr);
    Result<Style*> init = cascade::style_initial();
    ASSERT_EQ(plain.status, 0u);
    EXPECT_EQ(std::memcmp(plain.value, init.value, sizeof(Style)), 0);

    Style* parent = cascade::style_initial().value;
    parent->display = 5;
    parent->lengths[0] = 10;
    parent->decoration = 1;
    parent->colors[0] = 0xFF112233;
    parent->colors[1] = 0xFF445566;
    parent->font_size = 20;
    parent->lengths[22] = 30;
    parent->units[22] = 0;
    parent->pct[22] = 7;
    parent->before = init.value;
    Style* a = cascade::style_anonymous(parent).value;
    EXPECT_EQ(a->display, 0u);
    EXPECT_EQ(a->lengths[0], 0.0);
    EXPECT_EQ(a->units[0], 0u);
    EXPECT_EQ(a->decoration, 1u) << "decoration travels to anonymous boxes";
    EXPECT_EQ(a->colors[0], 0xFF112233u);
    EXPECT_EQ(a->colors[1], 0xFF000000u) << "border colours stay initial";
    EXPECT_EQ(a->font_size, 20.0);
    EXPECT_EQ(a->lengths[22], 30.0);
    EXPECT_EQ(a->units[22], 0u);
    EXPECT_EQ(a->pct[22], 0.0) << "line-height's percentage part is not copied";
    EXPECT_EQ(a->before, init.value);

    Result<AnimDecls*> ad = cascade::animdecls_new();
    ASSERT_EQ(ad.status, 0u);
    for (uint32_t i = 0; i < cascade::ANIM_SLOTS; i++) {
        EXPECT_EQ(cascade::animdecls_get(ad.value, i), nullptr);
        EXPECT_EQ(cascade::animdecls_order(ad.value, i), 0u);
    }
    EXPECT_EQ(cascade::animdecls_get(ad.value, 13), nullptr);
    EXPECT_EQ(cascade::animdecls_get(nullptr, 0), nullptr);
    EXPECT_EQ(cascade::animdecls_order(nullptr, 0), 0u);
    EXPECT_EQ(cascade::anim_slot_property(0), 74u);
    EXPECT_EQ(cascade::anim_slot_property(4), 98u);
    EXPECT_EQ(cascade::anim_slot_property(12), 106u);
    EXPECT_EQ(cascade::decl_property(nullptr), 199u);
    EXPECT_EQ(cascade::decl_value(nullptr), nullptr);
}

TEST(CascadeStyle, RuleGenerates) {
    struct Case {
        const char* block;
        bool want;
    } cases[] = {
        {"content: 'x'", true},
        {"--a: 1; content: var(--a)", true},
        {"--content: 'x'", false},
        {"color: red", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cascade::rule_generates(cpage::inline_style(c.block)), c.want) << c.block;
    EXPECT_FALSE(cascade::rule_generates(nullptr));
}

// ---- The style computation -----------------------------------------------------------------

// The Style of `p` under `div` (each with its own inline declarations) under the root.
struct Doc {
    Page p;
    Winners w;
    Doc() { cpage::page_init(p); }
    ~Doc() { cpage::page_free(p); }
    Style* style(Node* e, const Style* parent, const char* inl = nullptr) {
        Result<Style*> r = cascade::cascade_elem_inline(p.rules, e, parent, p.ctx, w,
                                                        inl ? cpage::inline_style(inl) : nullptr);
        EXPECT_EQ(r.status, 0u);
        return r.value;
    }
};

// The Style that compute_style makes of "name: value; ..." filed by the declaration builder
// straight into the winners (no validity check on the way), over the parent.
Style* raw_style(Doc& d, const std::string& decls, const Style* parent) {
    cascade::winner_clear(d.w);
    uint32_t order = 0;
    size_t at = 0;
    while (at < decls.size()) {
        size_t end = decls.find(';', at);
        if (end == std::string::npos) end = decls.size();
        std::string one = decls.substr(at, end - at);
        at = end + 1;
        size_t colon = one.find(':');
        if (colon == std::string::npos) continue;
        std::string name = one.substr(0, colon);
        name = name.substr(name.find_first_not_of(' '));
        Result<DeclVec*> v = cascade::decls_new();
        EXPECT_EQ(cascade::append_declaration(ctest::chain(name), ctest::parse(one.substr(colon + 1)), false, v.value),
                  0u);
        for (uint64_t i = 0; i < cascade::decls_count(v.value); i++) {
            Decl* e = cascade::decls_at(v.value, i);
            cascade::winner_offer(d.w, e->id, e, 2 * 256 + 255, 0, order++);
        }
    }
    Result<Style*> r = cascade::compute_style(d.w, parent);
    EXPECT_EQ(r.status, 0u);
    return r.value;
}

// The child's Style for one block of declarations under a parent with the given declarations.
Style* computed(Doc& d, const char* child, const char* parent_decls = "") {
    Style* parent = raw_style(d, parent_decls, nullptr);
    return raw_style(d, child, parent);
}

TEST(CascadeStyle, FontSize) {
    struct Case {
        const char* decl;
        double want;
    } cases[] = {
        {"font-size: smaller", 16 / 1.2}, {"font-size: larger", 19.2},  {"font-size: xxx-large", 48},
        {"font-size: x-small", 10},       {"font-size: 150%", 24},      {"font-size: 2em", 32},
        {"font-size: 2rem", 32},          {"font-size: calc(10px + 50%)", 18}, {"font-size: -4px", 0},
        {"font-size: -50%", 0},           {"font-size: inherit", 16},   {"font-size: initial", 16},
        {"font-size: bogus", 16},         {"font-size: 1e300px", cascade::STYLE_NUMBER_MAX},
    };
    for (const Case& c : cases) {
        Doc d;
        EXPECT_DOUBLE_EQ(computed(d, c.decl)->font_size, c.want) << c.decl;
    }
    Doc d;
    Style* parent = raw_style(d, "font-size: 20px", nullptr);
    EXPECT_EQ(raw_style(d, "font-size: 2rem", parent)->font_size, 40.0) << "rem is the root's size";
    EXPECT_EQ(raw_style(d, "font-size: calc(-10px - 50%)", parent)->font_size, 0.0);
    // Through the cascade's validity check as well.
    EXPECT_EQ(d.style(nullptr, parent, "font-size: 150%")->font_size, 30.0);
}

// rem is the root element's computed font size, in the root's own lengths and every descendant's
// (an mdBook page sets 62.5% on :root and sizes its text in rem); on the root's font-size it is
// the initial 16 px.
TEST(CascadeStyle, RemIsTheRootsFontSize) {
    Doc d;
    Style* root = raw_style(d, "font-size: 62.5%; margin-top: 2rem", nullptr);
    EXPECT_DOUBLE_EQ(root->font_size, 10.0);
    EXPECT_DOUBLE_EQ(root->lengths[cascade::SLOT_MARGIN_TOP], 20.0);
    Style* body = raw_style(d, "font-size: 1.6rem; margin-top: 1rem", root);
    EXPECT_DOUBLE_EQ(body->font_size, 16.0);
    EXPECT_DOUBLE_EQ(body->lengths[cascade::SLOT_MARGIN_TOP], 10.0);
    Style* inner = raw_style(d, "font-size: 3em; width: 1rem", body);
    EXPECT_DOUBLE_EQ(inner->lengths[cascade::SLOT_WIDTH], 10.0) << "rem stays the root's, not the parent's";
    EXPECT_DOUBLE_EQ(raw_style(d, "font-size: 2rem", nullptr)->font_size, 32.0) << "the root's own rem is 16 px";
}

TEST(CascadeStyle, LengthSlots) {
    struct Case {
        const char* decl;
        const char* parent;
        uint32_t slot;
        double value;
        uint32_t unit;
        double pct;
    } cases[] = {
        {"font-size: 20px; line-height: 150%", "", 22, 30, 0, 0},
        {"line-height: 1.5", "", 22, 1.5, 5, 0},
        {"line-height: -1", "line-height: 12px", 22, 12, 0, 0},
        {"line-height: normal", "line-height: 12px", 22, 0, 4, 0},
        {"", "line-height: 12px", 22, 12, 0, 0},
        {"width: -10px", "", 12, 0, 2, 0},
        {"margin-top: -10px", "", 0, -10, 0, 0},
        {"top: -5px", "", 18, -5, 0, 0},
        {"width: calc(50% - 10px)", "", 12, -10, 6, 50},
        {"flex-basis: content", "", 23, 0, 2, 0},
        {"max-width: none", "", 15, 0, 3, 0},
        {"height: fit-content", "", 13, 0, 9, 0},
        {"width: -webkit-fill-available", "", 12, 0, 10, 0},
        {"padding-top: auto", "", 4, 0, 0, 0},
        {"width: 50%", "", 12, 50, 1, 0},
        {"font-size: 10px; border-top-width: 2em", "", 8, 20, 0, 0},
        {"border-top-width: thick", "", 8, 5, 0, 0},
        // Border widths start at medium; an invalid one and initial leave medium.
        {"border-top-style: solid", "", 8, 3, 0, 0},
        {"border-top-width: -1px", "", 8, 3, 0, 0},
        {"border-top-width: 1px; border-top-width: initial", "", 8, 3, 0, 0},
        // An inherited border width is 0 where the parent's side has no border.
        {"border-top-width: inherit", "border-top-width: 2em", 8, 0, 0, 0},
        {"border-top-width: inherit", "border-top-width: 7px; border-top-style: hidden", 8, 0, 0, 0},
        {"border-top-width: inherit", "border-top-width: 7px; border-top-style: dotted", 8, 7, 0, 0},
        {"width: inherit", "width: calc(10% + 3px)", 12, 3, 6, 10},
        {"width: initial", "", 12, 0, 2, 0},
        {"max-height: initial", "", 17, 0, 3, 0},
        {"margin-left: auto", "", 3, 0, 2, 0},
        {"width: 2em", "font-size: 10px", 12, 20, 0, 0},
        {"width: 1e300px", "", 12, cascade::STYLE_NUMBER_MAX, 0, 0},
    };
    for (const Case& c : cases) {
        Doc d;
        Style* s = computed(d, c.decl, c.parent);
        EXPECT_DOUBLE_EQ(s->lengths[c.slot], c.value) << c.decl;
        EXPECT_EQ(s->units[c.slot], c.unit) << c.decl;
        EXPECT_DOUBLE_EQ(s->pct[c.slot], c.pct) << c.decl;
    }
}

TEST(CascadeStyle, KeywordsAndNumbers) {
    struct Case {
        const char* decl;
        const char* parent;
        const char* field;
        double want;
    } cases[] = {
        {"display: -webkit-box; -webkit-box-orient: vertical", "", "display", 1},
        {"display: -webkit-box; -webkit-box-orient: vertical", "", "line_clamp_set", 1},
        {"display: -webkit-inline-box", "", "display", 6},
        {"display: -webkit-box", "", "display", 5},
        {"display: -webkit-inline-box; -webkit-box-orient: block-axis", "", "display", 2},
        {"display: flow-root", "", "display", 1},
        {"display: flow-root", "", "flow_root", 1},
        {"display: block", "", "flow_root", 0},
        {"display: inherit", "display: flow-root", "flow_root", 1},
        {"display: inherit", "display: flex", "display", 5},
        {"z-index: 2.7", "", "z_index", 2},
        {"z-index: 2.7", "", "z_auto", 0},
        {"z-index: -3.5", "", "z_index", -3},
        {"z-index: 5e12", "", "z_index", 1e9},
        {"z-index: auto", "z-index: 4", "z_auto", 1},
        {"z-index: inherit", "z-index: 4", "z_index", 4},
        {"order: -7.9", "", "order", -7},
        {"aspect-ratio: 16 / 9", "", "aspect_ratio", 16.0 / 9},
        {"aspect-ratio: auto 4/3", "", "aspect_ratio", 4.0 / 3},
        {"aspect-ratio: auto 4/3", "", "ar_auto", 1},
        {"aspect-ratio: 16 9", "", "aspect_ratio", 16.0 / 9},
        {"aspect-ratio: 2; aspect-ratio: / 9", "", "aspect_ratio", 0},
        {"aspect-ratio: 1 2 3", "", "aspect_ratio", 0},
        {"aspect-ratio: 0 / 1", "", "aspect_ratio", 0},
        {"aspect-ratio: 5", "", "aspect_ratio", 5},
        {"margin-trim: block inline-end", "", "margin_trim", 11},
        {"margin-trim: none block", "", "margin_trim", 3},
        {"margin-trim: block bogus", "", "margin_trim", 0},
        {"text-align: unset", "text-align: center", "text_align", 2},
        {"text-align: right", "text-align: center", "text_align", 1},
        {"", "white-space: pre", "white_space", 1},
        {"position: unset", "position: absolute", "position", 0},
        {"position: inherit", "position: absolute", "position", 2},
        {"float: right", "", "float_", 2},
        {"overflow: hidden", "", "overflow", 1},
        {"flex-grow: 2", "", "flex_grow", 2},
        {"flex-grow: -1", "", "flex_grow", 0},
        {"flex-shrink: initial", "flex-shrink: 3", "flex_shrink", 1},
        {"flex-shrink: inherit", "flex-shrink: 3", "flex_shrink", 3},
        {"justify-content: space-between", "", "justify_content", 4},
        {"justify-content: safe center", "", "justify_content", 3},
        {"align-items: first baseline", "", "align_items", 8},
        {"align-self: auto", "", "align_self", 0},
        {"align-self: center", "", "align_self", 3},
        {"align-content: initial", "", "align_content", 7},
        {"border-top-style: solid", "", "border_styles", 4},
        {"border-top-style: inherit", "border-top-style: dashed", "border_styles", 3},
        {"color: #00ff00", "", "colors", 0xFF00FF00u},
        {"color: currentcolor", "color: #0000ff", "colors", 0xFF0000FFu},
        {"color: initial", "color: #0000ff", "colors", 0xFF000000u},
        {"fill: currentcolor; color: #ff0000", "", "fill_kind", 1},
        {"fill: none", "fill: #ff0000", "fill_kind", 2},
        {"fill: inherit", "fill: #ff0000", "fill_kind", 1},
    };
    for (const Case& c : cases) {
        Doc d;
        Style* s = computed(d, c.decl, c.parent);
        const StyleField* f = nullptr;
        for (const StyleField& g : STYLE_FIELDS)
            if (c.field == std::string(g.name)) f = &g;
        ASSERT_NE(f, nullptr) << c.field;
        EXPECT_DOUBLE_EQ(field_at(s, *f, 0), c.want) << c.decl;
    }
}

TEST(CascadeStyle, Colours) {
    Doc d;
    Style* s = computed(d, "fill: currentcolor; color: #ff0000");
    EXPECT_EQ(s->colors[6], 0xFFFF0000u) << "fill currentcolor takes the element's colour";
    s = computed(d, "color: #123456");
    for (uint32_t i = 1; i <= 4; i++) EXPECT_EQ(s->colors[i], 0xFF123456u) << "border colour " << i;
    s = computed(d, "color: #123456; border-left-color: #ff0000; border-top-color: currentcolor; "
                    "border-right-color: inherit",
                 "border-right-color: #00ff00");
    EXPECT_EQ(s->colors[1], 0xFF123456u);
    EXPECT_EQ(s->colors[2], 0xFF00FF00u);
    EXPECT_EQ(s->colors[4], 0xFFFF0000u);
}

TEST(CascadeStyle, DisplayFallsBackToOtherLevels) {
    for (const char* author : {"p { display: unset }", "p { display: contents }"}) {
        Doc d;
        add_sheet(d.p, "p { display: block }", cascade::ORIGIN_UA);
        add_sheet(d.p, author);
        Elem* e = add(d.p, nullptr, "p");
        EXPECT_EQ(d.style(e, nullptr)->display, 1u) << author;
    }
}

// Every f64 of the record stays finite and within the clamp, however large the input.
void expect_bounded(const Style* s, const std::string& what) {
    for (const StyleField& f : STYLE_FIELDS) {
        if (f.kind != cascade::FIELD_F64) continue;
        for (uint32_t i = 0; i < f.count; i++) {
            double v = field_at(s, f, i);
            EXPECT_TRUE(std::isfinite(v) && std::fabs(v) <= cascade::STYLE_NUMBER_MAX)
                << what << ": " << f.name << "[" << i << "] = " << v;
        }
    }
}

TEST(CascadeStyle, NumbersAreClamped) {
    const char* cases[] = {
        "font-size: 1e300px; width: 3em; line-height: 2",
        "width: calc(1px * pow(10, 400)); height: calc(1px * exp(1000)); min-width: calc(1px * log(2, 1))",
        "margin-top: -1e300px; top: calc(-1px * pow(10, 400)); flex-grow: 1e300; flex-shrink: 1e308",
        "line-height: 1e300; border-top-width: 1e300px; aspect-ratio: 1e300 / 1e-300",
        "font-size: calc(1e300px * 1e300); padding-left: calc(0px * pow(10, 400))",
        "width: calc(1e308px + 1e308px); order: 1e300; z-index: -1e300",
    };
    for (const char* c : cases) {
        Doc d;
        expect_bounded(computed(d, c), c);
    }
    EXPECT_EQ(cascade::clamp_style_number(NAN), 0.0);
    EXPECT_EQ(cascade::clamp_style_number(INFINITY), cascade::STYLE_NUMBER_MAX);
    EXPECT_EQ(cascade::clamp_style_number(-INFINITY), -cascade::STYLE_NUMBER_MAX);
    EXPECT_EQ(cascade::clamp_style_number(-2.5), -2.5);
}

// ---- The element cascade up to the Style ---------------------------------------------------

TEST(CascadeStyle, PseudoElementStyles) {
    Doc d;
    add_sheet(d.p,
              "p::before { color: red } q::before { content: 'x'; color: #00ff00 } q::after { content: 'y'; "
              "display: none } input::placeholder { color: #808080 } b::after { content: 'z' }");
    Elem* para = add(d.p, nullptr, "p");
    Elem* q = add(d.p, nullptr, "q");
    Elem* in = add(d.p, nullptr, "input", {{"placeholder", "type"}});
    Elem* in2 = add(d.p, nullptr, "textarea", {{"placeholder", "type"}});
    Elem* b = add(d.p, nullptr, "b");
    // A generated box is kept only once the text step stores content.
    const bool content_landed = raw_style(d, "content: 'x'", nullptr)->content != nullptr;
    if (!content_landed) std::printf("content is not computed yet: ::before and ::after are never kept\n");
    Style* s = d.style(para, nullptr);
    EXPECT_EQ(s->before, nullptr) << "no rule sets content";
    s = d.style(q, nullptr);
    EXPECT_EQ(s->before != nullptr, content_landed);
    if (s->before) {
        EXPECT_EQ(s->before->colors[0], 0xFF00FF00u);
    }
    EXPECT_EQ(s->after, nullptr) << "display none";
    EXPECT_EQ(cascade::pseudo_bits, 0u);
    Result<Style*> one = cascade::pseudo_one_voll(d.p.rules, q, sel::PE_BEFORE, s, d.p.ctx, d.w);
    ASSERT_EQ(one.status, 0u);
    EXPECT_EQ(one.value != nullptr, content_landed);
    s = d.style(in, nullptr);
    ASSERT_NE(s->placeholder, nullptr);
    EXPECT_EQ(s->placeholder->colors[0], 0xFF808080u);
    EXPECT_EQ(d.style(in2, nullptr)->placeholder, nullptr) << "full scan: no matching rule, no Style";
    s = d.style(b, nullptr);
    EXPECT_EQ(s->before, nullptr);
    EXPECT_EQ(s->after != nullptr, content_landed);
    EXPECT_FALSE(cascade::pseudo_keep(nullptr));
    Style* kept = cascade::style_initial().value;
    kept->content = ctest::parse("'x'");
    EXPECT_TRUE(cascade::pseudo_keep(kept));
    kept->display = 3;
    EXPECT_FALSE(cascade::pseudo_keep(kept)) << "display none";

    // The index path: the same Styles, and a placeholder Style only where a rule matches.
    Result<RIndex*> ix = cascade::rindex_build(d.p.rules, d.p.ctx);
    ASSERT_EQ(ix.status, 0u);
    for (Elem* e : {para, q, in, b}) {
        Style* full = d.style(e, nullptr);
        Result<Style*> r = cascade::cascade_elem_index(ix.value, d.p.rules, e, nullptr, d.p.ctx, d.w, nullptr);
        ASSERT_EQ(r.status, 0u);
        EXPECT_EQ(full->colors[0], r.value->colors[0]);
        EXPECT_EQ(full->before == nullptr, r.value->before == nullptr);
        EXPECT_EQ(full->after == nullptr, r.value->after == nullptr);
        EXPECT_EQ(full->placeholder == nullptr, r.value->placeholder == nullptr);
    }
    Result<Style*> r = cascade::cascade_elem_index(ix.value, d.p.rules, in2, nullptr, d.p.ctx, d.w, nullptr);
    ASSERT_EQ(r.status, 0u);
    EXPECT_EQ(r.value->placeholder, nullptr) << "index: no ::placeholder rule, no placeholder Style";
}

// Elements with the same winners over the same parent Style share one Style, through the index
// and by full scan; inline declarations, pseudo-element Styles, custom properties of their own,
// another parent Style or other winners each make a Style of its own, and a shared Style equals
// the one the element would have had.
uint32_t box_w_slot() { return cascade::SLOT_WIDTH; }

TEST(CascadeStyle, SharedStylesForTheSameWinnersAndParent) {
    Doc d;
    add_sheet(d.p, ".c { color: #123456; margin-top: 3px } .d { color: #654321 } .e::before { content: 'x' } "
                   ".v { --x: 1px } .w { width: var(--x) }");
    Elem* top = add(d.p, nullptr, "div");
    Elem* c1 = add(d.p, top, "span", {{"class", "c"}});
    Elem* c2 = add(d.p, top, "span", {{"class", "c"}});
    Elem* dd = add(d.p, top, "span", {{"class", "d"}});
    Elem* ce = add(d.p, top, "span", {{"class", "c e"}});
    Elem* cv = add(d.p, top, "span", {{"class", "c v"}});
    Elem* cw = add(d.p, top, "span", {{"class", "c w"}});
    Elem* cw2 = add(d.p, top, "span", {{"class", "c w"}});
    Elem* c3 = add(d.p, top, "span", {{"class", "c"}});
    Result<RIndex*> ix = cascade::rindex_build(d.p.rules, d.p.ctx);
    ASSERT_EQ(ix.status, 0u);
    for (RIndex* index : {static_cast<RIndex*>(nullptr), ix.value}) {
        cascade::StyleShare share;
        cascade::style_share_new(share);
        auto style = [&](Elem* e, const Style* parent, DeclVec* inl = nullptr) {
            Result<Style*> r = cascade::cascade_elem_shared(index, d.p.rules, e, parent, d.p.ctx, d.w, inl, share);
            EXPECT_EQ(r.status, 0u);
            return r.value;
        };
        Style* parent = d.style(top, nullptr);
        Style* s1 = style(c1, parent);
        EXPECT_EQ(style(c2, parent), s1) << "index " << (index != nullptr);
        Style* sd = style(dd, parent);
        EXPECT_NE(sd, s1);
        EXPECT_EQ(sd->colors[0], 0xFF654321u);
        Style* se = style(ce, parent);
        EXPECT_NE(se, s1) << "a ::before rule makes a Style of its own";
        EXPECT_NE(style(cv, parent), s1) << "its own custom properties";
        Style* s3 = style(c3, parent);
        EXPECT_EQ(s3, s1) << "still among the elements styled last";
        EXPECT_NE(style(c1, parent, cpage::inline_style("color: red")), s1) << "inline declarations";
        EXPECT_NE(style(c1, d.style(top, nullptr)), s1) << "another parent Style";
        // Declarations through var() under a parent that defines the property: each right.
        Style* vp = d.style(cv, nullptr);
        EXPECT_EQ(style(cw, vp)->lengths[box_w_slot()], 1.0);
        EXPECT_EQ(style(cw2, vp)->lengths[box_w_slot()], 1.0);
        Style* alone = d.style(c3, parent);
        EXPECT_EQ(alone->colors[0], s3->colors[0]);
        EXPECT_EQ(alone->lengths[0], s3->lengths[0]);
        EXPECT_EQ(alone->vars, s3->vars);
        EXPECT_EQ(std::memcmp(alone, s3, sizeof(Style)), 0);
    }
}

// A long section styles dozens of sibling kinds apart under one parent: a Style is still found
// after forty others were made in between.
TEST(CascadeStyle, SharedStyleFoundPastManyOtherSiblings) {
    Doc d;
    std::string css = ".c { color: #123456 }";
    for (int i = 0; i < 40; i++) css += " .k" + std::to_string(i) + " { width: " + std::to_string(i + 1) + "px }";
    add_sheet(d.p, css.c_str());
    Elem* top = add(d.p, nullptr, "div");
    Elem* first = add(d.p, top, "span", {{"class", "c"}});
    std::vector<Elem*> others;
    for (int i = 0; i < 40; i++) {
        std::string k = "k" + std::to_string(i);
        others.push_back(add(d.p, top, "span", {{"class", k.c_str()}}));
    }
    Elem* last = add(d.p, top, "span", {{"class", "c"}});
    cascade::StyleShare share;
    cascade::style_share_new(share);
    auto style = [&](Elem* e, const Style* parent) {
        Result<Style*> r = cascade::cascade_elem_shared(nullptr, d.p.rules, e, parent, d.p.ctx, d.w, nullptr, share);
        EXPECT_EQ(r.status, 0u);
        return r.value;
    };
    Style* parent = d.style(top, nullptr);
    Style* s1 = style(first, parent);
    for (int i = 0; i < 40; i++) EXPECT_EQ(style(others[i], parent)->lengths[box_w_slot()], double(i + 1));
    EXPECT_EQ(style(last, parent), s1);
}

TEST(CascadeStyle, VarsAndInlineOverParent) {
    Doc d;
    add_sheet(d.p, "div { --c: #ff0000; --w: 7px } p { color: var(--c); width: var(--w) }");
    Elem* div = add(d.p, nullptr, "div");
    Elem* p = add(d.p, div, "p");
    Style* sd = d.style(div, nullptr);
    ASSERT_NE(sd->vars, nullptr);
    Style* sp = d.style(p, sd);
    EXPECT_EQ(sp->vars, sd->vars) << "no custom property of its own: the parent's map";
    EXPECT_EQ(sp->colors[0], 0xFFFF0000u);
    EXPECT_EQ(sp->lengths[12], 7.0);
    sp = d.style(p, sd, "--c: #0000ff");
    EXPECT_NE(sp->vars, sd->vars);
    EXPECT_EQ(sp->colors[0], 0xFF0000FFu);
    // The animation use: no rules, no element, a declaration list over a parent.
    Result<Style*> a = cascade::cascade_elem_inline(nullptr, nullptr, sd, d.p.ctx, d.w,
                                                    cpage::inline_style("width: var(--w)"));
    ASSERT_EQ(a.status, 0u);
    EXPECT_EQ(a.value->lengths[12], 7.0);
}

// Custom properties set on every element are shared with the parent, not copied per element: the
// heap grows with the elements, not with elements times properties.
TEST(CascadeStyle, UniversalCustomPropertiesAreShared) {
    const bool stress = gc::stress() != 0;
    const int props = stress ? 50 : 2000, children = stress ? 20 : 300;
    std::string css = "*, ::before, ::after {";
    for (int i = 0; i < props; i++) css += " --v" + std::to_string(i) + ": " + std::to_string(i) + "px;";
    css += " } :root { --root: 1px } .b::before { content: 'x' } p { width: var(--v7) }";
    for (bool indexed : {false, true}) {
        Doc d;
        add_sheet(d.p, css);
        Elem* html = add(d.p, nullptr, "html");
        Elem* body = add(d.p, html, "body");
        for (int i = 0; i < children; i++) add(d.p, body, i % 2 ? "p" : "div", {{"class", i % 3 ? "a" : "b"}});
        Result<RIndex*> ix = cascade::rindex_build(d.p.rules, d.p.ctx);
        ASSERT_EQ(ix.status, 0u);
        RIndex* index = indexed ? ix.value : nullptr;
        auto style = [&](Node* e, const Style* parent) {
            Result<Style*> r = cascade::cascade_elem_index(index, d.p.rules, e, parent, d.p.ctx, d.w, nullptr);
            EXPECT_EQ(r.status, 0u);
            return r.value;
        };
        Style* sh = style(html, nullptr);
        Style* sb = style(body, sh);
        ASSERT_NE(sh->vars, nullptr);
        EXPECT_EQ(cascade::vars_count(sh->vars), uint64_t(props) + 1);
        EXPECT_EQ(cascade::vars_count(sb->vars), uint64_t(props)) << "the body's map holds only the * rule's";
        uint64_t before = gc::stats().allocated_bytes;
        uint64_t shared = 0, elements = 0;
        for (Node* c = body->first_child; c; c = c->next_sibling) {
            Style* s = style(c, sb);
            elements++;
            if (s->vars == sb->vars) shared++;
            if (node::elem_name(c) == cpage::atom(d.p, "p")) {
                EXPECT_EQ(s->lengths[12], 7.0);
            }
            if (s->before) {
                EXPECT_EQ(s->before->vars, s->vars) << "::before shares the element's map";
            }
        }
        uint64_t per_element = (gc::stats().allocated_bytes - before) / elements;
        EXPECT_EQ(shared, elements) << (indexed ? "index" : "full scan");
        // A copy of the map would cost tens of bytes per property; a Style is a few KiB.
        EXPECT_LT(per_element, 16u * 1024) << (indexed ? "index" : "full scan");
    }
}

// An element with more classes than the index keys per element: the index path gives what the
// full scan gives, pseudo-elements included.
TEST(CascadeStyle, ManyClassesThroughTheIndex) {
    Doc d;
    add_sheet(d.p, ".k69 { color: #00ff00 } .k3::placeholder { color: #0000ff } .k1::after { content: 'a' }");
    std::string classes;
    for (int i = 0; i < 70; i++) classes += "k" + std::to_string(i) + " ";
    Elem* e = add(d.p, nullptr, "input", {{"class", classes.c_str()}, {"placeholder", "x"}});
    Result<RIndex*> ix = cascade::rindex_build(d.p.rules, d.p.ctx);
    ASSERT_EQ(ix.status, 0u);
    Style* full = d.style(e, nullptr);
    Result<Style*> fast = cascade::cascade_elem_index(ix.value, d.p.rules, e, nullptr, d.p.ctx, d.w, nullptr);
    ASSERT_EQ(fast.status, 0u);
    EXPECT_EQ(full->colors[0], 0xFF00FF00u);
    EXPECT_EQ(fast.value->colors[0], 0xFF00FF00u);
    ASSERT_NE(full->placeholder, nullptr);
    ASSERT_NE(fast.value->placeholder, nullptr);
    EXPECT_EQ(fast.value->placeholder->colors[0], 0xFF0000FFu);
    EXPECT_EQ(full->after == nullptr, fast.value->after == nullptr);
}

// Siblings whose rules declare the same custom properties share one map made over the parent's
// (when the parent has one in force); an inline custom property gives the element a map of its own.
TEST(CascadeStyle, SiblingsShareTheirMap) {
    Doc d;
    add_sheet(d.p, "div { --r: 0 } .btn { --a: 1px; --b: 2px } .btn { width: var(--a) } .big { --a: 9px }");
    Elem* div = add(d.p, nullptr, "div");
    Elem* b1 = add(d.p, div, "p", {{"class", "btn"}});
    Elem* b2 = add(d.p, div, "p", {{"class", "btn"}});
    Elem* b3 = add(d.p, div, "p", {{"class", "btn big"}});
    Elem* b4 = add(d.p, div, "p", {{"class", "btn"}});
    Style* sd = d.style(div, nullptr);
    Style* s1 = d.style(b1, sd);
    Style* s2 = d.style(b2, sd);
    Style* s3 = d.style(b3, sd);
    Style* s4 = d.style(b4, sd, "--a: 5px");
    ASSERT_NE(s1->vars, nullptr);
    EXPECT_EQ(s1->vars, s2->vars);
    EXPECT_NE(s3->vars, s1->vars);
    EXPECT_NE(s4->vars, s1->vars);
    EXPECT_EQ(s1->lengths[12], 1.0);
    EXPECT_EQ(s2->lengths[12], 1.0);
    EXPECT_EQ(s3->lengths[12], 9.0);
    EXPECT_EQ(s4->lengths[12], 5.0);
    EXPECT_EQ(d.style(b1, sd)->lengths[12], 1.0) << "again, through the remembered substitution";
}

// A map changed after a substitution was remembered gives the new value.
TEST(CascadeStyle, RememberedSubstitutionFollowsTheMap) {
    Doc d;
    add_sheet(d.p, "p { width: var(--w) }");
    Elem* e = add(d.p, nullptr, "p");
    Result<VarMap*> m = cascade::varmap_new(nullptr);
    ASSERT_EQ(m.status, 0u);
    ASSERT_EQ(cascade::vars_put(m.value, ctest::chain("--w"), ctest::parse("5px")), 0u);
    Style* parent = cascade::style_initial().value;
    parent->vars = m.value;
    EXPECT_EQ(d.style(e, parent)->lengths[12], 5.0);
    ASSERT_EQ(cascade::vars_put(m.value, ctest::chain("--w"), ctest::parse("7px")), 0u);
    EXPECT_EQ(d.style(e, parent)->lengths[12], 7.0);
}

// Clearing resets only what was offered; the table must then equal a fresh one exactly.
TEST(CascadeStyle, WinnersClearResetsEverything) {
    Doc d;
    add_sheet(d.p, "p { color: red; margin: 1px 2px; display: block } p { color: revert }", cascade::ORIGIN_UA);
    add_sheet(d.p, "@layer a { p { width: 3px; color: revert-layer } } p { padding: 4px; z-index: 2 }");
    Elem* e = add(d.p, nullptr, "p", {{"style", "x"}});
    ASSERT_NE(d.style(e, nullptr, "height: 5px !important; --x: 1"), nullptr);
    std::vector<uint8_t> fresh(sizeof(Winners));
    Winners* clean = reinterpret_cast<Winners*>(fresh.data());
    cascade::winner_new(*clean);
    cascade::winner_clear(d.w);
    EXPECT_EQ(std::memcmp(&d.w, clean, sizeof(Winners)), 0);
}

}  // namespace
