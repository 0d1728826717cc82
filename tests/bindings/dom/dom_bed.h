// A page for the DOM bindings' tests: the engine's test host with a realm, a document parsed by
// the HTML parser, a DOM host with the bindings installed, and script runs in a chosen tier.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "bindings/dom/dom.h"
#include "bindings/elements/elements.h"
#include "bindings/events/events.h"
#include "foundation/gc.h"
#include "html/driver.h"
#include "js/jit/jit.h"
#include "js/js_host.h"

namespace dom_bed {

enum class Tier { TREE, BC, JIT };

inline const char* tier_name(Tier t) { return t == Tier::TREE ? "tree" : t == Tier::BC ? "bc" : "jit"; }

struct Page;

// DOM ids to the DOM dispatcher, every other host id to the test host's own natives.
struct ChainRec {
    interp::NativeFn code;
    const interp::NativeHook* next;
};

inline Result<uint64_t> chain_native(val::Realm* realm, uint64_t id, uint64_t this_v, interp::Args* args,
                                     uint64_t nt, const interp::NativeHook* self) {
    const ChainRec* c = reinterpret_cast<const ChainRec*>(self);
    if (id >= domjs::NID_DOM_FIRST && id < domjs::NID_DOM_END) return domjs::dom_native(realm, id, this_v, args, nt);
    return c->next->code(realm, id, this_v, args, nt, c->next);
}

struct Page {
    js_host::Host* js = nullptr;
    ParseRun run{};
    domjs::DomHost host;
    ChainRec chain{};
    Tier tier;

    explicit Page(const std::string& html, Tier t = Tier::TREE) : tier(t) {
        jit::jit_installieren();
        const uint32_t threshold = t == Tier::JIT ? 1 : 0xFFFFFFFFu;
        jit::jit_schwelle(threshold);
        jit::jit_schwelle_fn(threshold);
        js = js_host::host_open(t == Tier::TREE ? 0 : 1);
        EXPECT_NE(js, nullptr);
        EXPECT_TRUE(js_host::host_new_realm(*js));
        driver::run_new(run);
        EXPECT_TRUE(driver::run_init(run));
        driver::run_text_out_bytes(run, reinterpret_cast<const uint8_t*>(html.data()), html.size());
        EXPECT_EQ(driver::run_document_build(run), driver::BUILD_OK);
        domjs::host_new(host);
        domjs::host_init(host, &driver::run_names(run));
        domjs::host_set_document(host, driver::run_document(run));
        chain = {&chain_native, js->ctx.host_native_hook};
        js->ctx.host_native_hook = reinterpret_cast<const interp::NativeHook*>(&chain);
        domjs::elements_bind();
        domjs::events_bind();
        const Result<uint8_t> done = domjs::install_dom(host, js->realm);
        EXPECT_EQ(done.status, STATUS_OK);
        EXPECT_EQ(done.value, 1u);
        EXPECT_EQ(domjs::events_install(host, js->realm), STATUS_OK);
    }
    ~Page() {
        js->ctx.host_native_hook = chain.next;
        js->ctx.host = js;
        domjs::host_free(host);
        js_host::host_close(js);
        driver::run_free(run);
        jit::jit_schwelle(jit::SCHWELLE_SCHLEIFE);
        jit::jit_schwelle_fn(jit::SCHWELLE_RUMPF);
    }
    // Runs the script; answers what it printed, or the uncaught error as "THREW name: message".
    std::string run_script(const std::string& src) {
        js->printed.clear();
        js_host::Outcome o = js_host::host_run_script(*js, src);
        if (o.end != js_host::End::COMPLETED) return js->printed + "THREW " + o.name + ": " + o.message;
        return js->printed;
    }
};

}  // namespace dom_bed
