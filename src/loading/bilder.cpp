/*
 * Works through the image store's list of pending sources and hands the bytes found for each to
 * the store. hole_bilder decodes data: sources itself and leaves files and network addresses to
 * bild_holen, which keeps to a limit per fetch and one for the whole stage. The HTTP client is
 * borrowed: its request context is saved before the loop and put back after it. Trace lines leave
 * through sag_hook, and bild_zaehler holds the counts.
 */
#include "loading/bilder.h"

#include "loading/images.h"
#include "http/http.h"
#include "http/https.h"
#include "page/vorrang.h"
#include "loading/stile.h"

namespace tamrel_app {

BildZaehler bild_zaehler;
// Both limits are read while the stage runs, so a new value needs no restart: bild_frist_us at
// each fetch, bild_stufe_us once per call.
uint64_t bild_frist_us = BILD_FRIST_US;
uint64_t bild_stufe_us = BILD_STUFE_US;
void (*sag_hook)(const char* tag, uint64_t tag_len, const int64_t* v, uint32_t n) = nullptr;

// v lives on this stack frame, so a hook must use or copy the numbers before it returns.
void sag(const char* tag, uint64_t tag_len, int64_t a, int64_t b) {
    const int64_t v[2] = {a, b};
    if (sag_hook) sag_hook(tag, tag_len, v, 2);
}

void sag3(const char* tag, uint64_t tag_len, int64_t a, int64_t b, int64_t c) {
    const int64_t v[3] = {a, b, c};
    if (sag_hook) sag_hook(tag, tag_len, v, 3);
}

namespace {

// The client's request context during the image stage: the page initiates, images are the kind.
struct Anlass {
    // Sized by the client's own field, so the whole-buffer copies below fit in both directions.
    uint8_t initiator[sizeof(HttpClient::initiator)];
    uint64_t initiator_len;
    uint8_t initiator_https;
    uint8_t top_nav;
    uint32_t kind;
    uint64_t frist_us;
};

// Has to run before client_set_initiator, which replaces these values.
void anlass_sichern(const HttpClient& c, Anlass& a) {
    mem::mem_copy(a.initiator, c.initiator, sizeof a.initiator);
    a.initiator_len = c.initiator_len;
    a.initiator_https = c.initiator_https;
    a.top_nav = c.top_nav;
    a.kind = c.kind;
    a.frist_us = c.frist_us;
}

// Also brings back the caller's deadline, which bild_holen leaves at 0 after each fetch.
void anlass_zurueck(HttpClient& c, const Anlass& a) {
    mem::mem_copy(c.initiator, a.initiator, sizeof a.initiator);
    c.initiator_len = a.initiator_len;
    c.initiator_https = a.initiator_https;
    c.top_nav = a.top_nav;
    c.kind = a.kind;
    c.frist_us = a.frist_us;
}

// One image's bytes from its own address into body; true when they came (a 200 answer, or a
// readable file of a local page).
bool bild_holen(HttpClient* client, bool page_local, const Url& u, const Buf& addr, uint64_t stage_end, HttpResp& resp,
                Buf& body) {
    body.len = 0;
    if (is_file(u)) {
        char path[url::PATH_CAP + 1];
        // A file: source is read only for a page that is itself local; otherwise the disk is not
        // touched and the image fails.
        return page_local && datei_pfad(u, path, sizeof path) && datei_lesen(path, body);
    }
    if (!client) return false;
    http::resp_reset(resp);
    // The earlier limit wins: with the default values, a fetch begun 50 seconds into the stage
    // gets 10 seconds, not 20.
    const uint64_t frist = http::tap_now_us() + bild_frist_us;
    client->frist_us = frist < stage_end ? frist : stage_end;
    const FetchResult f = http::http_fetch(*client, reinterpret_cast<const uint8_t*>("GET"), 3, addr.ptr, addr.len,
                                           nullptr, 0, nullptr, 0, resp);
    // Cleared so that this image's deadline does not carry over to the next request.
    client->frist_us = 0;
    if (f.err != HttpOk || !f.delivered || resp.status != 200) return false;
    mem::buf_append(body, resp.body.ptr, resp.body.len);
    // A shorter body means the append did not take all bytes, and part of an image must not pass
    // as a whole one.
    return body.len == resp.body.len;
}

}  // namespace

uint64_t hole_bilder(HttpClient* client, const uint8_t* page_url, uint64_t url_n, ImageStore& images) {
    // Reset before the early returns, so the counters describe this call even when nothing is
    // pending.
    bild_zaehler = BildZaehler{};
    const uint64_t n = images::pending_count(images);
    bild_zaehler.pending = n;
    if (n == 0) return 0;
    Url base;
    url::url_new(base);
    // Without a usable base every source counts as failed, but none is entered, so all stay
    // pending.
    if (!adresse_parsen(nullptr, page_url, url_n, base)) {
        bild_zaehler.failed = n;
        return 0;
    }
    const bool page_local = is_file(base);
    HttpResp resp;
    http::resp_new(resp);
    http::resp_reset(resp);
    Anlass anlass{};
    if (client) {
        anlass_sichern(*client, anlass);
        http::client_set_initiator(*client, &base, 0, https::K_IMAGE);
    }
    // The earlier reason is kept and set again after the loop.
    const uint32_t grund = vorrang::vorrang_grund_setzen(vorrang::GRUND_IMAGES);
    Buf key, addr, body;
    mem::buf_init(key);
    mem::buf_init(addr);
    mem::buf_init(body);
    Url u;
    url::url_new(u);
    const uint64_t stage_end = http::tap_now_us() + bild_stufe_us;
    for (uint64_t i = 0; i < n; i++) {
        // A breath may have let the page driver list the pending sources again.
        if (i >= images::pending_count(images)) continue;
        uint64_t len = 0;
        const uint8_t* p = images::pending_at(images, i, &len);
        if (!p || len == 0) continue;
        // Copied because p points into the store, whose pending list can change during the breaths
        // below, while the key is still needed afterwards.
        key.len = 0;
        mem::buf_append(key, p, len);
        // A cut key would enter the image under a wrong address.
        if (key.len != len) {
            bild_zaehler.failed++;
            continue;
        }
        body.len = 0;
        if (images::data_url_bytes(key.ptr, key.len, body)) {
            if (images::img_store_add(images, key.ptr, key.len, body.ptr, body.len) >= 0) bild_zaehler.added++;
            else bild_zaehler.failed++;
            continue;
        }
        if (!adresse_parsen(&base, key.ptr, key.len, u)) {
            bild_zaehler.failed++;  // not entered: it stays pending
            continue;
        }
        // Only network sources stop at the end of the stage; data: and file: sources later in the
        // list are still brought in.
        if (!is_file(u) && http::tap_now_us() >= stage_end) {
            bild_zaehler.failed++;  // not entered: it stays pending
            continue;
        }
        // addr is the resolved address used for the fetch. The store entry keeps key, the spelling
        // from the pending list, so lookups by that spelling find it.
        addr.len = 0;
        url::url_write(u, addr);
        vorrang::vorrang_atem();
        // Taken after the breath, so BILDZEIT shows the fetch time and the store's time without
        // the pause.
        const uint64_t t0 = http::tap_now_us();
        const bool good = bild_holen(client, page_local, u, addr, stage_end, resp, body);
        const uint64_t t1 = http::tap_now_us();
        if (good) {
            // A negative answer means the store took no entry, so the image counts as failed
            // despite its bytes.
            const int64_t at = images::img_store_add(images, key.ptr, key.len, body.ptr, body.len);
            if (!is_file(u)) sag("BILDZEIT", 8, int64_t(t1 - t0), int64_t(http::tap_now_us() - t1));
            if (at >= 0) bild_zaehler.added++;
            else bild_zaehler.failed++;
        } else {
            // Entered without bytes, so the source is not listed as pending again.
            (void)images::img_store_add(images, key.ptr, key.len, nullptr, 0);
            bild_zaehler.failed++;
        }
        vorrang::vorrang_atem();
    }
    (void)vorrang::vorrang_grund_setzen(grund);
    if (client) anlass_zurueck(*client, anlass);
    mem::buf_free(key);
    mem::buf_free(addr);
    mem::buf_free(body);
    http::resp_free(resp);
    return bild_zaehler.added;
}

}  // namespace tamrel_app
