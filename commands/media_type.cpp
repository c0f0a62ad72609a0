// SPDX-License-Identifier: MIT
#include "cli/command_table.h"
#include "commands/handlers.h"
#include "commands/json_writer.h"
#include "commands/report.h"
#include "phy/arguments.h"
#include "phy/link_status.h"
#include "phy/mii_access.h"
#include "phy/port_selection.h"

#include <linux/mii.h>
#include <string.h>
#include <unistd.h>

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
    command_report report;
    begin_report(&report, entry->name, block);
    int port = settle_port(sock, block, port_args, absent_port::ask_switch);
    if (port < 0) {
        command_help(entry);
        return refuse_report(&report);
    }
    if (port_args[0] != nullptr)
        report.port = port;
    int phy = phy_address_for_port(sock, block, port);
    report.phy = phy;

    // A failed write still gets its pause and report: they show the
    // administrator the state the PHY is really in.
    bool failed = phy < 0;
    link_state state{};
    if (!failed && option != nullptr) {
        failed = mii_write_register(sock, block, phy, MII_BMCR, option->control) < 0;
        // Only a restart of auto-negotiation is given time to complete before
        // the report; the PHY is not polled.
        if ((option->control & BMCR_ANRESTART) != 0)
            sleep(2);
    }
    if (phy >= 0 && show_link_status(sock, block, phy, &state, !json_report()) == link_report_read_failed)
        failed = true;
    if (json_report()) {
        json_open_report(&report);
        json_field_string("option", option != nullptr ? option->word : nullptr);
        json_link_fields(&state);
        json_close('}');
        json_end_document();
    }
    return failed ? -1 : 0;
}
