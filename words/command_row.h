// SPDX-License-Identifier: MIT
// A command's row, as the command tables hold it and its handler receives
// it, and the command's help, which a handler prints when it refuses its
// words.
#pragma once

#include <net/if.h>
#include <stdio.h>

struct command_entry;

// Receives the control socket, the request block holding the interface name,
// the row that selected it and the whole argument vector (null-terminated).
// Its result becomes the exit status.
using command_handler = int (*)(int sock, ifreq* block, const command_entry* entry, char** argv);

// Which of a command's lines are zorvex's own (own_lines.h).
struct line_rule {
    bool own;          // a command of zorvex's own: every line is
    signed char port_at; // a command of old: after how many of its own words its
                         // port keyword may stand; -1: none (vport)
    bool reg_words;    // reg's VALUE/MASK where its value stands, and page P
};

inline constexpr line_rule own_command = {true, -1, false};

struct command_entry {
    int min_args; // arguments that must follow the command word
    const char* name;
    command_handler handler;
    const char* help_text;
    line_rule lines;
};

// "  NAME HELP", then a blank line: on standard error, or on `out`.
void command_help(const command_entry* entry);
void write_command_help(FILE* out, const command_entry* entry);
