// SPDX-License-Identifier: MIT
// The registers at each PHY address: as the scenario set them and writes
// left them, or, in the PHY models, a PHY that resets, negotiates and latches
// its link bit low as a real one does, and reaches its MMD registers through
// registers 13 and 14; some with a vendor's pages of registers, some with the
// MMDs of a multi-gigabit PHY that clause 45 reaches.
#include "sim_state.h"

#include <stdint.h>
#include <stdio.h>
#include <linux/mdio.h>
#include <linux/mii.h>

namespace zsim {

namespace {

// The partner unless the scenario names another: every 10/100 mode with
// symmetric pause, 1000BASE-T at both duplexes, and 2.5G, 5G and 10GBASE-T.
constexpr unsigned default_partner_abilities = 0x05e1;
constexpr unsigned default_partner_gigabit = LPA_1000FULL | LPA_1000HALF;
constexpr unsigned default_partner_multigig =
    MDIO_AN_10GBT_STAT_LP2_5G | MDIO_AN_10GBT_STAT_LP5G | MDIO_AN_10GBT_STAT_LP10G;

// The page registers as the kernel's marvell.c (MII_MARVELL_PHY_PAGE) and
// realtek.c (RTL821x_PAGE_SELECT) name them: no UAPI header has them.
constexpr int marvell_page_register = 22;
constexpr int realtek_page_register = 31;

struct model_traits {
    phy_model model;
    bool gigabit;  // registers 9, 10 and 15, and EEE in MMDs 3 and 7
    bool clause22; // answers clause-22 requests
    bool multigig; // MMDs 1, 3 and 7 of a 2.5G/5G/10GBASE-T PHY
    uint32_t identifier;     // registers 2 and 3
    uint32_t c45_identifier; // registers 2 and 3 of each of those MMDs
    int page_register;       // 0: no pages
    int paged_first;         // the registers that the page selects,
    int paged_last;          // the page register aside
};

constexpr model_traits models[] = {
    {phy_model::registers, false, true, false, 0, 0, 0, 0, 0},
    {phy_model::clause22, false, true, false, 0x7a7a0010, 0, 0, 0, 0},
    {phy_model::gigabit, true, true, false, 0x7a7a0020, 0, 0, 0, 0},
    // MARVELL_PHY_ID_88E1510 of the kernel's marvell_phy.h, revision 1.
    {phy_model::marvell, true, true, false, 0x01410dd1, 0, marvell_page_register, 0, 31},
    // RTL8211F, as the kernel's realtek.c matches it.
    {phy_model::realtek, true, true, false, 0x001cc916, 0, realtek_page_register, 16, 30},
    // RTL8226B/RTL8221B (realtek.c) by clause 45; by clause 22 an identifier
    // of its own, so that a test tells which of the two was read.
    {phy_model::multigig, true, true, true, 0x7a7a0030, 0x001cc840, 0, 0, 0},
    // MARVELL_PHY_ID_88X3310 (marvell_phy.h).
    {phy_model::multigig_c45, true, false, true, 0x7a7a0030, 0x002b09a0, 0, 0, 0},
};

struct register_default {
    int reg;
    unsigned value;
};

// A clause-22 PHY as it comes out of reset: auto-negotiation on at 100 Mbit/s
// full duplex, negotiated with its partner (register 5 comes from there).
constexpr register_default clause22_defaults[] = {
    {MII_BMCR, 0x3100},
    {MII_BMSR, 0x782d},
    {MII_ADVERTISE, 0x01e1},
};

// A gigabit PHY out of reset: auto-negotiation on, the speed bits at 1000
// full duplex as the bits of forced mode, advertising every mode; registers
// 5 and 10 come from the partner.
constexpr register_default gigabit_defaults[] = {
    {MII_BMCR, BMCR_ANENABLE | BMCR_FULLDPLX | BMCR_SPEED1000},
    {MII_BMSR, 0x782d | BMSR_ESTATEN},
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

// The MMDs of a multi-gigabit PHY, each with the identifier and the list
// of devices in its package.
constexpr int multigig_devices[] = {MDIO_MMD_PMAPMD, MDIO_MMD_PCS, MDIO_MMD_AN};
constexpr unsigned multigig_package = MDIO_DEVS_PMAPMD | MDIO_DEVS_PCS | MDIO_DEVS_AN;

// Its abilities and link status, which writes leave alone; the link bits
// latch low as register 1's does.
constexpr mmd_default multigig_fixed[] = {
    {MDIO_MMD_PMAPMD, MDIO_STAT1, MDIO_STAT1_LSTATUS},
    {MDIO_MMD_PMAPMD, MDIO_SPEED, MDIO_SPEED_10G | MDIO_PMA_SPEED_1000 | MDIO_PMA_SPEED_100 | MDIO_PMA_SPEED_10},
    {MDIO_MMD_PMAPMD, MDIO_PMA_EXTABLE,
     MDIO_PMA_EXTABLE_10GBT | MDIO_PMA_EXTABLE_1000BT | MDIO_PMA_EXTABLE_100BTX | MDIO_PMA_EXTABLE_10BT |
         MDIO_PMA_EXTABLE_NBT},
    {MDIO_MMD_PMAPMD, MDIO_PMA_NG_EXTABLE, MDIO_PMA_NG_EXTABLE_2_5GBT | MDIO_PMA_NG_EXTABLE_5GBT},
    {MDIO_MMD_PCS, MDIO_STAT1, MDIO_STAT1_LSTATUS},
    {MDIO_MMD_AN, MDIO_STAT1, MDIO_AN_STAT1_ABLE | MDIO_AN_STAT1_COMPLETE | MDIO_STAT1_LSTATUS},
};

constexpr unsigned multigig_advertisement =
    MDIO_AN_10GBT_CTRL_ADV2_5G | MDIO_AN_10GBT_CTRL_ADV5G | MDIO_AN_10GBT_CTRL_ADV10G;

// MMD registers that are clause-22 registers under another name, as far as
// `mask` goes: one negotiation, one advertisement, one partner.
struct other_name {
    int dev;
    int reg;
    int c22;
    unsigned mask;
};

constexpr other_name multigig_names[] = {
    {MDIO_MMD_AN, MDIO_CTRL1, MII_BMCR, MDIO_CTRL1_RESET | MDIO_AN_CTRL1_ENABLE | MDIO_AN_CTRL1_RESTART},
    {MDIO_MMD_AN, MDIO_AN_ADVERTISE, MII_ADVERTISE, 0xFFFF},
    {MDIO_MMD_AN, MDIO_AN_LPA, MII_LPA, 0xFFFF},
};

const model_traits& traits_at(int phy)
{
    phy_model model = model_at(phy);
    for (const model_traits& t : models) {
        if (t.model == model)
            return t;
    }
    return models[0];
}

bool behaves_as_phy(int phy)
{
    return model_at(phy) != phy_model::registers;
}

bool is_page_register(const model_traits& t, int reg)
{
    return t.page_register != 0 && reg == t.page_register;
}

bool is_multigig_device(int dev)
{
    for (int d : multigig_devices) {
        if (d == dev)
            return true;
    }
    return false;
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

unsigned partner_multigig(int phy)
{
    const partner* p = find_partner(phy);
    return p != nullptr ? p->multigig : default_partner_multigig;
}

unsigned default_value(int phy, int page, int reg)
{
    const model_traits& t = traits_at(phy);
    if (t.model == phy_model::registers || page != 0)
        return 0;
    if (reg == MII_LPA)
        return LPA_LPACK | partner_abilities(phy);
    if (reg == MII_PHYSID1 || reg == MII_PHYSID2)
        return reg == MII_PHYSID1 ? t.identifier >> 16 : t.identifier & 0xFFFF;
    if (t.gigabit && reg == MII_STAT1000)
        return partner_gigabit(phy);
    const register_default* table = t.gigabit ? gigabit_defaults : clause22_defaults;
    size_t count = t.gigabit ? sizeof gigabit_defaults / sizeof gigabit_defaults[0]
                             : sizeof clause22_defaults / sizeof clause22_defaults[0];
    for (size_t i = 0; i < count; ++i) {
        if (table[i].reg == reg)
            return table[i].value;
    }
    return 0;
}

// A multi-gigabit PHY's MMD registers that writes leave alone, with what
// they read until the scenario sets them; false for any other register.
bool fixed_mmd_value(int phy, int dev, int reg, unsigned* value)
{
    const model_traits& t = traits_at(phy);
    if (!t.multigig)
        return false;
    if (is_multigig_device(dev) && (reg == MDIO_DEVID1 || reg == MDIO_DEVID2)) {
        *value = reg == MDIO_DEVID1 ? t.c45_identifier >> 16 : t.c45_identifier & 0xFFFF;
        return true;
    }
    if (is_multigig_device(dev) && (reg == MDIO_DEVS1 || reg == MDIO_DEVS2)) {
        *value = reg == MDIO_DEVS2 ? 0 : multigig_package | (t.clause22 ? MDIO_DEVS_C22PRESENT : 0);
        return true;
    }
    if (dev == MDIO_MMD_AN && reg == MDIO_AN_10GBT_STAT) {
        *value = partner_multigig(phy);
        return true;
    }
    for (const mmd_default& d : multigig_fixed) {
        if (d.dev == dev && d.reg == reg) {
            *value = d.value;
            return true;
        }
    }
    return false;
}

bool modelled_mmd(int phy, int dev, int reg)
{
    unsigned ignored = 0;
    return fixed_mmd_value(phy, dev, reg, &ignored) ||
           (traits_at(phy).multigig && dev == MDIO_MMD_AN && reg == MDIO_AN_10GBT_CTRL);
}

unsigned default_mmd_value(int phy, int dev, int reg)
{
    const model_traits& t = traits_at(phy);
    unsigned value = 0;
    if (fixed_mmd_value(phy, dev, reg, &value))
        return value;
    if (t.multigig && dev == MDIO_MMD_AN && reg == MDIO_AN_10GBT_CTRL)
        return multigig_advertisement;
    if (t.gigabit) {
        for (const mmd_default& d : gigabit_mmd_defaults) {
            if (d.dev == dev && d.reg == reg)
                return d.value;
        }
    }
    return 0;
}

const other_name* name_of(int phy, int dev, int reg)
{
    if (!traits_at(phy).multigig)
        return nullptr;
    for (const other_name& n : multigig_names) {
        if (n.dev == dev && n.reg == reg)
            return &n;
    }
    return nullptr;
}

phy_register* kept_register(int phy, int page, int reg)
{
    for (int i = 0; i < sim.sc.register_count; ++i) {
        phy_register& r = sim.sc.registers[i];
        if (r.phy == phy && r.page == page && r.reg == reg)
            return &r;
    }
    return nullptr;
}

// The value a read gives; successive reads step through the values.
unsigned step(phy_register* r)
{
    unsigned value = r->values[r->next];
    if (r->next < r->count - 1)
        ++r->next;
    return value;
}

unsigned current(int phy, int reg)
{
    phy_register* r = find_register(phy, 0, reg);
    return r->values[r->next];
}

void store_on(int phy, int page, int reg, unsigned value)
{
    phy_register* r = find_register(phy, page, reg);
    r->count = 1;
    r->next = 0;
    r->values[0] = value & 0xFFFF;
}

void store(int phy, int reg, unsigned value)
{
    store_on(phy, 0, reg, value);
}

unsigned current_mmd(int phy, int dev, int reg)
{
    mmd_register* r = find_mmd_register(phy, dev, reg);
    return r->values[r->next];
}

void store_mmd(int phy, int dev, int reg, unsigned value)
{
    mmd_register* r = find_mmd_register(phy, dev, reg);
    r->count = 1;
    r->next = 0;
    r->values[0] = value & 0xFFFF;
}

bool take_latch(int phy, int dev)
{
    for (int i = 0; i < sim.sc.latched_count; ++i) {
        if (sim.sc.latched[i].phy == phy && sim.sc.latched[i].dev == dev) {
            sim.sc.latched[i] = sim.sc.latched[--sim.sc.latched_count];
            return true;
        }
    }
    return false;
}

// Every link bit of the PHY reads low once: register 1's where clause 22
// reaches it, and those of the multi-gigabit MMDs.
void latch_links(int phy)
{
    const model_traits& t = traits_at(phy);
    if (t.clause22)
        set_latch(phy, 0);
    if (t.multigig) {
        for (int dev : multigig_devices)
            set_latch(phy, dev);
    }
}

bool latched_view(int phy, int dev, int reg)
{
    return traits_at(phy).multigig && reg == MDIO_STAT1 && is_multigig_device(dev);
}

// The auto-negotiation complete bit of register 1, and of 7.1 where there is
// one.
void set_complete(int phy, bool complete)
{
    unsigned status = current(phy, MII_BMSR);
    store(phy, MII_BMSR, complete ? status | BMSR_ANEGCOMPLETE : status & ~static_cast<unsigned>(BMSR_ANEGCOMPLETE));
    if (traits_at(phy).multigig) {
        unsigned an = current_mmd(phy, MDIO_MMD_AN, MDIO_STAT1);
        store_mmd(phy, MDIO_MMD_AN, MDIO_STAT1,
                  complete ? an | MDIO_AN_STAT1_COMPLETE : an & ~static_cast<unsigned>(MDIO_AN_STAT1_COMPLETE));
    }
}

// What negotiation leaves of the partner (or forced mode, `present` false,
// clears): register 5, 10 on a gigabit PHY, 7.33 on a multi-gigabit one.
void set_partner(int phy, bool present)
{
    const model_traits& t = traits_at(phy);
    store(phy, MII_LPA, present ? LPA_LPACK | partner_abilities(phy) : 0);
    if (t.gigabit)
        store(phy, MII_STAT1000, present ? partner_gigabit(phy) : 0);
    if (t.multigig)
        store_mmd(phy, MDIO_MMD_AN, MDIO_AN_10GBT_STAT, present ? partner_multigig(phy) : 0);
}

void reset(int phy)
{
    const model_traits& t = traits_at(phy);
    // Page 0's registers; the page register and the other pages stay.
    for (int i = 0; i < sim.sc.register_count; ++i) {
        const phy_register& r = sim.sc.registers[i];
        if (r.phy == phy && r.page == 0 && !is_page_register(t, r.reg))
            store(phy, r.reg, default_value(phy, 0, r.reg));
    }
    for (int i = 0; i < sim.sc.mmd_register_count; ++i) {
        const mmd_register& r = sim.sc.mmd_registers[i];
        if (r.phy == phy && modelled_mmd(phy, r.dev, r.reg))
            store_mmd(phy, r.dev, r.reg, default_mmd_value(phy, r.dev, r.reg));
    }
    latch_links(phy);
}

void write_control(int phy, unsigned value)
{
    if (value & BMCR_RESET) {
        reset(phy);
        return;
    }
    unsigned before = current(phy, MII_BMCR);
    store(phy, MII_BMCR, value & ~static_cast<unsigned>(BMCR_ANRESTART));
    if (value & BMCR_ANENABLE) {
        // A restart, or a return from forced mode, negotiates at once.
        if ((value & BMCR_ANRESTART) || !(before & BMCR_ANENABLE)) {
            for (int i = 0; i < sim.sc.restart_write_count; ++i) {
                const restart_write& w = sim.sc.restart_writes[i];
                if (w.phy == phy)
                    store(phy, w.reg, w.value);
            }
            set_partner(phy, true);
            set_complete(phy, true);
            latch_links(phy);
        }
    } else {
        set_partner(phy, false);
        set_complete(phy, false);
        if (before != value)
            latch_links(phy);
    }
}

bool read_only(int phy, int reg)
{
    if (reg == MII_BMSR || reg == MII_LPA || reg == MII_PHYSID1 || reg == MII_PHYSID2)
        return true;
    return traits_at(phy).gigabit && (reg == MII_STAT1000 || reg == MII_ESTATUS);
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

// A write of a page-0 register of a PHY model.
void model_write(int phy, int reg, unsigned value)
{
    if (reg == MII_BMCR)
        write_control(phy, value);
    else if (reg == MII_MMD_DATA && mmd_data_function(phy) != 0)
        indirect_access(phy, true, value);
    else if (!read_only(phy, reg))
        store(phy, reg, value);
}

// The page that an access to `reg` reaches.
int page_of(int phy, int reg)
{
    const model_traits& t = traits_at(phy);
    if (t.page_register == 0 || reg == t.page_register || reg < t.paged_first || reg > t.paged_last)
        return 0;
    return static_cast<int>(current(phy, t.page_register));
}

// Each access at a PHY counts towards the scenario's page moves there.
void count_page_moves(int phy)
{
    const model_traits& t = traits_at(phy);
    for (int i = 0; i < sim.sc.page_move_count; ++i) {
        page_move& m = sim.sc.page_moves[i];
        if (m.phy == phy && m.armed && !m.done && ++m.seen == m.nth) {
            store(phy, t.page_register, m.page);
            m.done = true;
            save_state(); // a read may be the access it comes before
        }
    }
}

void arm_page_moves(int phy)
{
    for (int i = 0; i < sim.sc.page_move_count; ++i) {
        if (sim.sc.page_moves[i].phy == phy)
            sim.sc.page_moves[i].armed = true;
    }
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

phy_register* find_register(int phy, int page, int reg)
{
    if (phy_register* kept = kept_register(phy, page, reg))
        return kept;
    if (sim.sc.register_count == static_cast<int>(sizeof sim.sc.registers / sizeof sim.sc.registers[0]))
        complain("too many registers", "");
    phy_register& r = sim.sc.registers[sim.sc.register_count++];
    r = {phy, page, reg, 1, 0, {default_value(phy, page, reg)}};
    return &r;
}

int clause22_name(int phy, int dev, int reg)
{
    const other_name* n = name_of(phy, dev, reg);
    return n != nullptr ? n->c22 : -1;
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
    if (const other_name* n = name_of(phy, dev, reg))
        return step(find_register(phy, 0, n->c22)) & n->mask;
    // A register that nothing set or wrote is read without a place kept
    // for it: a range of 256 on every port would fill the table.
    mmd_register* r = nullptr;
    for (int i = 0; i < sim.sc.mmd_register_count && r == nullptr; ++i) {
        mmd_register& kept = sim.sc.mmd_registers[i];
        if (kept.phy == phy && kept.dev == dev && kept.reg == reg)
            r = &kept;
    }
    unsigned value = default_mmd_value(phy, dev, reg);
    if (r != nullptr) {
        value = r->values[r->next];
        if (r->next < r->count - 1)
            ++r->next;
    }
    if (latched_view(phy, dev, reg) && take_latch(phy, dev)) {
        value &= ~static_cast<unsigned>(MDIO_STAT1_LSTATUS);
        save_state();
    }
    return value;
}

void write_mmd_register(int phy, int dev, int reg, unsigned value)
{
    unsigned ignored = 0;
    if (const other_name* n = name_of(phy, dev, reg))
        model_write(phy, n->c22, (current(phy, n->c22) & ~n->mask) | (value & n->mask));
    else if (!fixed_mmd_value(phy, dev, reg, &ignored))
        store_mmd(phy, dev, reg, value);
    save_state();
}

void set_latch(int phy, int dev)
{
    take_latch(phy, dev);
    if (sim.sc.latched_count < static_cast<int>(sizeof sim.sc.latched / sizeof sim.sc.latched[0]))
        sim.sc.latched[sim.sc.latched_count++] = {phy, dev};
}

unsigned read_register(int phy, int reg)
{
    const model_traits& t = traits_at(phy);
    if (!t.clause22)
        return 0xFFFF; // what a bus gives where no clause-22 device answers
    count_page_moves(phy);
    if (int page = page_of(phy, reg)) {
        phy_register* r = kept_register(phy, page, reg);
        return r != nullptr ? step(r) : 0;
    }
    if (behaves_as_phy(phy) && reg == MII_MMD_DATA && mmd_data_function(phy) != 0) {
        unsigned value = indirect_access(phy, false, 0);
        save_state();
        return value;
    }
    unsigned value = step(find_register(phy, 0, reg));
    // The link bit latches low: a drop shows on the first read after it.
    if (behaves_as_phy(phy) && reg == MII_BMSR && take_latch(phy, 0)) {
        value &= ~static_cast<unsigned>(BMSR_LSTATUS);
        save_state();
    }
    return value;
}

void write_register(int phy, int reg, unsigned value)
{
    const model_traits& t = traits_at(phy);
    if (!t.clause22)
        return;
    count_page_moves(phy);
    if (int page = page_of(phy, reg))
        store_on(phy, page, reg, value);
    else if (behaves_as_phy(phy) && !is_page_register(t, reg))
        model_write(phy, reg, value);
    else
        store(phy, reg, value);
    if (is_page_register(t, reg))
        arm_page_moves(phy);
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
        if (r.page == 0)
            fprintf(file, "reg %d %d 0x%04x\n", r.phy, r.reg, r.values[r.next]);
        else
            fprintf(file, "paged %d %d %d 0x%04x\n", r.phy, r.page, r.reg, r.values[r.next]);
    }
    for (int i = 0; i < sim.sc.mmd_register_count; ++i) {
        const mmd_register& r = sim.sc.mmd_registers[i];
        fprintf(file, "mmd %d %d %d 0x%04x\n", r.phy, r.dev, r.reg, r.values[r.next]);
    }
    for (int i = 0; i < sim.sc.latched_count; ++i) {
        const latch& l = sim.sc.latched[i];
        if (l.dev == 0)
            fprintf(file, "latched %d\n", l.phy);
        else
            fprintf(file, "latched %d %d\n", l.phy, l.dev);
    }
    fprintf(file, "vport %u\n", static_cast<unsigned>(sim.sc.vport));
    fclose(file);
}

} // namespace zsim
