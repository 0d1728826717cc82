// Test helper: parse a text through the parse run and dump or serialise the result.
#pragma once
#include <string>

#include "html/api.h"
#include "html/driver.h"
#include "html/writer.h"

// Owns one run from setup to release. Nodes reached through it must not be used after it is
// destroyed.
struct Parsed {
    ParseRun* run;
    uint32_t result;

    // Inputs are set before the build, and a null context means a document parse. The build status
    // is only stored in result, so a test that cares must check it.
    explicit Parsed(const std::string& text, const char* context = nullptr, uint8_t scripting = 0) {
        run = new ParseRun;
        driver::run_new(*run);
        if (!driver::run_init(*run)) std::abort();
        if (context) driver::run_context_out_bytes(*run, reinterpret_cast<const uint8_t*>(context), strlen(context));
        driver::run_scripting_set(*run, scripting);
        driver::run_text_out_bytes(*run, reinterpret_cast<const uint8_t*>(text.data()), text.size());
        result = driver::run_document_build(*run);
    }
    // The tree is released before the run that holds it is freed.
    ~Parsed() {
        driver::run_tree_release(*run);
        driver::run_free(*run);
        delete run;
    }
    // A copy would share the pointer and free the run twice.
    Parsed(const Parsed&) = delete;
    Parsed& operator=(const Parsed&) = delete;

    Names& names() { return driver::run_names(*run); }
    Document* doc() { return driver::run_document(*run); }
    TreeBuilder& tree() { return driver::run_tree(*run); }

    std::string dump() {
        Buf b;
        mem::buf_init(b);
        writer::subtree_write(names(), driver::run_root(*run), b);
        std::string s(reinterpret_cast<const char*>(b.ptr), b.len);
        mem::buf_free(b);
        return s;
    }
    // Inner HTML of the body (or of the fragment root).
    std::string body_html() {
        Node* root = driver::run_root(*run);
        Node* n = root;
        // For a document, takes the second element child of the first element, which is body after
        // head. A fragment root is used directly.
        if (root->kind == node::KIND_DOCUMENT) {
            Elem* html = api::dom_child_elem_at(root, 0);
            n = api::dom_child_elem_at(html, 1);
        }
        Buf b;
        mem::buf_init(b);
        api::dom_inner_html(n, names(), b);
        std::string s(reinterpret_cast<const char*>(b.ptr), b.len);
        mem::buf_free(b);
        return s;
    }
};
