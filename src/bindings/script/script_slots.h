// The slots through which the bindings above the engine join the script machine: the installers
// of the DOM core, network, window and media bindings in their fixed order, the DOM bindings'
// native dispatcher, the event bindings' dispatch of a simple event, and the built-in prelude. A
// slot stays empty while its bindings do not exist; the machine then skips that step.
#pragma once
#include <cstdint>

#include "foundation/result.h"
#include "js/interp/interp.h"

struct ScriptMachine;
struct Node;

namespace script {

// Installs one family of bindings into a document's new realm; status 1 when memory ran out.
using InstallFn = uint32_t (*)(ScriptMachine& m, val::Realm* realm);
// Serves a NativeId from 30,000 up that the timers did not take.
using HostNativeFn = Result<uint64_t> (*)(ScriptMachine& m, val::Realm* realm, uint64_t id, uint64_t this_v,
                                          interp::Args* args, uint64_t new_target);

struct InstallerSlots {
    InstallFn dom;    // Node, Element, Document and the rest of the DOM core
    InstallFn net;    // fetch, XMLHttpRequest, URL, storage
    InstallFn web;    // the window Web APIs and their polyfills
    InstallFn media;  // canvas and media
    HostNativeFn native;
};
extern InstallerSlots installer_slots;

// Dispatches an event of a type at a target (not cancelable); status 1 when memory ran out.
using FireFn = uint32_t (*)(ScriptMachine& m, val::Realm* realm, Node* target, const char* type, uint8_t bubbles);
struct EventSlot {
    FireFn fire;
};
extern EventSlot event_slot;

// Hands the text of a style sheet that a script-inserted link brought to the page's style, with
// the sheet's address (the base of its relative addresses).
using SheetFn = void (*)(ScriptMachine& m, const uint8_t* url, uint64_t url_n, const uint8_t* css, uint64_t css_n);
struct StyleSlot {
    SheetFn sheet;
};
extern StyleSlot style_slot;

// Runs the built-in prelude in a document's new realm; the answer is that of script::lauf.
using PreludeFn = uint32_t (*)(ScriptMachine& m);
struct PreludeSlot {
    PreludeFn run;
};
extern PreludeSlot prelude_slot;

}  // namespace script
