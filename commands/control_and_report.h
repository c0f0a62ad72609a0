// SPDX-License-Identifier: MIT
// What media-type and phy-reset share: a write of the control register, a
// pause while the PHY settles, and the link status report.
#pragma once

#include <net/if.h>

struct control_change {
    int value;                 // the whole control register; no bit is kept
    unsigned int pause_seconds; // the PHY is not polled; it is given this long
};

// Makes `change` (when given) and shows the link status. 0, or -1 when a
// request failed.
int change_control_and_report(int sock, ifreq* block, int phy, const control_change* change);
