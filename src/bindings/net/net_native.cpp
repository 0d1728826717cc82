// The dispatcher of the network natives: ids below 41000 go on to the DOM dispatcher, 41000 to
// 41999 and the IndexedDB ids 44000 to 44206 to their family's handler here.
#include "bindings/net/net.h"

namespace netjs {

Result<uint64_t> net_native(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t new_target) {
    if (id < NID_NET_FIRST) return domjs::dom_native(realm, id, this_v, args, new_target);
    Netz* nz = netz_of(realm);
    if (!nz) return type_err(realm, "in diesem Realm gibt es kein Netz", 33);
    Netz& n = *nz;
    // IndexedDB has no bindings here yet: its ids answer undefined.
    if (id >= NID_IDB_FIRST && id <= NID_IDB_LAST) return {STATUS_OK, val::realm_undefined(realm)};
    // One line per family, by id range; a family without its handler yet answers undefined below.
    //   41000                 fetch_fn     (fetch)
    //   41001-41007           headers_fn   (Headers)
    //   41008, 41040-41044    request_fn   (Request)
    //   41009, 41020-41033    response_fn  (Response)
    //   41050-41063, 41400-41451 misc_fn   (byte buffers, AbortController, AbortSignal, DataView)
    //   41070-41088           pairs_fn     (URLSearchParams, FormData)
    //   41100-41119           xhr_fn       (XMLHttpRequest)
    //   41300-41302           url_fn       (URL)
    //   41200, 41201          cookie_fn    (document.cookie)
    //   every other id        storage_fn   (Web Storage)
    if (id >= NID_HEADERS_CTOR && id <= NID_HEADERS_LAST) return headers_fn(n, realm, id, this_v, args);
    if (id >= NID_PAIRS_FIRST && id <= NID_PAIRS_LAST) return pairs_fn(n, realm, id, this_v, args);
    if (id >= NID_URL_FIRST && id <= NID_URL_LAST) return url_fn(n, realm, id, this_v, args);
    if (id == NID_COOKIE_GET || id == NID_COOKIE_SET) return cookie_fn(n, realm, id, this_v, args);
    if (id >= NID_LOCAL_STORAGE && id <= NID_STORAGE_EVENT_TASK) return storage_fn(n, realm, id, this_v, args);
    if (id == NID_FETCH) return fetch_fn(n, realm, id, this_v, args);
    if (id == NID_REQUEST_CTOR || (id >= NID_REQUEST_METHOD && id <= NID_REQUEST_LAST))
        return request_fn(n, realm, id, this_v, args);
    if (id == NID_RESPONSE_CTOR || (id >= NID_RESPONSE_STATUS && id <= NID_RESPONSE_LAST))
        return response_fn(n, realm, id, this_v, args);
    if ((id >= NID_BUF_BYTE_LENGTH && id <= NID_MISC_LAST) || (id >= NID_MISC2_FIRST && id <= NID_MISC2_LAST))
        return misc_fn(n, realm, id, this_v, args);
    return {STATUS_OK, val::realm_undefined(realm)};
}

}  // namespace netjs
