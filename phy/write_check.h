// SPDX-License-Identifier: MIT
// Whether a PHY took a write, by the register read back after it. Some PHYs
// drop writes (an emulated one behind DSA does), or keep a bit whatever is
// written; a command that wrote to change a setting fails then, and says so.
#pragma once

#include "phy/request_failures.h"

// Whether `readback` shows the bits of `mask` as `written` put them, but for
// the bits that clear themselves once done, which a read back never shows:
// a reset, and a restart of auto-negotiation, in clause 22's control
// register (`dev` 0) and in an MMD's control register (its register 0). A
// write that resets puts the defaults in place: it is taken as it reads.
bool write_taken(int dev, int reg, unsigned mask, unsigned written, unsigned readback);

// The line of a write not taken: "advertise: the PHY at address 1 did not
// take the write: register 4 reads 0x05e1 after 0x01e1", an MMD's register
// as DEV.REG; and the record's entry for it, with the write's `phy_id`.
void write_not_taken(const char* command, int phy, int dev, int reg, unsigned written, unsigned readback);
request_failure write_not_taken_failure(int phy_id, int reg);
