// SPDX-License-Identifier: MIT
// info's reads and decoded view of one PHY, which advertise's report
// shares.
#pragma once

#include "commands/clause45_view.h"
#include "phy/kernel_phy.h"
#include "phy/models.h"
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
    bool model_known; // the table knows the identifier's model
    phy_model model;
    bool kernel_known; // the kernel registered the PHY, as `kernel` holds it
    kernel_phy kernel;
    clause45_view clause45; // where clause 22 shows no PHY, or 1000BASE-T
};

// Reads the PHY at `phy` into `state` and, in text, writes the view; false
// after a failed read's message. The view of a PHY with 1000BASE-T tells
// its gigabit media too. Where clause 22 shows no PHY, or one with
// 1000BASE-T, as every multi-gigabit PHY has, clause 45 is asked too (its
// two views then each say where they were read). `on_bus`: the PHY is one
// of the interface's own bus (not a port of a switch behind it), whose PHYs
// the kernel may hold too.
bool read_info(int sock, ifreq* block, int phy, bool on_bus, info_view* state);

// The JSON members of the view.
void info_json(const info_view* view);
