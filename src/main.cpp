// The process entry: sets the collected heap up and hands the run to the run function.
//
//   tamrel [PAGE] [switches]                       opens the browser window on PAGE (an http, https,
//                                                  file, data or tamrel: address, or a local path;
//                                                  none: the new-tab page)
//   tamrel PAGE TRUST TURNS OUT [--groesse=WxH] [--text=FILE] [--blockade-spur=FILE] [--vorrang=0]
//          [--ruhezeit=MS] [--zeit=1] [--laut=1]    renders PAGE off-screen to OUT (.png or PPM) once
//                                                  its load is done; TRUST is a PEM file of trusted
//                                                  roots ("-": the built-in ones)
//
// Exit status 0 after a normal run (closing the window, SIGTERM or SIGINT); 2 bad arguments; 3 a
// local page cannot be read; 5 the image cannot be written; 90 the collected heap cannot be set up;
// 91 the cookie jar cannot be set up.
#include "net/dnsconf.h"
#include "net/dnswin.h"
#include "foundation/gc.h"
#include "foundation/args.h"
#include "shell/tamrel_app.h"

int main(int argc, char** argv) {
    if (gc::heap_init(nullptr) != STATUS_OK) {
        static const char msg[] = "tamrel: the collected heap cannot be set up\n";
        (void)mem::write_all(2, msg, sizeof msg - 1);
        return tamrel_app::EXIT_HEAP;
    }
    const ArgBlock args = tamrel_app::args_of(argc, argv);
    // The resolver's fallback: the servers of "--dns=", else the machine's own sources.
    static DnsConf fallback;
    dnsconf::conf_new(fallback);
    uint64_t n = 0;
    Buf dns;
    mem::buf_init(dns);
    if (tamrel_app::schalter(args, "--dns=", 6, dns)) {
        n = dnswin::ueber_hand(fallback, dns.ptr, dns.len);
        if (n) fallback.source = dnsconf::SOURCE_HAND;
    }
    mem::buf_free(dns);
    if (n == 0) n = dnswin::win_dns_conf(fallback);
    return tamrel_app::lauf(args, fallback, n);
}
