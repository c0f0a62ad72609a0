// SPDX-License-Identifier: MIT
#include "phy/clause45_decode.h"

#include <linux/mdio.h>
#include <linux/mii.h>

// Turns register values into masks of modes, one bit for each row of this table, and picks the
// media in use from them. The values are first gathered into an array indexed by register source;
// each row names, column by column, which entry to look at and which bit to test. Row order
// carries meaning: the media choice takes the lowest set bit as the best, and the header's masks
// and its gigabit index count on these positions, so a row cannot be moved or inserted without
// changing them.
const clause45_mode clause45_modes[clause45_mode_count] = {
    {"10000baseT-FD", {pma_extended, multigig_advertise, multigig_partner},
     {MDIO_PMA_EXTABLE_10GBT, MDIO_AN_10GBT_CTRL_ADV10G, MDIO_AN_10GBT_STAT_LP10G}, MDIO_SPEED_10G, MDIO_EEE_10GT},
    {"5000baseT-FD", {pma_ng_extended, multigig_advertise, multigig_partner},
     {MDIO_PMA_NG_EXTABLE_5GBT, MDIO_AN_10GBT_CTRL_ADV5G, MDIO_AN_10GBT_STAT_LP5G}, 0, 0},
    {"2500baseT-FD", {pma_ng_extended, multigig_advertise, multigig_partner},
     {MDIO_PMA_NG_EXTABLE_2_5GBT, MDIO_AN_10GBT_CTRL_ADV2_5G, MDIO_AN_10GBT_STAT_LP2_5G}, 0, 0},
    {"1000baseT-FD", {pma_extended, gigabit_control, gigabit_status},
     {MDIO_PMA_EXTABLE_1000BT, ADVERTISE_1000FULL, LPA_1000FULL}, MDIO_PMA_SPEED_1000, MDIO_EEE_1000T},
    {"100baseTx-FD", {pma_extended, an_advertise, an_partner}, {MDIO_PMA_EXTABLE_100BTX, ADVERTISE_100FULL, LPA_100FULL},
     MDIO_PMA_SPEED_100, MDIO_EEE_100TX},
    {"100baseTx", {pma_extended, an_advertise, an_partner}, {MDIO_PMA_EXTABLE_100BTX, ADVERTISE_100HALF, LPA_100HALF},
     MDIO_PMA_SPEED_100, 0},
    {"10baseT-FD", {pma_extended, an_advertise, an_partner}, {MDIO_PMA_EXTABLE_10BT, ADVERTISE_10FULL, LPA_10FULL},
     MDIO_PMA_SPEED_10, 0},
    {"10baseT", {pma_extended, an_advertise, an_partner}, {MDIO_PMA_EXTABLE_10BT, ADVERTISE_10HALF, LPA_10HALF},
     MDIO_PMA_SPEED_10, 0},
    {"pause", {no_register, an_advertise, an_partner}, {0, ADVERTISE_PAUSE_CAP, LPA_PAUSE_CAP}, 0, 0},
    {"asym-pause", {no_register, an_advertise, an_partner}, {0, ADVERTISE_PAUSE_ASYM, LPA_PAUSE_ASYM}, 0, 0},
};

clause45_values clause45_sources(const clause45_registers* regs, unsigned short control1000,
                                 unsigned short status1000)
{
    // Zeroed first, so the entry for no_register, which is not assigned below, holds 0.
    clause45_values sources{};
    unsigned short* values = sources.values;
    values[pma_speed] = regs->speed;
    values[pma_extended] = regs->extended;
    // 1.21 holds 2.5G and 5G only where 1.11 says so.
    values[pma_ng_extended] = (regs->extended & MDIO_PMA_EXTABLE_NBT) != 0 ? regs->ng_extended : 0;
    values[an_advertise] = regs->advertise;
    values[an_partner] = regs->partner;
    values[multigig_advertise] = regs->advertise_multigig;
    values[multigig_partner] = regs->partner_multigig;
    values[gigabit_control] = control1000;
    values[gigabit_status] = status1000;
    return sources;
}

unsigned clause45_modes_held(const clause45_values* values, int column)
{
    unsigned held = 0;
    for (int row = 0; row < clause45_mode_count; ++row) {
        const clause45_mode& mode = clause45_modes[row];
        // A row without a register in this column is never held: pause has none in column 0. With
        // ADVERTISE_1000FULL set in gigabit_control, column 1 gives row 3, mask 0x8.
        bool set = mode.sources[column] != no_register && (values->values[mode.sources[column]] & mode.bits[column]) != 0;
        // The PHY's own: and the PMA's speed, where 1.4 has a bit for it.
        if (column == 0 && mode.speed != 0)
            set = set && (values->values[pma_speed] & mode.speed) != 0;
        if (set)
            held |= 1U << row;
    }
    return held;
}

unsigned clause45_eee_modes(unsigned short eee)
{
    unsigned held = 0;
    for (int row = 0; row < clause45_mode_count; ++row) {
        // Rows whose eee is 0 can never match, whatever the register holds.
        if ((clause45_modes[row].eee & eee) != 0)
            held |= 1U << row;
    }
    return held;
}

int clause45_media(const clause45_registers* regs, const clause45_values* values)
{
    // Until negotiation is enabled and the partner has acknowledged, no common mode is worked out.
    if ((regs->an_control & MDIO_AN_CTRL1_ENABLE) == 0 || (regs->partner & LPA_LPACK) == 0)
        return -1;
    // The mask drops the pause rows, 8 and 9, which both sides may share but which are not media.
    unsigned common = clause45_modes_held(values, 1) & clause45_modes_held(values, 2) & clause45_media_modes;
    // If both sides offer rows 4 and 5, common is 0x30 and the result is 4, 100baseTx-FD. Zero is
    // tested first because __builtin_ctz is undefined for it.
    return common != 0 ? __builtin_ctz(common) : -1;
}
