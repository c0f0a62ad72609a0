// SPDX-License-Identifier: MIT
// Which command lines are zorvex's own: their words are read before any
// request, and every one is taken or refused (command_words.h). The lines
// of the four commands of old that they never took keep the reading they
// always had.
#pragma once

struct command_entry;

// Whether the line of `entry`, with `args` after its command word, is
// zorvex's own: a command of zorvex's own, or one of old with a PHY named
// by its address or every port where its port keyword may stand, or, for
// reg, VALUE/MASK where its value stands and page P (or page-register R)
// where its port keyword may.
bool is_own_line(const command_entry* entry, char* const* args);
