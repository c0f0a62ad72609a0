// SPDX-License-Identifier: MIT
#include "cli/command_table.h"
#include "commands/handlers.h"
#include "commands/json_writer.h"
#include "commands/report.h"
#include "phy/arguments.h"
#include "phy/mii_access.h"
#include "phy/port_selection.h"

#include <stdio.h>

// reg <register> [value] [port N]: reads one MII register, or writes it and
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
    begin_report(&report, entry->name, block);
    int port = settle_port(sock, block, port_args, absent);
    if (port < 0) {
        command_help(entry);
        return refuse_report(&report);
    }
    if (port_args[0] != nullptr)
        report.port = port;
    int phy = phy_address_for_port(sock, block, port);
    report.phy = phy;

    bool failed = phy < 0 || (writing && mii_write_register(sock, block, phy, reg, value) < 0);
    int readback = phy < 0 ? -1 : mii_read_register(sock, block, phy, reg);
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
        json_end_document();
    } else if (readback >= 0) {
        fprintf(stderr, "mii register %d is 0x%04x\n", reg, static_cast<unsigned int>(readback));
    }
    return failed ? -1 : 0;
}
