// Test helper of the paint-order and display-list tests: small box trees built by hand, each box
// with its own initial Style, element boxes with an element node, names for readable tables.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "css/cascade_style.h"
#include "html/node.h"
#include "layout/box.h"
#include "foundation/gc.h"

namespace ptree {

struct Tree {
    Box* root = nullptr;  // registered as a collector root
    std::map<const Box*, std::string> names;

    Tree() {
        EXPECT_EQ(node::types_init(), 0u);
        EXPECT_EQ(gc::root_add(&root), 0u);
    }
    ~Tree() { gc::root_remove(&root); }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    // An element box (paints) or, with elem false, an anonymous one; under parent, or the root.
    Box* add(Box* parent, const std::string& name, int32_t kind = box::KIND_BLOCK, bool elem = true) {
        Result<Style*> s = cascade::style_initial();
        EXPECT_EQ(s.status, 0u);
        Node* n = nullptr;
        if (elem) {
            Result<Elem*> e = node::elem_new(1, 0);
            EXPECT_EQ(e.status, 0u);
            n = e.value;
        }
        Result<Box*> b = box::box_new(kind, s.value, n);
        EXPECT_EQ(b.status, 0u);
        if (parent) EXPECT_EQ(box::box_add(parent, b.value), 0u);
        else root = b.value;
        names[b.value] = name;
        return b.value;
    }
    // A text box under parent holding `text`, with one run per (x, y, w) and the box's Style.
    Box* text(Box* parent, const std::string& name, const std::u32string& text) {
        Result<Chain*> c = node::chain_new();
        EXPECT_EQ(c.status, 0u);
        for (char32_t ch : text) EXPECT_EQ(node::chain_push(c.value, uint32_t(ch)).status, 0u);
        Result<Text*> t = node::text_new(c.value);
        EXPECT_EQ(t.status, 0u);
        Result<Style*> s = cascade::style_initial();
        Result<Box*> b = box::box_new(box::KIND_TEXT, s.value, t.value);
        EXPECT_EQ(b.status, 0u);
        if (parent) {
            EXPECT_EQ(box::box_add(parent, b.value), 0u);
            gc::set(t.value, &t.value->parent, parent->node);
        }
        names[b.value] = name;
        return b.value;
    }
    // Appends a run of `owner`'s text box to holder's runs.
    TextRun* run(Box* holder, Box* text_box, uint32_t start, uint32_t count, double x, double y, double w) {
        if (!holder->runs) {
            Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
            EXPECT_EQ(v.status, 0u);
            gc::set(holder, &holder->runs, v.value);
        }
        Result<TextRun*> r = box::textrun_new(text_box, text_box->style);
        EXPECT_EQ(r.status, 0u);
        r.value->start = start;
        r.value->count = count;
        r.value->x = x;
        r.value->y = y;
        r.value->w = w;
        EXPECT_EQ(gc::vec_push_ref(holder->runs, r.value), 0u);
        return r.value;
    }
    std::string name(const Box* b) const {
        auto it = names.find(b);
        return it == names.end() ? "?" : it->second;
    }
};

inline void geo(Box* b, double x, double y, double w, double h) {
    b->x = x;
    b->y = y;
    b->w = w;
    b->h = h;
}
inline void pos(Box* b, uint32_t position, double z = 0, bool z_auto = true) {
    b->style->position = position;
    b->style->z_index = z;
    b->style->z_auto = z_auto ? 1 : 0;
}

}  // namespace ptree
