// SPDX-License-Identifier: MIT
// What media-type and phy-reset share: the control register written on each
// port the command line names, one pause, then each port's link report.
#pragma once

#include "phy/port_selection.h"

#include <net/if.h>

struct command_entry;

struct control_write {
    int value;          // the whole control register; no bit is kept
    bool pause;         // two seconds before the report: the PHY is not polled
    const char* option; // the command line's word for it, for the JSON report
};

// `write` null: the report alone. `place`: what stands where a port
// keyword may. Returns the command's result.
int control_and_report(int sock, ifreq* block, const command_entry* entry, const port_words* place,
                       const control_write* write, bool names_option);
