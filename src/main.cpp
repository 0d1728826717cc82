// The process entry: sets the collected heap up and hands the run to the run function.
//
//   tamrel [PAGE] [switches]                       opens the browser window on PAGE (a local path or
//                                                  file: address; none: the new-tab page)
//   tamrel PAGE TRUST TURNS OUT [--groesse=WxH] [--text=FILE] [--blockade-spur=FILE] [--vorrang=0]
//                                                  renders PAGE off-screen to OUT (.png or PPM)
//
// Exit status 0 after a normal run (closing the window, SIGTERM or SIGINT); 2 bad arguments; 3 the
// page cannot be read; 5 the image cannot be written; 90 the collected heap cannot be set up.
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
