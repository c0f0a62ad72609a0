// SPDX-License-Identifier: MIT
// The registers at each PHY address: as the scenario set them and writes
// left them, or, in the clause22 and gigabit models, a PHY that resets,
// negotiates and latches its link bit low as a real one does, and reaches
// its MMD registers through registers 13 and 14.
#include "sim_state.h"

#include <stdio.h>
#include <linux/mdio.h>
#include <linux/mii.h>

namespace zsim {

namespace {

// The partner unless the scenario names another: every 10/100 mode with
// symmetric pause, and 1000BASE-T at both duplexes.
constexpr unsigned default_partner_abilities = 0x05e1;
constexpr unsigned default_partner_gigabit = LPA_1000FULL | LPA_1000HALF;

struct register_default {
    int reg;
    unsigned value;
};

// A clause-22 PHY as it comes out of reset: auto-negotiation on at 100 Mbit/s
// full duplex, negotiated with its partner (register 5 comes from there).
constexpr register_default clause22_defaults[] = {
    {MII_BMCR, 0x3100},      {MII_BMSR, 0x782d}, {MII_PHYSID1, 0x7a7a}, {MII_PHYSID2, 0x0010},
    {MII_ADVERTISE, 0x01e1},
};

// A gigabit PHY out of reset: auto-negotiation on, the speed bits at 1000
// full duplex as the bits of forced mode, advertising every mode; registers
// 5 and 10 come from the partner.
constexpr register_default gigabit_defaults[] = {
    {MII_BMCR, BMCR_ANENABLE | BMCR_FULLDPLX | BMCR_SPEED1000},
    {MII_BMSR, 0x782d | BMSR_ESTATEN},
    {MII_PHYSID1, 0x7a7a},
    {MII_PHYSID2, 0x0020},
    {MII_ADVERTISE, 0x01e1},
    {MII_CTRL1000, ADVERTISE_1000FULL | ADVERTISE_1000HALF},
    {MII_ESTATUS, ESTATUS_1000_TFULL | ESTATUS_1000_THALF},
};

struct mmd_default {
    int dev;
    int reg;
    unsigned value;
};

// EEE at 100BASE-TX and 1000BASE-T: what the PHY can do, what it
// advertises, and what its partner does.
constexpr mmd_default gigabit_mmd_defaults[] = {
    {MDIO_MMD_PCS, MDIO_PCS_EEE_ABLE, MDIO_EEE_100TX | MDIO_EEE_1000T},
    {MDIO_MMD_AN, MDIO_AN_EEE_ADV, MDIO_EEE_100TX | MDIO_EEE_1000T},
    {MDIO_MMD_AN, MDIO_AN_EEE_LPABLE, MDIO_EEE_100TX | MDIO_EEE_1000T},
};

bool behaves_as_phy(int phy)
{
    return model_at(phy) != phy_model::registers;
}

unsigned partner_abilities(int phy)
{
    const partner* p = find_partner(phy);
    return p != nullptr ? p->abilities : default_partner_abilities;
}

unsigned partner_gigabit(int phy)
{
    const partner* p = find_partner(phy);
    return p != nullptr ? p->gigabit : default_partner_gigabit;
}

unsigned default_value(int phy, int reg)
{
    phy_model model = model_at(phy);
    if (model == phy_model::registers)
        return 0;
    if (reg == MII_LPA)
        return LPA_LPACK | partner_abilities(phy);
    if (model == phy_model::gigabit && reg == MII_STAT1000)
        return partner_gigabit(phy);
    if (model == phy_model::clause22) {
        for (const register_default& d : clause22_defaults) {
            if (d.reg == reg)
                return d.value;
        }
    } else {
        for (const register_default& d : gigabit_defaults) {
            if (d.reg == reg)
                return d.value;
        }
    }
    return 0;
}

unsigned default_mmd_value(int phy, int dev, int reg)
{
    if (model_at(phy) == phy_model::gigabit) {
        for (const mmd_default& d : gigabit_mmd_defaults) {
            if (d.dev == dev && d.reg == reg)
                return d.value;
        }
    }
    return 0;
}

unsigned current(int phy, int reg)
{
    phy_register* r = find_register(phy, reg);
    return r->values[r->next];
}

void store(int phy, int reg, unsigned value)
{
    phy_register* r = find_register(phy, reg);
    r->count = 1;
    r->next = 0;
    r->values[0] = value & 0xFFFF;
}

bool take_latch(int phy)
{
    for (int i = 0; i < sim.sc.latched_count; ++i) {
        if (sim.sc.latched[i] == phy) {
            sim.sc.latched[i] = sim.sc.latched[--sim.sc.latched_count];
            return true;
        }
    }
    return false;
}

void write_control(int phy, unsigned value)
{
    if (value & BMCR_RESET) {
        for (int i = 0; i < sim.sc.register_count; ++i) {
            if (sim.sc.registers[i].phy == phy)
                store(phy, sim.sc.registers[i].reg, default_value(phy, sim.sc.registers[i].reg));
        }
        set_latch(phy);
        return;
    }
    unsigned before = current(phy, MII_BMCR);
    store(phy, MII_BMCR, value & ~static_cast<unsigned>(BMCR_ANRESTART));
    unsigned status = current(phy, MII_BMSR);
    if (value & BMCR_ANENABLE) {
        // A restart, or a return from forced mode, negotiates at once.
        if ((value & BMCR_ANRESTART) || !(before & BMCR_ANENABLE)) {
            store(phy, MII_LPA, LPA_LPACK | partner_abilities(phy));
            if (model_at(phy) == phy_model::gigabit)
                store(phy, MII_STAT1000, partner_gigabit(phy));
            store(phy, MII_BMSR, status | BMSR_ANEGCOMPLETE);
            set_latch(phy);
        }
    } else {
        store(phy, MII_LPA, 0);
        if (model_at(phy) == phy_model::gigabit)
            store(phy, MII_STAT1000, 0);
        store(phy, MII_BMSR, status & ~static_cast<unsigned>(BMSR_ANEGCOMPLETE));
        if (before != value)
            set_latch(phy);
    }
}

bool read_only(int phy, int reg)
{
    if (reg == MII_BMSR || reg == MII_LPA || reg == MII_PHYSID1 || reg == MII_PHYSID2)
        return true;
    return model_at(phy) == phy_model::gigabit && (reg == MII_STAT1000 || reg == MII_ESTATUS);
}

// Register 13's function bits, when they make register 14 the data of an
// MMD register rather than its address.
unsigned mmd_data_function(int phy)
{
    return current(phy, MII_MMD_CTRL) & 0xC000;
}

// A read or write of register 14 in a data function: it reaches MMD
// register DEV.ADDRESS (13's device, 14's stored address), and then the
// address moves on by one where the function says so.
unsigned indirect_access(int phy, bool writing, unsigned value)
{
    unsigned function = mmd_data_function(phy);
    int dev = static_cast<int>(current(phy, MII_MMD_CTRL) & MII_MMD_CTRL_DEVAD_MASK);
    unsigned address = current(phy, MII_MMD_DATA);
    unsigned result = 0;
    if (writing)
        write_mmd_register(phy, dev, static_cast<int>(address), value);
    else
        result = read_mmd_register(phy, dev, static_cast<int>(address));
    if (function == MII_MMD_CTRL_INCR_RDWT || (function == MII_MMD_CTRL_INCR_ON_WT && writing))
        store(phy, MII_MMD_DATA, address + 1);
    return result;
}

} // namespace

phy_model model_at(int phy)
{
    for (int i = 0; i < sim.sc.address_model_count; ++i) {
        if (sim.sc.address_models[i].phy == phy)
            return sim.sc.address_models[i].model;
    }
    return sim.sc.model;
}

partner* find_partner(int phy)
{
    for (int i = 0; i < sim.sc.partner_count; ++i) {
        if (sim.sc.partners[i].phy == phy)
            return &sim.sc.partners[i];
    }
    return nullptr;
}

phy_register* find_register(int phy, int reg)
{
    for (int i = 0; i < sim.sc.register_count; ++i) {
        phy_register& r = sim.sc.registers[i];
        if (r.phy == phy && r.reg == reg)
            return &r;
    }
    if (sim.sc.register_count == static_cast<int>(sizeof sim.sc.registers / sizeof sim.sc.registers[0]))
        complain("too many registers", "");
    phy_register& r = sim.sc.registers[sim.sc.register_count++];
    r = {phy, reg, 1, 0, {default_value(phy, reg)}};
    return &r;
}

mmd_register* find_mmd_register(int phy, int dev, int reg)
{
    for (int i = 0; i < sim.sc.mmd_register_count; ++i) {
        mmd_register& r = sim.sc.mmd_registers[i];
        if (r.phy == phy && r.dev == dev && r.reg == reg)
            return &r;
    }
    if (sim.sc.mmd_register_count ==
        static_cast<int>(sizeof sim.sc.mmd_registers / sizeof sim.sc.mmd_registers[0]))
        complain("too many MMD registers", "");
    mmd_register& r = sim.sc.mmd_registers[sim.sc.mmd_register_count++];
    r = {phy, dev, reg, 1, 0, {default_mmd_value(phy, dev, reg)}};
    return &r;
}

unsigned read_mmd_register(int phy, int dev, int reg)
{
    // A register that nothing set or wrote is read without a place kept
    // for it: a range of 256 on every port would fill the table.
    mmd_register* r = nullptr;
    for (int i = 0; i < sim.sc.mmd_register_count && r == nullptr; ++i) {
        mmd_register& kept = sim.sc.mmd_registers[i];
        if (kept.phy == phy && kept.dev == dev && kept.reg == reg)
            r = &kept;
    }
    if (r == nullptr)
        return default_mmd_value(phy, dev, reg);
    unsigned value = r->values[r->next];
    if (r->next < r->count - 1)
        ++r->next;
    return value;
}

void write_mmd_register(int phy, int dev, int reg, unsigned value)
{
    mmd_register* r = find_mmd_register(phy, dev, reg);
    r->count = 1;
    r->next = 0;
    r->values[0] = value & 0xFFFF;
    save_state();
}

void set_latch(int phy)
{
    take_latch(phy);
    if (sim.sc.latched_count < static_cast<int>(sizeof sim.sc.latched / sizeof sim.sc.latched[0]))
        sim.sc.latched[sim.sc.latched_count++] = phy;
}

unsigned read_register(int phy, int reg)
{
    if (behaves_as_phy(phy) && reg == MII_MMD_DATA && mmd_data_function(phy) != 0) {
        unsigned value = indirect_access(phy, false, 0);
        save_state();
        return value;
    }
    phy_register* r = find_register(phy, reg);
    unsigned value = r->values[r->next];
    if (r->next < r->count - 1)
        ++r->next;
    // The link bit latches low: a drop shows on the first read after it.
    if (behaves_as_phy(phy) && reg == MII_BMSR && take_latch(phy)) {
        value &= ~static_cast<unsigned>(BMSR_LSTATUS);
        save_state();
    }
    return value;
}

void write_register(int phy, int reg, unsigned value)
{
    if (behaves_as_phy(phy)) {
        if (reg == MII_BMCR)
            write_control(phy, value);
        else if (reg == MII_MMD_DATA && mmd_data_function(phy) != 0)
            indirect_access(phy, true, value);
        else if (!read_only(phy, reg))
            store(phy, reg, value);
    } else {
        store(phy, reg, value);
    }
    save_state();
}

void save_state()
{
    if (sim.sc.state_path[0] == '\0')
        return;
    FILE* file = fopen(sim.sc.state_path, "w");
    if (file == nullptr)
        complain("cannot write state", sim.sc.state_path);
    for (int i = 0; i < sim.sc.register_count; ++i) {
        const phy_register& r = sim.sc.registers[i];
        fprintf(file, "reg %d %d 0x%04x\n", r.phy, r.reg, r.values[r.next]);
    }
    for (int i = 0; i < sim.sc.mmd_register_count; ++i) {
        const mmd_register& r = sim.sc.mmd_registers[i];
        fprintf(file, "mmd %d %d %d 0x%04x\n", r.phy, r.dev, r.reg, r.values[r.next]);
    }
    for (int i = 0; i < sim.sc.latched_count; ++i)
        fprintf(file, "latched %d\n", sim.sc.latched[i]);
    fprintf(file, "vport %u\n", static_cast<unsigned>(sim.sc.vport));
    fclose(file);
}

} // namespace zsim
