// SPDX-License-Identifier: MIT
#include "commands/common/control_and_report.h"

#include "commands/common/phy_target.h"
#include "phy/driver_requests.h"
#include "phy/link_status.h"
#include "phy/mii_access.h"
#include "report/json_writer.h"

#include <errno.h>
#include <linux/mii.h>
#include <unistd.h>

namespace {

// Every port is written before the one pause, so that a switch's ports
// negotiate at once. A port's failed write is told under its own header,
// with its report: it is kept in `write_failures`. On one port it is told
// where it happens, as ever. false when a write failed.
bool write_controls(int sock, ifreq* block, const phy_target* target, const control_write* write,
                    request_failure (&write_failures)[max_switch_ports])
{
    bool written = true;
    for (int port = target->ports.first; port < target->ports.first + target->ports.count; ++port) {
        int phy = target_phy(target, port);
        if (!target->ports.all) {
            written = mii_write_register(sock, block, phy, MII_BMCR, write->value) == 0 && written;
        } else if (mii_try_write_register(sock, block, phy, MII_BMCR, write->value) < 0) {
            write_failures[port - target->ports.first] = last_request_failure();
            written = false;
        }
    }
    // A failed write still gets its pause and report: they show the
    // administrator the state the PHY is really in.
    if (write->pause)
        sleep(2);
    return written;
}

} // namespace

int control_and_report(int sock, ifreq* block, const command_entry* entry, const port_words* place,
                       const control_write* write, bool names_option)
{
    command_report report;
    phy_target target;
    if (!settle_target(sock, block, entry, place, absent_port::ask_switch, unknown_count::fails, &report,
                       &target))
        return -1;

    request_failure write_failures[max_switch_ports] = {};
    bool failed = write != nullptr && !write_controls(sock, block, &target, write, write_failures);

    json_open_ports(&target);
    for (int port = target.ports.first; port < target.ports.first + target.ports.count; ++port) {
        begin_port_report(&report, &target, port);
        if (const request_failure& failure = write_failures[port - target.ports.first]; failure.request != 0) {
            note_request_failure(&failure);
            mii_request_failed(block, &failure);
        }
        link_state state{};
        if (show_link_status(sock, block, target_phy(&target, port), &state, !json_report()) ==
            link_report_read_failed)
            failed = true;
        if (json_report()) {
            json_open_report(&report);
            if (names_option)
                json_field_string("option", write != nullptr ? write->option : nullptr);
            json_link_fields(&state);
            json_close('}');
        }
    }
    json_close_ports(&target);
    return failed ? -1 : 0;
}
