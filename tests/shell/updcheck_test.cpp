#include "shell/updcheck.h"

#include <gtest/gtest.h>

namespace {

using namespace updcheck;

TEST(UpdCheck, PeriodicCheckRunsThenRests) {
    UpdateCheck u;
    upd_neu(u);
    upd_init(u, true, 1000, 0);
    EXPECT_EQ(upd_step(u, 1000, POLL_NONE), 1u);
    EXPECT_EQ(upd_state(u), UPD_CHECKING);
    EXPECT_EQ(upd_step(u, 2000, POLL_RUNNING), 0u);
    EXPECT_EQ(upd_state(u), UPD_CHECKING);
    EXPECT_EQ(upd_step(u, 3000, EXIT_NOTHING), 0u);
    EXPECT_EQ(upd_state(u), UPD_RESTING);
    EXPECT_EQ(u.next_us, 3000 + REST_US);
    EXPECT_EQ(upd_step(u, 3000 + REST_US - 1, POLL_NONE), 0u);
    EXPECT_EQ(upd_step(u, 3000 + REST_US, POLL_NONE), 1u);
    // A failed check (the updater died or could not be read) retries an hour later.
    EXPECT_EQ(upd_step(u, 5000 + REST_US, 3), 0u);
    EXPECT_EQ(u.next_us, 5000 + REST_US + RETRY_US);
}

TEST(UpdCheck, SwitchedOffStaysIdleAndWaitsWithoutLimit) {
    UpdateCheck u;
    upd_neu(u);
    upd_init(u, false, 1000, FIRST_DELAY_US);
    EXPECT_EQ(upd_state(u), UPD_IDLE);
    EXPECT_EQ(upd_step(u, 1000000000, POLL_NONE), 0u);
    EXPECT_EQ(upd_wait_ms(u, 5), -1);
    EXPECT_EQ(upd_pill(u), 0u);
}

TEST(UpdCheck, InstallThenConfirmThenRestart) {
    UpdateCheck u;
    upd_neu(u);
    upd_init(u, true, 0, 0);
    (void)upd_step(u, 0, POLL_NONE);
    (void)upd_step(u, 10, EXIT_AVAILABLE);
    EXPECT_EQ(upd_pill(u), 1u);
    EXPECT_EQ(upd_click(u), 2u);
    EXPECT_EQ(upd_state(u), UPD_INSTALLING);
    EXPECT_EQ(upd_pill(u), 2u);
    EXPECT_EQ(upd_step(u, 20, POLL_NONE), 1u);  // even an unreadable installer is confirmed by a check
    EXPECT_EQ(upd_state(u), UPD_CONFIRMING);
    EXPECT_EQ(upd_step(u, 30, EXIT_NOTHING), 0u);
    EXPECT_EQ(upd_state(u), UPD_RESTART);
    EXPECT_EQ(upd_pill(u), 3u);
    EXPECT_EQ(upd_click(u), 3u);
    EXPECT_EQ(upd_menu(u), 3u);
}

TEST(UpdCheck, MenuFromIdleConfirmsWithoutRestartAndBusyStatesRefuse) {
    UpdateCheck u;
    upd_neu(u);
    upd_init(u, true, 0, 0);
    (void)upd_step(u, 0, POLL_NONE);
    EXPECT_EQ(upd_menu(u), 0u);  // a check runs
    EXPECT_EQ(upd_state(u), UPD_CHECKING);
    (void)upd_step(u, 1, EXIT_NOTHING);
    EXPECT_EQ(upd_menu(u), 2u);
    EXPECT_EQ(u.install, 0u);
    EXPECT_EQ(upd_pill(u), 0u);
    EXPECT_EQ(upd_step(u, 2, 0), 1u);
    EXPECT_EQ(upd_step(u, 3, EXIT_NOTHING), 0u);
    EXPECT_EQ(upd_state(u), UPD_RESTING);  // no restart offered
    // A failed confirmation after an asked install goes back to "available".
    u.state = UPD_CONFIRMING;
    u.install = 1;
    (void)upd_step(u, 4, 7);
    EXPECT_EQ(upd_state(u), UPD_AVAILABLE);
    EXPECT_EQ(u.install, 1u);
    upd_launch_failed(u);
    EXPECT_EQ(upd_state(u), UPD_IDLE);
    EXPECT_EQ(u.install, 0u);
}

TEST(UpdCheck, WaitBound) {
    UpdateCheck u;
    upd_neu(u);
    u.state = UPD_RESTING;
    u.next_us = 10000;
    EXPECT_EQ(upd_wait_ms(u, 9999), 1);
    EXPECT_EQ(upd_wait_ms(u, 9000), 2);
    EXPECT_EQ(upd_wait_ms(u, 10000), 0);
    EXPECT_EQ(upd_wait_ms(u, 20000), 0);
    u.state = UPD_CHECKING;
    EXPECT_EQ(upd_wait_ms(u, 0), 500);
}

// The menu's check is the start-up check run now: from idle, waiting or resting it starts a check
// whose answer the loop feeds in as usual; busy or offering states refuse; a missing updater
// returns the machine to idle.
TEST(UpdCheck, MenuCheckRunsTheStartUpCheckNow) {
    UpdateCheck u;
    upd_neu(u);
    upd_init(u, false, 0, 0);
    ASSERT_EQ(upd_state(u), UPD_IDLE);
    EXPECT_EQ(upd_pruefen(u), 1u);
    EXPECT_EQ(upd_state(u), UPD_CHECKING);
    EXPECT_EQ(upd_pruefen(u), 0u);  // a check runs
    EXPECT_EQ(upd_step(u, 100, POLL_RUNNING), 0u);
    EXPECT_EQ(upd_step(u, 100, EXIT_AVAILABLE), 0u);
    EXPECT_EQ(upd_state(u), UPD_AVAILABLE);
    EXPECT_EQ(upd_pruefen(u), 0u);  // the pill offers it already
    EXPECT_EQ(upd_state(u), UPD_AVAILABLE);

    upd_init(u, true, 0, FIRST_DELAY_US);  // before the first check is due
    EXPECT_EQ(upd_pruefen(u), 1u);
    EXPECT_EQ(upd_step(u, 10, EXIT_NOTHING), 0u);
    EXPECT_EQ(upd_state(u), UPD_RESTING);
    EXPECT_EQ(upd_pruefen(u), 1u);
    upd_launch_failed(u);  // no updater beside the program
    EXPECT_EQ(upd_state(u), UPD_IDLE);
    for (uint32_t busy : {UPD_INSTALLING, UPD_CONFIRMING, UPD_RESTART}) {
        u.state = busy;
        EXPECT_EQ(upd_pruefen(u), 0u);
        EXPECT_EQ(upd_state(u), busy);
    }
}

}  // namespace
