// SPDX-License-Identifier: MIT
#include "commands/common/read_each_port.h"

#include "commands/common/phy_target.h"
#include "report/json_writer.h"

int read_each_port(int sock, ifreq* block, const command_entry* entry, const port_words* place, port_reader read,
                   port_json json_fields, ports_prepare prepare)
{
    command_report report;
    phy_target target;
    if (!settle_target(sock, block, entry, place, absent_port::ask_switch, unknown_count::one_phy, &report,
                       &target))
        return -1;
    if (prepare != nullptr && !prepare(sock, block, entry, &target))
        return refuse_report(&report);
    bool failed = false;
    json_open_ports(&target);
    for (int port = target.ports.first; port < target.ports.first + target.ports.count; ++port) {
        begin_port_report(&report, &target, port);
        if (!read(sock, block, target_phy(&target, port)))
            failed = true;
        if (json_report()) {
            json_open_report(&report);
            json_fields();
            json_close('}');
        }
    }
    json_close_ports(&target);
    return failed ? -1 : 0;
}
