// SPDX-License-Identifier: MIT
#include "cli/command_table.h"
#include "commands/handlers.h"

int handle_info(int, ifreq*, const command_entry* entry, char**)
{
    command_help(entry);
    return -1;
}
