// SPDX-License-Identifier: MIT
// The words of a command line that is zorvex's own: a command beyond the
// four of old, or one of theirs with a PHY named by its address or every
// port. Every word is taken or refused, before any request: a refusal is one
// line that names the word and says why, then the command's help.
#pragma once

#include "phy/port_selection.h"

struct command_entry;

// What a command takes besides its target.
struct word_rules {
    int least_values; // the command's own words, in their order
    int most_values;
    bool wait;        // "wait SECONDS"
    bool page;        // "page P", and "page-register R" with it
    const char* needs; // what the least values are, for the refusal: "a register"
};

struct command_words {
    char* values[4];
    int value_count;
    port_words target; // port N, port all, phy N, or none

    int wait_seconds; // -1: none named
    int page;          // -1: none named
    int page_register; // -1: none named
};

// Reads `args`, the null-terminated words after the command word. The
// target words (port N, port all, phy N), "wait SECONDS", "page P" and
// "page-register R" may stand anywhere among the command's own words.
// false after the refusal.
bool read_command_words(const command_entry* entry, char** args, const word_rules* rules, command_words* words);

// The one line of a refused word, then the command's help: "dump: 6-4: a
// range goes from low to high". refuse_words names two, "wait 1.5".
// false, for the reader to return.
bool refuse_word(const command_entry* entry, const char* word, const char* why);
bool refuse_words(const command_entry* entry, const char* first, const char* second, const char* why);
