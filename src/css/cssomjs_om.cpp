// Sheets edited from script as the page reads them: the rule list that applies for an owner.
#include "css/cssomjs.h"
#include "html/node.h"

namespace cssomjs {

uint32_t om_eintragen(Sheet* s, CssTokens& t, CpBuf& scratch) {
    // The page reads the entries of style elements only; a link's sheet is its fetched text.
    if (!s || !s->owner || s->owner->kind != node::KIND_ELEM || is_stylesheet_link(s->owner)) return STATUS_OK;
    Cv* list = nullptr;
    if (s->aus) {
        Result<Cv*> empty = cv::list_new();
        if (empty.status) return empty.status;
        list = empty.value;
    } else {
        Result<Cv*> rules = sheet_regeln(s, t, scratch);
        if (rules.status) return rules.status;
        list = rules.value;
    }
    if (!list) return STATUS_OK;
    gc::set(list, &list->value, s->quelle);
    cv::om_set(s->owner, list);
    return STATUS_OK;
}

Cv* om_fuer(const Node* owner, const CpBuf& text) {
    Cv* list = cv::om_get(const_cast<Node*>(owner));
    if (!list || node::chain_len(list->value) != text.len) return nullptr;
    ChainCursor cur;
    node::lauf_start(cur, list->value);
    for (uint64_t i = 0; i < text.len; i++)
        if (node::lauf_zeichen(cur) != text.ptr[i]) return nullptr;
    return list;
}

}  // namespace cssomjs
