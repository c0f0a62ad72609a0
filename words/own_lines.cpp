// SPDX-License-Identifier: MIT
#include "words/own_lines.h"

#include "words/command_row.h"
#include "words/numbers.h"
#include "words/port_place.h"

bool is_own_line(const command_entry* entry, char* const* args)
{
    const line_rule& rule = entry->lines;
    if (rule.own)
        return true;
    // Where the port keyword may stand, words that the four commands never
    // took.
    for (int i = 0; i <= rule.port_at && args[i] != nullptr; ++i) {
        if (is_word(args[i], "phy"))
            return true;
        if (rule.reg_words && (is_word(args[i], "page") || is_word(args[i], "page-register")))
            return true;
        if (is_port_keyword(args[i]))
            return is_word(args[i + 1], "all");
        // reg's VALUE/MASK, which writes some bits alone.
        if (rule.reg_words && i == 1 && is_masked_value(args[i]))
            return true;
    }
    return false;
}
