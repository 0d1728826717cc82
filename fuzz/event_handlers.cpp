// Arbitrary text as an event-handler attribute: the first byte picks the attribute and the way it
// is set (in the markup, by setAttribute or by the handler property read back), the rest is the
// handler's body. The handler is compiled when its event fires: by a click, by dispatchEvent with
// a bubbling event from a child, and by the error and load events of window and body. Every
// compile error, throw or budget stop must leave the page usable: a later script still runs.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "script_page.h"

namespace {

const char* const ATTRS[] = {"onclick", "onx", "oninput", "onerror", "onload", "onfocus", "oncustom", "onkeydown"};
constexpr uint32_t NATTRS = sizeof(ATTRS) / sizeof(ATTRS[0]);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4000) return 0;
    script_page::Bed& b = script_page::bed();
    const char* attr = ATTRS[data[0] % NATTRS];
    const uint32_t how = (data[0] >> 3) % 3;
    const std::string text = script_page::literal(data + 1, size - 1);
    std::string html = "<!doctype html><body><div id=t><i id=c>x</i></div><p id=q>q</p></body>";
    if (how == 2) {
        // The text in the markup itself, every byte but letters and digits as a character reference.
        std::string in;
        for (size_t i = 1; i < size; i++) {
            const uint8_t c = data[i];
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) in += char(c);
            else in += "&#" + std::to_string(c ? c : 0xFFFD) + ";";
        }
        html = "<!doctype html><body " + std::string(attr) + "=\"" + in + "\"><div id=t " + attr + "=\"" + in +
               "\"><i id=c>x</i></div><p id=q>q</p></body>";
    }
    if (!script_page::load(b, html)) return 0;
    std::string s = "var t = document.getElementById('t'), c = document.getElementById('c'), T = " + text + ";\n";
    if (how != 2)
        s += "try { t.setAttribute('" + std::string(attr) + "', T); document.body.setAttribute('" + std::string(attr) +
             "', T); } catch (e) {}\n";
    if (how == 1) s += "try { var h = t." + std::string(attr) + "; t." + attr + " = h; } catch (e) {}\n";
    const std::string type = std::string(attr).substr(2);
    s += "try { t.dispatchEvent(new MouseEvent('click', {bubbles: true})); } catch (e) {}\n"
         "try { c.dispatchEvent(new Event('" + type + "', {bubbles: true, cancelable: true})); } catch (e) {}\n"
         "try { t.dispatchEvent(new CustomEvent('" + type + "', {detail: T})); } catch (e) {}\n"
         "try { document.body.dispatchEvent(new Event('" + type + "')); } catch (e) {}\n"
         "try { window.dispatchEvent(new Event('" + type + "')); } catch (e) {}\n"
         "try { t.removeAttribute('" + std::string(attr) + "'); t.dispatchEvent(new MouseEvent('click', {bubbles: true})); } catch (e) {}\n";
    (void)script_page::run(b, s);
    // The page must still answer a plain script once the handlers ran (they may have emptied it).
    if (script_page::run(b, "document.createElement('p').textContent = 'later'").find("EVAL later") ==
        std::string::npos)
        abort();
    return 0;
}
