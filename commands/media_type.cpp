// SPDX-License-Identifier: MIT
#include "words/command_row.h"
#include "words/command_words.h"
#include "commands/common/control_and_report.h"
#include "commands/handlers.h"
#include "words/own_lines.h"
#include "words/port_place.h"

#include <linux/mii.h>
#include <string.h>

namespace {

struct media_option {
    const char* word;
    int control; // the whole control register; no bit is kept
};

constexpr media_option media_options[] = {
    {"auto", BMCR_ANENABLE | BMCR_ANRESTART},
    {"100FD", BMCR_SPEED100 | BMCR_FULLDPLX},
    {"100HD", BMCR_SPEED100},
    {"10FD", BMCR_FULLDPLX},
    {"10HD", 0},
};

const media_option* find_media_option(const char* word)
{
    for (const media_option& option : media_options) {
        if (strcmp(option.word, word) == 0)
            return &option;
    }
    return nullptr;
}

// Only a restart of auto-negotiation is given time to complete before the
// report.
control_write control_for(const media_option* option)
{
    return {option->control, (option->control & BMCR_ANRESTART) != 0, option->word};
}

} // namespace

// media-type [option] [port N|port all|phy N]: shows the link status, after
// forcing speed and duplex or restarting auto-negotiation when an option is
// given.
int handle_media_type(int sock, ifreq* block, const command_entry* entry, char** argv)
{
    const bool own_line = is_own_line(entry, &argv[3]);
    const char* word = nullptr; // the option, where one is given
    port_words place;
    if (own_line) {
        // A line of zorvex's own: the option, if any, and the target, every
        // word taken or refused.
        constexpr word_rules rules = {0, 1, false, false, nullptr};
        command_words words;
        if (!read_command_words(entry, &argv[3], &rules, &words))
            return -1;
        word = words.value_count == 1 ? words.values[0] : nullptr;
        place = words.target;
    } else if (argv[3] == nullptr || is_port_keyword(argv[3])) {
        // A port keyword is tested first, so an argument beginning with
        // "port" is never an option; an option is recognised only as the
        // first argument.
        place = read_port_place(&argv[3]);
    } else {
        word = argv[3];
        place = read_port_place(&argv[4]);
    }
    if (word == nullptr)
        return control_and_report(sock, block, entry, &place, nullptr, true);
    const media_option* option = find_media_option(word);
    if (option == nullptr) {
        if (own_line)
            refuse_word(entry, word, "an option: auto, 100FD, 100HD, 10FD or 10HD");
        else
            command_help(entry);
        return -1;
    }
    const control_write write = control_for(option);
    return control_and_report(sock, block, entry, &place, &write, true);
}
