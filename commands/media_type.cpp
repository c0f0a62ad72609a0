// SPDX-License-Identifier: MIT
#include "cli/command_table.h"
#include "commands/control_and_report.h"
#include "commands/handlers.h"
#include "commands/port_argument.h"

#include <string.h>
#include <linux/mii.h>

namespace {

struct media_option {
    const char* word;
    control_change change;
};

// Each value is the whole control register. Only a restart of
// auto-negotiation is given time to complete before the report.
constexpr media_option media_options[] = {
    {"auto", {BMCR_ANENABLE | BMCR_ANRESTART, 2}},
    {"100FD", {BMCR_SPEED100 | BMCR_FULLDPLX, 0}},
    {"100HD", {BMCR_SPEED100, 0}},
    {"10FD", {BMCR_FULLDPLX, 0}},
    {"10HD", {0, 0}},
};

const media_option* find_media_option(const char* word)
{
    for (const media_option& option : media_options) {
        if (strcmp(option.word, word) == 0)
            return &option;
    }
    return nullptr;
}

} // namespace

// media-type [option] [port N]: shows the link status, after forcing speed and
// duplex or restarting auto-negotiation when an option is given.
int handle_media_type(int sock, ifreq* block, const command_entry* entry, char** argv)
{
    // A port keyword is tested first, so an argument beginning with "port" is
    // never an option; an option is recognised only as the first argument.
    const media_option* option = nullptr;
    char** port_args = &argv[3];
    if (argv[3] != nullptr && !is_port_keyword(argv[3])) {
        option = find_media_option(argv[3]);
        if (option == nullptr) {
            command_help(entry);
            return -1;
        }
        port_args = &argv[4];
    }
    int phy = target_phy(sock, block, entry, port_args, absent_port::ask_switch);
    if (phy < 0)
        return -1;
    return change_control_and_report(sock, block, phy, option != nullptr ? &option->change : nullptr);
}
