/*
 * Moves the update check through its states without starting anything itself: return codes tell
 * the caller when to run the updater, the installer or a restart. A due check leads to an offer or
 * back to rest, and an accepted offer passes through installing and a confirming check before a
 * restart is offered. upd_init must set the fields before the first upd_step. The pill and wait
 * functions only read the state.
 */
#include "shell/updcheck.h"

namespace updcheck {

UpdateCheck& upd_neu(UpdateCheck& u) {
    u = UpdateCheck{};
    return u;
}

void upd_init(UpdateCheck& u, bool on, uint64_t now, uint64_t delay) {
    u.install = 0;
    u.periodic = on ? 1 : 0;
    u.state = on ? UPD_FIRST : UPD_IDLE;
    u.next_us = on ? now + delay : 0;
}

uint32_t upd_state(const UpdateCheck& u) { return u.state; }

void ruhig(UpdateCheck& u, uint64_t next) {
    if (u.periodic) {
        u.state = UPD_RESTING;
        u.next_us = next;
    } else {
        u.state = UPD_IDLE;
    }
}

uint32_t upd_step(UpdateCheck& u, uint64_t now, int64_t exit) {
    switch (u.state) {
    case UPD_FIRST:
    case UPD_RESTING:
        if (now >= u.next_us) {
            u.state = UPD_CHECKING;
            return 1;
        }
        return 0;
    case UPD_CHECKING:
        if (exit == POLL_RUNNING) return 0;
        // Codes other than these two, POLL_NONE included, count as unclear and retry after one
        // hour instead of six.
        if (exit == EXIT_AVAILABLE) u.state = UPD_AVAILABLE;
        else if (exit == EXIT_NOTHING) ruhig(u, now + REST_US);
        else ruhig(u, now + RETRY_US);
        return 0;
    case UPD_INSTALLING:
        if (exit == POLL_RUNNING) return 0;
        u.state = UPD_CONFIRMING;  // whatever the installer said, a check confirms it
        return 1;
    case UPD_CONFIRMING:
        if (exit == POLL_RUNNING) return 0;
        // A clean confirmation leads to a restart only when install is set; with install set, an
        // unclear one brings the offer back so it can be clicked again.
        if (exit == EXIT_NOTHING) {
            if (u.install) u.state = UPD_RESTART;
            else ruhig(u, now + REST_US);
            u.install = 0;
        } else if (exit == EXIT_AVAILABLE) {
            u.state = UPD_AVAILABLE;
        } else if (u.install) {
            u.state = UPD_AVAILABLE;
        } else {
            ruhig(u, now + RETRY_US);
        }
        return 0;
    default:
        return 0;
    }
}

void upd_launch_failed(UpdateCheck& u) {
    // Idle has no due time, so even periodic checks pause until upd_menu or upd_pruefen starts a
    // run.
    u.state = UPD_IDLE;
    u.install = 0;
}

uint32_t upd_click(UpdateCheck& u) {
    if (u.state == UPD_AVAILABLE) {
        u.state = UPD_INSTALLING;
        u.install = 1;
        return 2;
    }
    return u.state == UPD_RESTART ? 3 : 0;
}

uint32_t upd_menu(UpdateCheck& u) {
    switch (u.state) {
    case UPD_RESTART:
        return 3;
    case UPD_AVAILABLE:
        u.install = 1;
        u.state = UPD_INSTALLING;
        return 2;
    case UPD_IDLE:
    case UPD_FIRST:
    case UPD_RESTING:
        // With install at 0 the pill stays hidden during this run, and a clean confirmation ends
        // in rest, not restart.
        u.install = 0;
        u.state = UPD_INSTALLING;
        return 2;
    default:
        return 0;  // busy
    }
}

uint32_t upd_pruefen(UpdateCheck& u) {
    switch (u.state) {
    case UPD_IDLE:
    case UPD_FIRST:
    case UPD_RESTING:
        u.install = 0;
        u.state = UPD_CHECKING;
        return 1;
    default:
        return 0;
    }
}

uint32_t upd_pill(const UpdateCheck& u) {
    switch (u.state) {
    case UPD_AVAILABLE:
        return 1;
    case UPD_INSTALLING:
    case UPD_CONFIRMING:
        return u.install ? 2 : 0;
    case UPD_RESTART:
        return 3;
    default:
        return 0;
    }
}

int64_t upd_wait_ms(const UpdateCheck& u, uint64_t now) {
    switch (u.state) {
    case UPD_CHECKING:
    case UPD_INSTALLING:
    case UPD_CONFIRMING:
        return POLL_MS;
    case UPD_FIRST:
    case UPD_RESTING:
        // Rounded up so the loop does not wake early: 1500 us left gives 2 ms.
        return now >= u.next_us ? 0 : int64_t((u.next_us - now) / 1000 + 1);
    default:
        return -1;
    }
}

}  // namespace updcheck
