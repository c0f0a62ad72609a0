// SPDX-License-Identifier: MIT
// The command tables and every piece of help output but a command's own
// help. This is the only place that knows the command words and their help
// texts.
#pragma once

#include "words/command_row.h"

const command_entry* command_lookup(const char* word);
// zorvex's own commands, in a table of their own.
const command_entry* own_command_lookup(const char* word);
void command_helpall();
void print_usage();
// The usage and the leading options, on standard output: asked for, not a
// refusal.
void print_help();
