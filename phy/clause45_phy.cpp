// SPDX-License-Identifier: MIT
#include "phy/clause45_phy.h"

#include "phy/mii_access.h"
#include "phy/mmd_access.h"

#include <linux/mdio.h>

namespace {

// Registers 5 and 6 of a device, read quietly; false where the bus refused.
bool devices_in_package(int sock, ifreq* block, int phy, int dev, uint32_t* devices)
{
    int error = 0;
    int low = mii_read_unrecorded(sock, block, mdio_phy_id_c45(phy, dev), MDIO_DEVS1, &error);
    // A refused low half leaves high at -1, so the second request is not sent and the caller's
    // value stays untouched.
    int high = low >= 0 ? mii_read_unrecorded(sock, block, mdio_phy_id_c45(phy, dev), MDIO_DEVS2, &error) : -1;
    if (high < 0)
        return false;
    *devices = static_cast<uint32_t>(high) << 16 | static_cast<uint32_t>(low);
    return true;
}

// All zeros, all ones, or what kernel 6.1 leaves of a bus's errno in the
// value: no device answers.
bool no_device(uint32_t devices)
{
    unsigned low = devices & 0xFFFF;
    // An errno of -22 left in both halves reads 0xFFEAFFEA and counts as no device. Halves that
    // differ, as in 0x0000008A, are a real list.
    return low == devices >> 16 && (low == 0 || low >= 0xFF00);
}

// A register of the view, and where it is kept.
struct view_read {
    unsigned char dev;
    unsigned char reg;
    // A pointer to member, so one loop can store each row's value in its own field.
    unsigned short clause45_registers::*field;
};

// In this order; each status register read twice, for its link bit latches
// low.
constexpr view_read view_reads[] = {
    {MDIO_MMD_PMAPMD, MDIO_STAT1, &clause45_registers::pma_status},
    {MDIO_MMD_PMAPMD, MDIO_STAT1, &clause45_registers::pma_status},
    {MDIO_MMD_PMAPMD, MDIO_SPEED, &clause45_registers::speed},
    {MDIO_MMD_PMAPMD, MDIO_PMA_EXTABLE, &clause45_registers::extended},
    {MDIO_MMD_PMAPMD, MDIO_PMA_NG_EXTABLE, &clause45_registers::ng_extended},
    {MDIO_MMD_PCS, MDIO_STAT1, &clause45_registers::pcs_status},
    {MDIO_MMD_PCS, MDIO_STAT1, &clause45_registers::pcs_status},
    {MDIO_MMD_AN, MDIO_CTRL1, &clause45_registers::an_control},
    {MDIO_MMD_AN, MDIO_STAT1, &clause45_registers::an_status},
    {MDIO_MMD_AN, MDIO_AN_ADVERTISE, &clause45_registers::advertise},
    {MDIO_MMD_AN, MDIO_AN_LPA, &clause45_registers::partner},
    {MDIO_MMD_AN, MDIO_AN_10GBT_CTRL, &clause45_registers::advertise_multigig},
    {MDIO_MMD_AN, MDIO_AN_10GBT_STAT, &clause45_registers::partner_multigig},
    {MDIO_MMD_PCS, MDIO_PCS_EEE_ABLE, &clause45_registers::eee_ability},
    {MDIO_MMD_AN, MDIO_AN_EEE_ADV, &clause45_registers::eee_advertised},
    {MDIO_MMD_AN, MDIO_AN_EEE_LPABLE, &clause45_registers::eee_partner},
};

int read_told(int sock, ifreq* block, int phy, int dev, int reg, bool told)
{
    // Both readers return a negative value on failure; they differ in whether the failure is told.
    // The device number is packed into the PHY address, which is what makes the request a
    // clause-45 one.
    return told ? mii_read_register(sock, block, mdio_phy_id_c45(phy, dev), reg)
                : mii_try_read_register(sock, block, mdio_phy_id_c45(phy, dev), reg);
}

} // namespace

// Narrows down in steps, and each early return leaves present false: first a device list, then
// both needed devices in it, and last the identifier check, which costs the most requests.
clause45_probe probe_clause45(int sock, ifreq* block, int phy)
{
    clause45_probe probe{};
    bool answered = devices_in_package(sock, block, phy, MDIO_MMD_PMAPMD, &probe.devices);
    // MMD 7 is asked only when MMD 1 answered with an empty list; a refusal by MMD 1 is not
    // retried. Its list replaces the first one.
    if (answered && no_device(probe.devices))
        answered = devices_in_package(sock, block, phy, MDIO_MMD_AN, &probe.devices);
    if (!answered) {
        probe.refused = true;
        // Copied here, while the refused read is still the latest failure. A refusal by MMD 7
        // after an empty list from MMD 1 ends here too.
        probe.refusal = last_request_failure();
        return probe;
    }
    constexpr uint32_t needed = MDIO_DEVS_PMAPMD | MDIO_DEVS_AN;
    // The empty test is repeated because MMD 7's list may be empty as well, and all ones would
    // pass the mask test.
    if (no_device(probe.devices) || (probe.devices & needed) != needed)
        return probe;
    probe.present = check_clause45_bus(sock, block, phy, MDIO_MMD_PMAPMD, false, &probe.identifier) ==
                    clause45_bus::speaks;
    return probe;
}

bool read_clause45_view(int sock, ifreq* block, int phy, clause45_registers* regs)
{
    *regs = {};
    // The order of the table matters: 1.11 must already be stored when the row of 1.21 is reached,
    // since the test below looks at it.
    for (unsigned i = 0; i < sizeof view_reads / sizeof view_reads[0]; ++i) {
        const view_read& read = view_reads[i];
        // 1.21 is there only where 1.11 tells 2.5G and 5G.
        if (read.reg == MDIO_PMA_NG_EXTABLE && (regs->extended & MDIO_PMA_EXTABLE_NBT) == 0)
            continue;
        int value = read_told(sock, block, phy, read.dev, read.reg, true);
        if (value < 0)
            return false;
        // Where two rows name the same field, the later read overwrites the earlier, so the kept
        // link bit is not one latched by a past drop.
        regs->*read.field = static_cast<unsigned short>(value);
    }
    return true;
}

int read_clause45_link(int sock, ifreq* block, int phy, bool told)
{
    // Both devices must show the link; a PCS without it settles the answer as down, and the
    // PMA/PMD is not asked.
    constexpr int devices[] = {MDIO_MMD_PCS, MDIO_MMD_PMAPMD};
    int status = 0;
    for (int dev : devices) {
        for (int read = 0; read < 2; ++read) {
            status = read_told(sock, block, phy, dev, MDIO_STAT1, told);
            if (status < 0)
                return -1;
        }
        // Only the second read counts here: after a drop that has recovered, the first read shows
        // 0, the second 1, and the device passes as up.
        if ((status & MDIO_STAT1_LSTATUS) == 0)
            return 0;
    }
    return 1;
}
