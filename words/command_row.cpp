// SPDX-License-Identifier: MIT
#include "words/command_row.h"

void write_command_help(FILE* out, const command_entry* entry)
{
    fprintf(out, "  %s %s\n\n", entry->name, entry->help_text);
}

void command_help(const command_entry* entry)
{
    write_command_help(stderr, entry);
}
