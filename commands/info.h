// SPDX-License-Identifier: MIT
// info's reads and decoded view of one PHY, which advertise's report
// shares.
#pragma once

#include <net/if.h>

// Reads the PHY at `phy` and, in text, writes its view; false after a
// failed read's message. The view of a PHY with 1000BASE-T tells its
// gigabit media too.
bool read_info(int sock, ifreq* block, int phy);

// The JSON members of the view that read_info kept.
void info_json();
