// The update check: when to start the updater beside the executable and what its exit code means.
// It never waits; the main loop polls the updater once a turn and feeds the answer in.
#pragma once
#include <cstdint>

struct UpdateCheck {
    uint32_t state;    // UPD_*
    uint64_t next_us;  // monotonic microseconds of the next check (states 1 and 3)
    uint32_t install;  // the user asked to install
    uint32_t periodic;
};

namespace updcheck {

constexpr uint32_t UPD_IDLE = 0;
constexpr uint32_t UPD_FIRST = 1;
constexpr uint32_t UPD_CHECKING = 2;
constexpr uint32_t UPD_RESTING = 3;
constexpr uint32_t UPD_AVAILABLE = 4;
constexpr uint32_t UPD_INSTALLING = 5;
constexpr uint32_t UPD_CONFIRMING = 6;
constexpr uint32_t UPD_RESTART = 7;

constexpr uint64_t RETRY_US = 3600000000ull;    // after a failed or unclear check
constexpr uint64_t REST_US = 21600000000ull;    // after a clean check
constexpr int64_t POLL_MS = 500;                // while the updater runs
constexpr uint64_t FIRST_DELAY_US = 8000000;    // the first check after start-up

// Updater exit codes.
constexpr int64_t EXIT_NOTHING = 0;
constexpr int64_t EXIT_AVAILABLE = 10;
constexpr int64_t POLL_RUNNING = -1;
constexpr int64_t POLL_NONE = -2;

UpdateCheck& upd_neu(UpdateCheck& u);
void upd_init(UpdateCheck& u, bool on, uint64_t now, uint64_t delay);
uint32_t upd_state(const UpdateCheck& u);
// One turn; 1: start the updater in check mode now.
uint32_t upd_step(UpdateCheck& u, uint64_t now, int64_t exit);
void upd_launch_failed(UpdateCheck& u);
void ruhig(UpdateCheck& u, uint64_t next);
// The pill clicked: 2 start the installer, 3 restart, 0 nothing.
uint32_t upd_click(UpdateCheck& u);
// The menu entry: as upd_click, and from idle or resting an install run.
uint32_t upd_menu(UpdateCheck& u);
// The menu's "check for updates": the start-up check now. 1: start the updater in check mode (the
// state is checking); 0: a check or an install runs, or an update is offered already.
uint32_t upd_pruefen(UpdateCheck& u);
// 0 none, 1 update available, 2 installing, 3 restart.
uint32_t upd_pill(const UpdateCheck& u);
// How long the loop may sleep for the updater's sake; -1 no limit.
int64_t upd_wait_ms(const UpdateCheck& u, uint64_t now);

}  // namespace updcheck
