// SPDX-License-Identifier: MIT
// The place on a command line where a port keyword may stand, read into
// what the port rules take.
#pragma once

#include "phy/port_selection.h"

// port, ports and port2 all count: only the first four characters are
// compared.
bool is_port_keyword(const char* arg);

// Whether `arg`, a word of the line or null past its end, is `word`, whole.
bool is_word(const char* arg, const char* word);

// `args`, the null-terminated rest of a command line from the place: nothing,
// a port keyword and the port number or "all" after it, "phy" and an
// address, or another word. A port number is read as a signed decimal
// number to the end of its word; a missing or malformed one is INT_MAX,
// which no switch has. An address that is no number from 0 to 31 is another
// word.
port_words read_port_place(char* const* args);
