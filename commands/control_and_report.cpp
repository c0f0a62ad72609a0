// SPDX-License-Identifier: MIT
#include "commands/control_and_report.h"

#include "phy/link_status.h"
#include "phy/mii_access.h"

#include <linux/mii.h>
#include <unistd.h>

int change_control_and_report(int sock, ifreq* block, int phy, const control_change* change)
{
    bool failed = false;
    if (change != nullptr) {
        // A failed write still gets its pause and report: they show the
        // administrator the state the PHY is really in.
        failed = mii_write_register(sock, block, phy, MII_BMCR, change->value) < 0;
        if (change->pause_seconds > 0)
            sleep(change->pause_seconds);
    }
    if (show_link_status(sock, block, phy) == link_report_read_failed)
        failed = true;
    return failed ? -1 : 0;
}
