// SPDX-License-Identifier: MIT
// info's reads and decoded view of one PHY, which advertise's report
// shares.
#pragma once

#include "phy/register_decode.h"

#include <net/if.h>

// What info read of one PHY.
struct info_view {
    phy_registers phy;
    int address;
    bool decoded;  // every read it needed answered
    bool transceiver;
    bool gigabit;  // registers 9 and 10 were read
    bool gigabit_abilities_unknown; // register 15 was refused
};

// Reads the PHY at `phy` into `view` and, in text, writes the view; false
// after a failed read's message. The view of a PHY with 1000BASE-T tells
// its gigabit media too.
bool read_info(int sock, ifreq* block, int phy, info_view* view);

// The JSON members of the view.
void info_json(const info_view* view);
