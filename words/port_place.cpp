// SPDX-License-Identifier: MIT
#include "words/port_place.h"

#include "words/numbers.h"

#include <limits.h>
#include <string.h>

bool is_port_keyword(const char* arg)
{
    return strncmp(arg, "port", 4) == 0;
}

bool is_word(const char* arg, const char* word)
{
    return arg != nullptr && strcmp(arg, word) == 0;
}

port_words read_port_place(char* const* args)
{
    if (args[0] == nullptr)
        return {port_words::none, 0};
    port_words words = {port_words::other, 0};
    if (is_word(args[0], "phy")) {
        if (args[1] != nullptr && read_phy_address(args[1], &words.number))
            words.kind = port_words::address;
    } else if (is_port_keyword(args[0])) {
        if (is_word(args[1], "all")) {
            words.kind = port_words::every_port;
        } else {
            words.kind = port_words::port;
            if (!read_port_number(args[1], &words.number))
                words.number = INT_MAX;
        }
    }
    return words;
}
