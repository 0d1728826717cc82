// A page of dom_bed with a fragment parser of its own, as the script machine gives every
// document: markup set by script (innerHTML, insertAdjacentHTML) is parsed there.
#pragma once

#include <string>

#include "bindings/dom/dom_bed.h"
#include "html/driver.h"

namespace dom_bed {

struct MarkupPage : Page {
    ParseRun frag{};
    explicit MarkupPage(const std::string& html, Tier t = Tier::TREE) : Page(html, t) {
        driver::run_new(frag);
        EXPECT_TRUE(driver::run_init(frag));
        driver::run_scripting_set(frag, 1);
        domjs::host_set_fragment_parser(host, &frag);
    }
    ~MarkupPage() {
        host.fragment_parser = nullptr;
        driver::run_free(frag);
    }
};

struct Case {
    const char* name;
    const char* src;
    const char* want;
};

}  // namespace dom_bed
