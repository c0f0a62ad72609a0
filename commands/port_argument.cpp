// SPDX-License-Identifier: MIT
#include "commands/port_argument.h"

#include "cli/command_table.h"
#include "phy/port_selection.h"

#include <string.h>

// Turns the words left on a command line into a port number, then into that port's PHY address; a
// negative port ends it before the address lookup.
bool is_port_keyword(const char* arg)
{
    return strncmp(arg, "port", 4) == 0;
}

namespace {

int settle_port(int sock, ifreq* block, char* const* args, absent_port absent)
{
    // With no words left, port_zero gives 0 without a driver request, while a negative from
    // implicit_port is refused in target_phy as a wrong word is.
    if (args[0] == nullptr)
        return absent == absent_port::ask_switch ? implicit_port(sock, block) : 0;
    if (!is_port_keyword(args[0]))
        return -1;
    // args[1] is the port number, or the null that ends the line.
    return parse_port_number(sock, block, args[1]);
}

} // namespace

int target_phy(int sock, ifreq* block, const command_entry* entry, char* const* args, absent_port absent)
{
    int port = settle_port(sock, block, args, absent);
    if (port < 0) {
        command_help(entry);
        return -1;
    }
    return phy_address_for_port(sock, block, port);
}
