// SPDX-License-Identifier: MIT
#include "phy/write_check.h"

#include "phy/driver_requests.h"
#include "phy/tell.h"

#include <linux/mdio.h>
#include <linux/mii.h>
#include <stdio.h>

namespace {

// Judges a write by its read back, and words a failed one for standard error and for the record.
// write_taken compares only the masked bits that self_clearing_bits does not exclude.
unsigned self_clearing_bits(int dev, int reg)
{
    if (reg != 0)
        return 0;
    if (dev == 0)
        return BMCR_RESET | BMCR_ANRESTART;
    if (dev == MDIO_MMD_AN)
        return MDIO_CTRL1_RESET | MDIO_AN_CTRL1_RESTART;
    return MDIO_CTRL1_RESET;
}

} // namespace

bool write_taken(int dev, int reg, unsigned mask, unsigned written, unsigned readback)
{
    // A reset puts the register's defaults in place of what was written:
    // there is nothing to compare. (Clause 22's reset bit is an MMD's.)
    static_assert(BMCR_RESET == MDIO_CTRL1_RESET);
    // A reset bit outside the mask does not count: the comparison then goes on.
    if (reg == 0 && (written & mask & BMCR_RESET) != 0)
        return true;
    unsigned compared = mask & ~self_clearing_bits(dev, reg);
    // XOR leaves the bits that differ: 0x01E1 against 0x05E1 gives 0x0400, which fails the write
    // only if the mask covers that bit.
    return ((written ^ readback) & compared) == 0;
}

void write_not_taken(const char* command, int phy, int dev, int reg, unsigned written, unsigned readback)
{
    if (dev == 0)
        tell("%s: the PHY at address %d did not take the write: register %d reads 0x%04x after 0x%04x\n",
                command, phy, reg, readback, written);
    else
        tell(
                "%s: the PHY at address %d did not take the write: register %d.%d reads 0x%04x after 0x%04x\n",
                command, phy, dev, reg, readback, written);
}

request_failure write_not_taken_failure(int phy_id, int reg)
{
    // The driver accepted the request, so the error is 0 and the reason stands in its place.
    return {SIOCSMIIREG, 0, phy_id, reg, "the PHY did not take the write"};
}
