// SPDX-License-Identifier: MIT
#include "cli/command_table.h"
#include "commands/handlers.h"
#include "commands/port_argument.h"
#include "phy/mii_access.h"
#include "phy/numbers.h"

#include <stdio.h>

// reg <register> [value] [port N]: reads one MII register, or writes it and
// reads it back.
int handle_reg(int sock, ifreq* block, const command_entry* entry, char** argv)
{
    int reg = 0;
    if (!read_whole_decimal(argv[3], &reg) || reg < 0 || reg > 31) {
        command_help(entry);
        return -1;
    }

    // A value, when there is one, stands before the port: anything after the
    // register that is not a port keyword must be a value.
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
    int phy = target_phy(sock, block, entry, port_args, absent);
    if (phy < 0)
        return -1;

    bool failed = writing && mii_write_register(sock, block, phy, reg, value) < 0;
    int readback = mii_read_register(sock, block, phy, reg);
    if (readback < 0)
        return -1;
    fprintf(stderr, "mii register %d is 0x%04x\n", reg, static_cast<unsigned int>(readback));
    return failed ? -1 : 0;
}
