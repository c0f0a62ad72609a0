// SPDX-License-Identifier: MIT
#include "cli/command_table.h"
#include "commands/handlers.h"
#include "commands/json_writer.h"
#include "commands/report.h"
#include "phy/link_status.h"
#include "phy/mii_access.h"
#include "phy/port_selection.h"

#include <linux/mii.h>
#include <unistd.h>

// phy-reset [port N]: soft-resets a transceiver and shows its link status.
int handle_phy_reset(int sock, ifreq* block, const command_entry* entry, char** argv)
{
    command_report report;
    begin_report(&report, entry->name, block);
    int port = settle_port(sock, block, &argv[3], absent_port::ask_switch);
    if (port < 0) {
        command_help(entry);
        return refuse_report(&report);
    }
    if (argv[3] != nullptr)
        report.port = port;
    int phy = phy_address_for_port(sock, block, port);
    report.phy = phy;

    // The reset bit alone: the whole register is written. The bit is not
    // polled; two seconds cover the reset of the PHYs this runs on. A failed
    // write still gets its pause and report: they show the administrator the
    // state the PHY is really in.
    bool failed = phy < 0;
    link_state state{};
    if (!failed) {
        failed = mii_write_register(sock, block, phy, MII_BMCR, BMCR_RESET) < 0;
        sleep(2);
        if (show_link_status(sock, block, phy, &state, !json_report()) == link_report_read_failed)
            failed = true;
    }
    if (json_report()) {
        json_open_report(&report);
        json_link_fields(&state);
        json_close('}');
        json_end_document();
    }
    return failed ? -1 : 0;
}
