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
    return low == devices >> 16 && (low == 0 || low >= 0xFF00);
}

// Each status register read twice, for its link bit latches low.
constexpr unsigned char view_reads[][2] = {
    {MDIO_MMD_PMAPMD, MDIO_STAT1}, {MDIO_MMD_PMAPMD, MDIO_STAT1}, {MDIO_MMD_PMAPMD, MDIO_SPEED},
    {MDIO_MMD_PMAPMD, MDIO_PMA_EXTABLE}, {MDIO_MMD_PMAPMD, MDIO_PMA_NG_EXTABLE},
    {MDIO_MMD_PCS, MDIO_STAT1}, {MDIO_MMD_PCS, MDIO_STAT1}, {MDIO_MMD_AN, MDIO_CTRL1}, {MDIO_MMD_AN, MDIO_STAT1},
    {MDIO_MMD_AN, MDIO_AN_ADVERTISE}, {MDIO_MMD_AN, MDIO_AN_LPA}, {MDIO_MMD_AN, MDIO_AN_10GBT_CTRL},
    {MDIO_MMD_AN, MDIO_AN_10GBT_STAT}, {MDIO_MMD_PCS, MDIO_PCS_EEE_ABLE}, {MDIO_MMD_AN, MDIO_AN_EEE_ADV},
    {MDIO_MMD_AN, MDIO_AN_EEE_LPABLE},
};

int read_told(int sock, ifreq* block, int phy, int dev, int reg, bool told)
{
    return told ? mii_read_register(sock, block, mdio_phy_id_c45(phy, dev), reg)
                : mii_try_read_register(sock, block, mdio_phy_id_c45(phy, dev), reg);
}

} // namespace

clause45_probe probe_clause45(int sock, ifreq* block, int phy)
{
    clause45_probe probe{};
    bool answered = devices_in_package(sock, block, phy, MDIO_MMD_PMAPMD, &probe.devices);
    if (answered && no_device(probe.devices))
        answered = devices_in_package(sock, block, phy, MDIO_MMD_AN, &probe.devices);
    if (!answered) {
        probe.refused = true;
        probe.refusal = last_request_failure();
        return probe;
    }
    constexpr uint32_t needed = MDIO_DEVS_PMAPMD | MDIO_DEVS_AN;
    if (no_device(probe.devices) || (probe.devices & needed) != needed)
        return probe;
    probe.present = check_clause45_bus(sock, block, phy, MDIO_MMD_PMAPMD, false, &probe.identifier) ==
                    clause45_bus::speaks;
    return probe;
}

bool read_clause45_view(int sock, ifreq* block, int phy, clause45_registers* regs)
{
    unsigned short* fields[] = {&regs->pma_status,  &regs->pma_status,     &regs->speed,
                                &regs->extended,    &regs->ng_extended,    &regs->pcs_status,
                                &regs->pcs_status,  &regs->an_control,     &regs->an_status,
                                &regs->advertise,   &regs->partner,        &regs->advertise_multigig,
                                &regs->partner_multigig, &regs->eee_ability, &regs->eee_advertised,
                                &regs->eee_partner};
    static_assert(sizeof fields / sizeof fields[0] == sizeof view_reads / sizeof view_reads[0]);
    *regs = {};
    for (unsigned i = 0; i < sizeof view_reads / sizeof view_reads[0]; ++i) {
        // 1.21 is there only where 1.11 tells 2.5G and 5G.
        if (view_reads[i][1] == MDIO_PMA_NG_EXTABLE && (regs->extended & MDIO_PMA_EXTABLE_NBT) == 0)
            continue;
        int value = read_told(sock, block, phy, view_reads[i][0], view_reads[i][1], true);
        if (value < 0)
            return false;
        *fields[i] = static_cast<unsigned short>(value);
    }
    return true;
}

int read_clause45_link(int sock, ifreq* block, int phy, bool told)
{
    constexpr int devices[] = {MDIO_MMD_PCS, MDIO_MMD_PMAPMD};
    int status = 0;
    for (int dev : devices) {
        for (int read = 0; read < 2; ++read) {
            status = read_told(sock, block, phy, dev, MDIO_STAT1, told);
            if (status < 0)
                return -1;
        }
        if ((status & MDIO_STAT1_LSTATUS) == 0)
            return 0;
    }
    return 1;
}
