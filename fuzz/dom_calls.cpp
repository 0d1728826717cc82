// Runs random sequences of DOM calls from script over a small document: each three bytes pick a
// method and two nodes of a pool (the document, its elements, texts, a fragment and whatever the
// calls create). Every call may throw; afterwards the tree must still be a tree: every child's
// parent link names its parent, sibling links agree, child counts are right and no node is its
// own ancestor.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bindings/dom/dom.h"
#include "html/driver.h"
#include "js_bed.h"

namespace {

const char* const OPS[] = {
    "a.appendChild(b)",        "a.insertBefore(b, c)",    "a.replaceChild(b, c)", "a.removeChild(b)",
    "a.remove()",              "n.push(a.cloneNode(true))", "a.before(b, c)",     "a.after(b, 'x', c)",
    "a.append(b, c)",          "a.prepend(c, b)",         "a.replaceChildren(b, c)", "a.replaceWith(b, c)",
    "a.normalize()",           "a.isEqualNode(b)",        "a.contains(b)",        "a.compareDocumentPosition(b)",
    "a.textContent = 'q'",     "n.push(a.querySelectorAll('*')[0])", "n.push(document.createElement('p'))",
    "n.push(document.createTextNode('t'))", "a.data = 'dd'",        "a.appendData('z')",
    "n.push(document.createDocumentFragment())", "a.closest('div')", "a.matches('p, div')",
    "a.insertAdjacentElement('beforebegin', b)", "a.insertAdjacentElement('afterbegin', b)",
    "a.insertAdjacentElement('beforeend', b)", "a.insertAdjacentElement('afterend', b)",
    "a.insertAdjacentHTML('afterend', '<i>1</i><b>2</b>')", "a.insertAdjacentText('afterbegin', 'w')",
    "a.innerHTML = '<p>q<template><i>t</i></template></p><table><td>c'", "a.innerHTML = a.innerHTML + b.innerHTML",
    "a.setAttribute('class', 'x y x')", "a.classList.toggle('y')", "a.classList.replace('x', 'z')",
    "a.toggleAttribute('h')", "a.removeAttribute('class')", "n.push(a.firstChild)", "document.title = 'T'",
    // Live collections and Attr nodes (an Attr in the pool reaches every other call as a, b or c).
    "n.push(a.childNodes[1])", "n.push(a.children.item(0))", "Object.keys(a.children).length",
    "for (var k = a.childNodes, j = 0; k.length && j < 8; j++) a.removeChild(k[0])",
    "n.push(document.getElementsByTagName('p')[1])", "n.push(a.getElementsByClassName(' y x ').item(0))",
    "n.push([...a.querySelectorAll('p')].pop())", "a.children.namedItem('a')", "Object.getOwnPropertyNames(a.attributes)",
    "n.push(a.attributes[0])", "n.push(a.getAttributeNode('class'))", "n.push(document.createAttribute('class'))",
    "a.setAttributeNode(b)", "a.removeAttributeNode(b)", "a.attributes.setNamedItem(b)",
    "a.attributes.removeNamedItem('class')", "a.value = 'x z'", "n.push(a.ownerElement)",
};
constexpr uint32_t NOPS = sizeof(OPS) / sizeof(OPS[0]);

// Walks the subtree of root checking its links; aborts on the first broken one.
void check_tree(Node* root, uint64_t limit) {
    uint64_t seen = 0;
    for (Node* n = root; n;) {
        if (++seen > limit) abort();  // more nodes than were ever made: a cycle
        uint32_t count = 0;
        Node* prev = nullptr;
        for (Node* c = n->first_child; c; c = c->next_sibling) {
            if (c->parent != n || c->prev_sibling != prev) abort();
            if (c->kind == node::KIND_DOCUMENT) abort();
            prev = c;
            if (++count > limit) abort();
        }
        if (prev != n->last_child || count != n->child_count) abort();
        if (n->first_child) {
            n = n->first_child;
            continue;
        }
        while (n != root && !n->next_sibling) n = n->parent;
        if (n == root) break;
        n = n->next_sibling;
    }
}

struct Bed {
    js_host::Host* js;
    ParseRun run;
    ParseRun frag;  // the fragment parser of innerHTML and insertAdjacentHTML
    domjs::DomHost host;
    struct {
        interp::NativeFn code;
        const interp::NativeHook* next;
    } chain;
};

Result<uint64_t> chain_native(val::Realm* realm, uint64_t id, uint64_t this_v, interp::Args* args, uint64_t nt,
                              const interp::NativeHook* self) {
    const auto* c = reinterpret_cast<const decltype(Bed::chain)*>(self);
    if (id >= domjs::NID_DOM_FIRST && id < domjs::NID_DOM_END) return domjs::dom_native(realm, id, this_v, args, nt);
    return c->next->code(realm, id, this_v, args, nt, c->next);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Bed* b = nullptr;
    if (!b) {
        js_bed::stack_room();
        b = new Bed();
        b->js = js_host::host_open(1);
        if (!b->js) abort();
        b->chain = {&chain_native, b->js->ctx.host_native_hook};
        b->js->ctx.host_native_hook = reinterpret_cast<const interp::NativeHook*>(&b->chain);
    }
    if (size > 3000) return 0;
    if (!js_host::host_new_realm(*b->js)) return 0;
    driver::run_new(b->run);
    if (!driver::run_init(b->run)) abort();
    static const char HTML[] = "<div id=a><p>x</p><p>y<b>z</b></p></div><span>s</span><!--c-->";
    driver::run_text_out_bytes(b->run, reinterpret_cast<const uint8_t*>(HTML), sizeof HTML - 1);
    if (driver::run_document_build(b->run) != driver::BUILD_OK) abort();
    domjs::host_new(b->host);
    domjs::host_init(b->host, &driver::run_names(b->run));
    domjs::host_set_document(b->host, driver::run_document(b->run));
    driver::run_new(b->frag);
    if (!driver::run_init(b->frag)) abort();
    domjs::host_set_fragment_parser(b->host, &b->frag);
    const Result<uint8_t> installed = domjs::install_dom(b->host, b->js->realm);
    if (!installed.ok() || installed.value != 1) abort();
    domjs::host_mut_on(b->host, 0);
    std::string s =
        "var n = [document, document.documentElement, document.body, document.getElementById('a'), "
        "document.querySelector('p'), document.querySelector('b'), document.body.lastChild, "
        "document.createTextNode('t'), document.createDocumentFragment(), document.createElement('div')];\n";
    for (size_t i = 0; i + 2 < size; i += 3) {
        const uint32_t op = data[i] % NOPS;
        s += "try { var a = n[" + std::to_string(data[i + 1] % 16) + " % n.length], b = n[" +
             std::to_string(data[i + 2] % 16) + " % n.length], c = n[" + std::to_string((data[i + 1] >> 4) % 16) +
             " % n.length]; " + OPS[op] + "; } catch (e) {}\n";
    }
    b->js->steps = js_bed::STEPS * 10;
    b->js->ms = js_bed::DEADLINE_MS * 5;
    (void)js_host::host_run_script(*b->js, s);
    check_tree(driver::run_document(b->run), 1000000);
    domjs::host_free(b->host);
    driver::run_free(b->frag);
    driver::run_free(b->run);
    return 0;
}
