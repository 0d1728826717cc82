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
#include "platform/gc.h"
#include "shell/args.h"
#include "shell/tamrel_app.h"

int main(int argc, char** argv) {
    if (gc::heap_init(nullptr) != STATUS_OK) {
        static const char msg[] = "tamrel: the collected heap cannot be set up\n";
        (void)mem::write_all(2, msg, sizeof msg - 1);
        return tamrel_app::EXIT_HEAP;
    }
    return tamrel_app::lauf(tamrel_app::args_of(argc, argv));
}
