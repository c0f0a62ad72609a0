// SPDX-License-Identifier: MIT
// The view of a multi-gigabit PHY by clause 45, which info shows beside the
// one by clause 22 (and alone, for a PHY without clause 22): its identifier
// and model, the devices in its package, its links, its auto-negotiation,
// the modes it can do, advertises and sees offered, the media in use, and
// Energy-Efficient Ethernet, by clause-45 reads alone.
#pragma once

#include "phy/clause45_phy.h"
#include "phy/kernel_phy.h"
#include "phy/models.h"

#include <net/if.h>

struct clause45_view {
    clause45_probe probe;
    bool read;  // the view's registers answered
    clause45_registers regs;
    bool model_known;
    phy_model model;
};

// Asks whether the PHY at `phy` is a clause-45 one (quietly: a bus that
// refuses clause 45 costs no failure) and reads its view where it is.
// false after the message of a failed read.
bool read_clause45(int sock, ifreq* block, int phy, clause45_view* view);

// The view, after the header "clause 45:" in text, or as the member
// "clause45"; 1000BASE-T by registers 9 and 10 where the PHY answers clause
// 22 with them (0 where it does not), and what the kernel holds of a PHY
// without clause 22 (null: nothing to tell here).
void write_clause45(const clause45_view* view, int address, unsigned short control1000,
                    unsigned short status1000, const kernel_phy* kernel, bool json);
