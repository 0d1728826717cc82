// A page of the bindings' tests with a live layout of its own, which the geometry reads bring up
// to date after a change (the geometry mode that keeps the host's own live copy).
#pragma once
#include "bindings/dom/dom_kanal.h"
#include "bindings/page_bed.h"
#include "loading/page_fonts.h"
#include "loading/ua_data.h"
#include "page/live.h"

namespace live_bed {

struct LaidOut : page_bed::Page {
    LiveCtx* c = nullptr;
    bool attach(double w, double h) {
        c = static_cast<LiveCtx*>(mem::heap_alloc(live::live_bytes()));
        live::live_new(c, host().name_table);
        if (!live::live_roots_add(c) || !live::live_init(c)) return false;
        live::live_set_viewport(c, w, h);
        live::live_set_font(c, tamrel_app::page_fonts());
        Buf ua;
        mem::buf_init(ua);
        tamrel_app::ua_sheet(ua);
        const uint32_t st = live::live_add_ua(c, ua.ptr, ua.len);
        mem::buf_free(ua);
        host().live_page = c;
        domjs::host_set_viewport(host(), w, h);
        domjs::c074_geo_mode(domjs::GEO_LIVE);
        return st == STATUS_OK;
    }
    ~LaidOut() {
        domjs::c074_geo_mode(domjs::GEO_OFF);
        if (!c) return;
        host().live_page = nullptr;
        live::live_free(c);
        live::live_roots_remove(c);
        mem::heap_free(c, live::live_bytes());
    }
};

}  // namespace live_bed
