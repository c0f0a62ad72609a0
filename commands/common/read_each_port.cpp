// SPDX-License-Identifier: MIT
#include "commands/common/read_each_port.h"

#include "commands/common/phy_target.h"
#include "report/json_writer.h"

int read_each_port(int sock, ifreq* block, const command_entry* entry, const port_words* place,
                   const port_steps* steps)
{
    command_report report;
    phy_target target;
    if (!settle_target(sock, block, entry, place, absent_port::ask_switch, unknown_count::one_phy, &report,
                       &target))
        return -1;
    if (steps->prepare != nullptr && !steps->prepare(sock, block, entry, &target, steps->state))
        return refuse_report(&report);
    bool failed = false;
    json_open_ports(&target);
    for (int port = target.ports.first; port < target.ports.first + target.ports.count; ++port) {
        begin_port_report(&report, &target, port);
        if (!steps->read(sock, block, target_phy(&target, port), steps->state))
            failed = true;
        if (json_report()) {
            json_open_report(&report);
            steps->json(steps->state);
            json_close('}');
        }
    }
    json_close_ports(&target);
    return failed ? -1 : 0;
}
