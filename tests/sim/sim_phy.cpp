// SPDX-License-Identifier: MIT
// The registers at each PHY address: as the scenario set them and writes
// left them, or, in the clause22 model, a PHY that resets, negotiates and
// latches its link bit low as a real one does.
#include "sim_state.h"

#include <stdio.h>
#include <linux/mii.h>

namespace zsim {

namespace {

// A clause-22 PHY as it comes out of reset: auto-negotiation on at 100 Mbit/s
// full duplex, negotiated with a partner that can do every 10/100 mode.
constexpr unsigned partner_abilities = 0x05e1;

struct register_default {
    int reg;
    unsigned value;
};

constexpr register_default clause22_defaults[] = {
    {MII_BMCR, 0x3100},      {MII_BMSR, 0x782d}, {MII_PHYSID1, 0x7a7a}, {MII_PHYSID2, 0x0010},
    {MII_ADVERTISE, 0x01e1}, {MII_LPA, LPA_LPACK | partner_abilities},
};

unsigned default_value(int reg)
{
    if (sim.sc.model == phy_model::clause22) {
        for (const register_default& d : clause22_defaults) {
            if (d.reg == reg)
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
                store(phy, sim.sc.registers[i].reg, default_value(sim.sc.registers[i].reg));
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
            store(phy, MII_LPA, LPA_LPACK | partner_abilities);
            store(phy, MII_BMSR, status | BMSR_ANEGCOMPLETE);
            set_latch(phy);
        }
    } else {
        store(phy, MII_LPA, 0);
        store(phy, MII_BMSR, status & ~static_cast<unsigned>(BMSR_ANEGCOMPLETE));
        if (before != value)
            set_latch(phy);
    }
}

} // namespace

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
    r = {phy, reg, 1, 0, {default_value(reg)}};
    return &r;
}

void set_latch(int phy)
{
    take_latch(phy);
    if (sim.sc.latched_count < static_cast<int>(sizeof sim.sc.latched / sizeof sim.sc.latched[0]))
        sim.sc.latched[sim.sc.latched_count++] = phy;
}

unsigned read_register(int phy, int reg)
{
    phy_register* r = find_register(phy, reg);
    unsigned value = r->values[r->next];
    if (r->next < r->count - 1)
        ++r->next;
    // The link bit latches low: a drop shows on the first read after it.
    if (sim.sc.model == phy_model::clause22 && reg == MII_BMSR && take_latch(phy)) {
        value &= ~static_cast<unsigned>(BMSR_LSTATUS);
        save_state();
    }
    return value;
}

void write_register(int phy, int reg, unsigned value)
{
    if (sim.sc.model == phy_model::clause22) {
        if (reg == MII_BMCR)
            write_control(phy, value);
        else if (reg != MII_BMSR && reg != MII_LPA && reg != MII_PHYSID1 && reg != MII_PHYSID2)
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
    for (int i = 0; i < sim.sc.latched_count; ++i)
        fprintf(file, "latched %d\n", sim.sc.latched[i]);
    fprintf(file, "vport %u\n", static_cast<unsigned>(sim.sc.vport));
    fclose(file);
}

} // namespace zsim
