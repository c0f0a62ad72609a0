// SPDX-License-Identifier: MIT
// What media-type and phy-reset share: the control register written on each
// port the command line names, one pause, then each port's link report.
#pragma once

#include <net/if.h>

struct command_entry;

struct control_write {
    int value;          // the whole control register; no bit is kept
    bool pause;         // two seconds before the report: the PHY is not polled
    const char* option; // the command line's word for it, for the JSON report
};

// `write` null: the report alone. `port_args`: where a port keyword may
// stand. Returns the command's result.
int control_and_report(int sock, ifreq* block, const command_entry* entry, char* const* port_args,
                       const control_write* write, bool names_option);
