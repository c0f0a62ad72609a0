// SPDX-License-Identifier: MIT
#include "cli/command_table.h"
#include "commands/control_and_report.h"
#include "commands/handlers.h"
#include "commands/port_argument.h"

#include <linux/mii.h>

namespace {

// The reset bit alone: the whole register is written. The bit is not polled;
// two seconds cover the reset of the PHYs this runs on.
constexpr control_change soft_reset = {BMCR_RESET, 2};

} // namespace

// phy-reset [port N]: soft-resets a transceiver and shows its link status.
int handle_phy_reset(int sock, ifreq* block, const command_entry* entry, char** argv)
{
    int phy = target_phy(sock, block, entry, &argv[3], absent_port::ask_switch);
    if (phy < 0)
        return -1;
    return change_control_and_report(sock, block, phy, &soft_reset);
}
