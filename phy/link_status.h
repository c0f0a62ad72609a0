// SPDX-License-Identifier: MIT
// The link status report that follows media-type and phy-reset.
#pragma once

#include <net/if.h>

enum link_report {
    link_report_done = 0,
    link_report_read_failed = -1,  // a read failed; its message ends the report
    link_report_no_transceiver = 1 // every read answered, but no PHY is there
};

link_report show_link_status(int sock, ifreq* block, int phy);
