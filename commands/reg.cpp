// SPDX-License-Identifier: MIT
#include "cli/command_table.h"
#include "commands/common/phy_target.h"
#include "commands/handlers.h"
#include "phy/arguments.h"
#include "phy/mii_access.h"
#include "report/json_writer.h"

#include <stdio.h>

// reg <register> [value] [port N|port all]: reads one MII register, or writes it and
// reads it back.
int handle_reg(int sock, ifreq* block, const command_entry* entry, char** argv)
{
    int reg = 0;
    if (!read_register_number(argv[3], &reg)) {
        command_help(entry);
        return -1;
    }

    // A value, when there is one, stands before the port: anything after the
    // register that is not a port keyword must be a value. A write names its
    // port or goes to port 0 without asking the driver.
    bool writing = false;
    int value = 0;
    char** port_args = &argv[4];
    absent_port absent = absent_port::ask_switch;
    if (argv[4] != nullptr && !is_port_keyword(argv[4])) {
        if (!read_register_value(argv[4], &value)) {
            command_help(entry);
            return -1;
        }
        writing = true;
        port_args = &argv[5];
        absent = absent_port::port_zero;
    }
    command_report report;
    phy_target target;
    if (!settle_target(sock, block, entry, port_args, absent, unknown_count::fails, &report, &target))
        return -1;

    // Port after port, as a run for each would go.
    bool failed = false;
    json_open_ports(&target);
    for (int port = target.ports.first; port < target.ports.first + target.ports.count; ++port) {
        begin_port_report(&report, &target, port);
        int phy = target_phy(&target, port);
        if (writing && mii_write_register(sock, block, phy, reg, value) < 0)
            failed = true;
        int readback = mii_read_register(sock, block, phy, reg);
        if (readback < 0)
            failed = true;
        if (json_report()) {
            json_open_report(&report);
            json_field_number("register", reg);
            if (writing)
                json_field_number("written", value);
            if (readback >= 0)
                json_field_number("value", readback);
            json_close('}');
        } else if (readback >= 0) {
            fprintf(stderr, "mii register %d is 0x%04x\n", reg, static_cast<unsigned int>(readback));
        }
    }
    json_close_ports(&target);
    return failed ? -1 : 0;
}
