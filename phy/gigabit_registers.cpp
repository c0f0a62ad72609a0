// SPDX-License-Identifier: MIT
#include "phy/gigabit_registers.h"

#include "phy/mii_access.h"
#include "phy/register_decode.h"

#include <linux/mii.h>

// Looks for a sign of 1000BASE-T first and fetches registers 9 and 10 second, with the probe
// carrying the sign and any value of register 9 already read between the two steps.
gigabit_probe probe_gigabit(int sock, ifreq* block, int phy, int status)
{
    gigabit_probe probe = {gigabit_sign::none, (status & BMSR_ESTATEN) != 0, -1, -1, {}};
    if (!probe.extended)
        return probe;
    int error = 0;
    probe.estatus = mii_read_unrecorded(sock, block, phy, MII_ESTATUS, &error);
    if (probe.estatus >= 0) {
        if ((static_cast<unsigned>(probe.estatus) & gigabit_status_bits) != 0)
            probe.sign = gigabit_sign::status;
        return probe;
    }
    // Taken before the next read, whose own refusal would replace it.
    probe.refusal = last_request_failure();
    probe.control = mii_read_unrecorded(sock, block, phy, MII_CTRL1000, &error);
    if (probe.control >= 0)
        probe.sign = gigabit_sign::control;
    return probe;
}

bool read_gigabit_pair(int sock, ifreq* block, int phy, const gigabit_probe* probe, phy_registers* regs)
{
    if (probe->sign == gigabit_sign::none)
        return true;
    // With sign status, control is still -1, so register 9 is read here.
    int control = probe->control >= 0 ? probe->control : mii_read_register(sock, block, phy, MII_CTRL1000);
    int partner = control >= 0 ? mii_read_register(sock, block, phy, MII_STAT1000) : -1;
    if (partner < 0)
        return false;
    // Stored only after both reads, so a failure leaves regs unchanged.
    regs->regs[MII_CTRL1000] = static_cast<unsigned short>(control);
    regs->regs[MII_STAT1000] = static_cast<unsigned short>(partner);
    return true;
}
