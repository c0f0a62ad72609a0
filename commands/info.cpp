// SPDX-License-Identifier: MIT
#include "cli/command_table.h"
#include "commands/handlers.h"

int handle_info(int /*sock*/, ifreq* /*block*/, const command_entry* entry, char** /*argv*/)
{
    command_help(entry);
    return -1;
}
