// SPDX-License-Identifier: MIT
// The command rows and every piece of help output. This is the only place
// that knows the command words and their help texts.
#pragma once

#include <net/if.h>

struct command_entry;

// Receives the control socket, the request block holding the interface name,
// the row that selected it and the whole argument vector (null-terminated).
// Its result becomes the exit status.
using command_handler = int (*)(int sock, ifreq* block, const command_entry* entry, char** argv);

struct command_entry {
    int min_args; // arguments that must follow the command word
    const char* name;
    command_handler handler;
    const char* help_text;
};

const command_entry* command_lookup(const char* word);
// zorvex's own commands, in a table of their own.
const command_entry* own_command_lookup(const char* word);
// Whether the line of `entry`, with `args` after its command word, is
// zorvex's own: an own command, or one of the four of old with a PHY named
// by its address or every port where its port keyword may stand, or reg
// with VALUE/MASK where its value stands. Its words
// are then read before any request, and every one is taken or refused.
bool is_own_line(const command_entry* entry, char* const* args);
void command_help(const command_entry* entry);
void command_helpall();
void print_usage();
// The usage and the leading options, on standard output: asked for, not a
// refusal.
void print_help();
