/*
 * Fills the input script slot; text without a length counts as empty.
 */
#include "bindings/script/script_eingabe.h"

#include "bindings/events/kanal.h"

namespace script {

void eingabe_bereit() {
    domjs::EingabeSkript& s = domjs::eingabe_skript;
    if (s.text && s.n) return;
    s = {EINGABE, EINGABE_LEN};
}

}  // namespace script
