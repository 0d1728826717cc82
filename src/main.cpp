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
// Exit statuses (the one list; README.md and tests/shell/prozess_test.cpp follow it):
//   0   a normal end: the window closed, the turn budget used up, the batch render written, or
//       SIGTERM, SIGINT or SIGHUP (the stores are saved first)
//   2   bad arguments
//   3   a local page of a batch render cannot be read
//   5   the image cannot be written (the path is a directory, a link, a FIFO or a device, or the
//       write failed)
//   6   another run holds the profile
//   80  the page parse run cannot be set up
//   90  the collected heap cannot be set up
//   91  the cookie jar cannot be set up
//   92  the page painter's raster cannot be set up
//   94  the image store cannot be set up
//   95  no window and no off-screen surface can be opened
//   96  neither the window nor the off-screen surface can be made
//   97  the run's records cannot be registered as collector roots
//   99  the settings page, the chrome's records or the address field's records cannot be made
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
