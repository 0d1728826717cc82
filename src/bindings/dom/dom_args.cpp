// The arguments WebIDL requires of the DOM's methods and constructors: a call with fewer throws
// a TypeError before the member runs, whatever the member would make of the missing ones.
#include "bindings/dom/dom.h"

namespace domjs {

namespace {

struct Need {
    uint64_t id;
    uint8_t count;
};

// By native id; an id that several members share is listed only when all of them require at
// least the count. Optional and variadic arguments count for nothing.
constexpr Need NEEDS[] = {
    {40000, 1},  // getElementById
    {40001, 1},  // querySelector (document)
    {40002, 1},  // querySelectorAll (document)
    {40003, 1},  // createElement
    {40004, 1},  // createTextNode
    {40005, 1},  // getElementsByTagName (document)
    {40006, 1},  // getElementsByClassName (document)
    {40007, 1},  // createComment
    {40009, 2},  // createElementNS
    {40020, 1},  // appendChild
    {40021, 1},  // removeChild
    {40022, 2},  // insertBefore
    {40023, 2},  // replaceChild
    {40025, 1},  // contains
    {40028, 1},  // querySelector
    {40029, 1},  // querySelectorAll
    {40030, 1},  // matches
    {40031, 1},  // closest
    {40032, 1},  // getElementsByTagName
    {40033, 1},  // getElementsByClassName
    {40040, 1},  // getAttribute
    {40041, 2},  // setAttribute
    {40042, 1},  // removeAttribute
    {40043, 1},  // hasAttribute
    {40045, 2},  // insertAdjacentText
    {40046, 2},  // insertAdjacentHTML
    {40047, 2},  // insertAdjacentElement
    {40048, 1},  // toggleAttribute
    {40050, 2},  // substringData
    {40051, 1},  // appendData
    {40052, 2},  // insertData
    {40053, 2},  // deleteData
    {40054, 3},  // replaceData
    {40146, 1},  // importNode
    {40164, 2},  // createDocument
    {40165, 3},  // createDocumentType
    {40166, 1},  // adoptNode
    {40300, 2},  // addEventListener
    {40301, 2},  // removeEventListener
    {40302, 1},  // dispatchEvent
    {40306, 1},  // the Event constructor and the interfaces that share it
    {40309, 1},  // initEvent
    {40500, 1},  // CSSStyleDeclaration getPropertyValue
    {40501, 2},  // CSSStyleDeclaration setProperty
    {40502, 1},  // CSSStyleDeclaration removeProperty
    {40505, 1},  // CSSStyleDeclaration getPropertyPriority
    {40509, 1},  // CSSStyleDeclaration item
    {40602, 1},  // DOMTokenList toggle
    {40603, 1},  // DOMTokenList contains
    {40605, 1},  // DOMTokenList item
    {40609, 2},  // DOMTokenList replace
    {40724, 1},  // getElementById (fragment)
    {40728, 1},  // isSameNode
    {40731, 1},  // isEqualNode
    {40742, 2},  // createProcessingInstruction
    {40743, 1},  // createAttribute
    {40744, 2},  // createAttributeNS
    {40745, 2},  // getElementsByTagNameNS (document)
    {40746, 2},  // getElementsByTagNameNS
    {40747, 1},  // getElementsByName
    {40748, 3},  // setAttributeNS
    {40749, 2},  // getAttributeNS
    {40750, 2},  // hasAttributeNS
    {40751, 2},  // removeAttributeNS
    {40752, 1},  // splitText
    {40753, 1},  // createNodeIterator
    {40790, 1},  // CustomEvent
    {40792, 1},  // initCustomEvent
    {40952, 1},  // compareDocumentPosition
};

constexpr bool sorted() {
    for (uint64_t i = 1; i < sizeof NEEDS / sizeof NEEDS[0]; i++)
        if (NEEDS[i - 1].id >= NEEDS[i].id) return false;
    return true;
}
static_assert(sorted(), "NEEDS is searched by halves");

}  // namespace

uint64_t args_required(uint64_t id) {
    // The table is short and sorted; a binary search keeps the dispatcher's path flat.
    uint64_t lo = 0, hi = sizeof NEEDS / sizeof NEEDS[0];
    while (lo < hi) {
        const uint64_t mid = (lo + hi) / 2;
        if (NEEDS[mid].id == id) return NEEDS[mid].count;
        if (NEEDS[mid].id < id) lo = mid + 1;
        else hi = mid;
    }
    return 0;
}

Result<uint64_t> too_few_args(Realm* realm, uint64_t need) {
    char text[] = "too few arguments: 0 required";
    text[19] = char('0' + need % 10);
    return type_err(realm, text, sizeof text - 1);
}

}  // namespace domjs
